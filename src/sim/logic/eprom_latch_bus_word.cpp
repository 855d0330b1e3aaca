// The word-wide EPROM configuration of the parallel-port programmers: the
// latch bus of the byte-wide configuration with sixteen data lines, led to a
// 40-pin part seated at the bottom of the socket (the 27C1024 pinout: A0..A8
// on package pins 21..29, A9..A16 on 31..38, Q0..Q7 on 19..12, Q8..Q15 on
// 10..3, CE# 2, OE# 20, PGM# 39). Register 6 holds the low data byte,
// register 7 the high one; a read of register 6 samples the word with CE# of
// the gated socket and OE# low for the read (the logic's read strobe),
// latches its high byte for register 7 and, in the bus modes 9 and 1, steps
// the 16-bit address counter. Register 4: bit 1 low CE#, bit 3 low PGM#,
// bit 4 low OE# with the data lines released; bit 7 is the verify mode of
// the pulse-and-verify control values and drives no line.
#include <array>

#include "sim/chip_model.h"
#include "sim/latch_logic.h"

namespace fennick::sim {
namespace {

constexpr int kAddr0 = 0, kAddr1 = 1, kAddr2 = 2, kGate = 3, kControl = 4, kMode = 5, kData = 6, kDataHigh = 7,
              kWide = 8, kLastBusReg = 11;
constexpr int kCeBit = 0x02, kPgmBit = 0x08, kOeBit = 0x10;
constexpr int kModeSetup = 8, kModeAutoRead = 9, kModeStrobed = 1;
constexpr int kPins = 40;

int Sock(int packagePin) { return SocketPinOf(packagePin, kPins); }

constexpr std::array<int, 17> kAddrPins{21, 22, 23, 24, 25, 26, 27, 28, 29, 31, 32, 33, 34, 35, 36, 37, 38};
constexpr std::array<int, 16> kDataPins{19, 18, 17, 16, 15, 14, 13, 12, 10, 9, 8, 7, 6, 5, 4, 3};
constexpr int kCe = 2, kOe = 20, kPgm = 39;

class EpromLatchBusWord : public LatchLogic {
public:
    bool Write(Board& board, int reg, int value) override {
        switch (reg) {
            case kAddr0:
                address_ = (address_ & ~0xFFu) | static_cast<std::uint32_t>(value);
                break;
            case kAddr1:
                address_ = (address_ & ~0xFF00u) | (static_cast<std::uint32_t>(value) << 8);
                break;
            case kAddr2:
                // Bit 4 is the logic's high-address flag, not a line.
                address_ = (address_ & 0xFFFFu) | (static_cast<std::uint32_t>(value & 0x01) << 16);
                break;
            case kGate:
                gate_ = value;
                break;
            case kControl:
                control_ = value;
                break;
            case kMode:
                if (value != kModeSetup && value != kModeAutoRead && value != kModeStrobed && value != 0)
                    board.Error("latch-bus mode " + std::to_string(value));
                mode_ = value;
                return true;
            case kData:
                data_ = static_cast<std::uint16_t>((data_ & 0xFF00) | (value & 0xFF));
                break;
            case kDataHigh:
                data_ = static_cast<std::uint16_t>((data_ & 0x00FF) | ((value & 0xFF) << 8));
                break;
            case kWide:
                board.Note(TraceKind::Register, reg, value, "latch bus");
                return true;
            default:
                if (reg <= kLastBusReg) {
                    if (value != 0) board.Error("latch-bus register " + std::to_string(reg));
                    return true;
                }
                return false;
        }
        Lines(board, false);
        return true;
    }

    bool Read(Board& board, int reg, int* value) override {
        if (reg == kDataHigh) {
            *value = latched_ >> 8;
            return true;
        }
        if (reg != kData) return false;
        Lines(board, true);
        std::uint16_t v = 0;
        for (std::size_t i = 0; i < kDataPins.size(); ++i)
            if (board.ReadLevel(Sock(kDataPins[i]))) v = static_cast<std::uint16_t>(v | (1u << i));
        latched_ = v;
        *value = v & 0xFF;
        Lines(board, false);
        if (mode_ == kModeAutoRead || mode_ == kModeStrobed) {
            address_ = (address_ & ~0xFFFFu) | ((address_ + 1) & 0xFFFFu);
            Lines(board, false);
        }
        return true;
    }

private:
    static void Line(Board& board, int packagePin, int level) {
        board.SetLevel(Sock(packagePin), level);
        board.SetDriver(Sock(packagePin), true);
    }

    void Lines(Board& board, bool strobe) {
        for (std::size_t i = 0; i < kAddrPins.size(); ++i)
            Line(board, kAddrPins[i], static_cast<int>((address_ >> i) & 1));
        const bool oeLow = strobe || !(control_ & kOeBit);
        const bool ceLow = strobe || (gate_ & 1) == 0 || !(control_ & kCeBit);
        const bool pgmLow = !strobe && !(control_ & kPgmBit);
        if (oeLow) {
            for (int p : kDataPins) board.SetDriver(Sock(p), false);
        }
        Line(board, kOe, oeLow ? 0 : 1);
        Line(board, kPgm, pgmLow ? 0 : 1);
        Line(board, kCe, ceLow ? 0 : 1);
        if (!oeLow) {
            for (std::size_t i = 0; i < kDataPins.size(); ++i) Line(board, kDataPins[i], (data_ >> i) & 1);
        }
    }

    std::uint32_t address_ = 0;
    std::uint16_t data_ = 0xFFFF, latched_ = 0xFFFF;
    int gate_ = 0xFF, control_ = 0x1F, mode_ = kModeSetup;
};

const LatchLogicRegistrar kRegistrar({6}, [](int) { return std::make_unique<EpromLatchBusWord>(); });

}  // namespace
}  // namespace fennick::sim
