// The 16-bit register bus interface of the parallel-port programmers
// (configuration 58), led to a 40-pin word-wide part seated at the bottom of
// the socket: A0..A8 on package pins 21..29, A9..A16 on 31..38, A17 on 1,
// Q0..Q7 on 19..12, Q8..Q15 on 10..3, CE# 2, OE# 20, WE# 39. Registers 0-2
// hold the address, 3 the chip enables (bit 0 low: the socket's CE#), 4 the
// cycle: 0x93 idle, 0xDD write cycles (a write of register 6 strobes WE#
// with the word of registers 7 and 6), 0xDF read and 0xDB continuous read
// (a read of register 6 samples the word with OE# low and latches its high
// byte for register 7; with register 5 at 1 the low 16 address bits then
// step). Register 9 at 0 is the SRAM mode, in which every read and write
// cycle selects the chip whatever register 3 holds; register 8 drives no line.
#include <array>
#include <string>

#include "sim/chip_model.h"
#include "sim/latch_logic.h"

namespace fennick::sim {
namespace {

constexpr int kAddr0 = 0, kAddr1 = 1, kAddr2 = 2, kEnable = 3, kCycle = 4, kBurst = 5, kData = 6, kDataHigh = 7,
              kSetup = 8, kMode = 9;
constexpr int kIdle = 0x93, kWrite = 0xDD, kRead = 0xDF, kBurstRead = 0xDB;
constexpr int kPins = 40;

int Sock(int packagePin) { return SocketPinOf(packagePin, kPins); }

constexpr std::array<int, 18> kAddrPins{21, 22, 23, 24, 25, 26, 27, 28, 29, 31, 32, 33, 34, 35, 36, 37, 38, 1};
constexpr std::array<int, 16> kDataPins{19, 18, 17, 16, 15, 14, 13, 12, 10, 9, 8, 7, 6, 5, 4, 3};
constexpr int kCe = 2, kOe = 20, kWe = 39;

class WordRegisterBus : public LatchLogic {
public:
    bool Write(Board& board, int reg, int value) override {
        switch (reg) {
            case kAddr0: address_ = (address_ & ~0xFFu) | static_cast<std::uint32_t>(value & 0xFF); break;
            case kAddr1: address_ = (address_ & ~0xFF00u) | (static_cast<std::uint32_t>(value & 0xFF) << 8); break;
            case kAddr2: address_ = (address_ & 0xFFFFu) | (static_cast<std::uint32_t>(value & 0xFF) << 16); break;
            case kEnable: enable_ = value; break;
            case kCycle:
                // 0 is the value the programmer's reset leaves.
                if (value != 0 && value != kIdle && value != kWrite && value != kRead && value != kBurstRead)
                    board.Error("register bus cycle " + std::to_string(value));
                cycle_ = value;
                break;
            case kBurst: burst_ = value; return true;
            case kDataHigh: data_ = static_cast<std::uint16_t>((data_ & 0x00FF) | ((value & 0xFF) << 8)); return true;
            case kData:
                data_ = static_cast<std::uint16_t>((data_ & 0xFF00) | (value & 0xFF));
                if (cycle_ == kWrite) {
                    Lines(board, Strobe::Write);
                    Lines(board, Strobe::None);
                }
                return true;
            case kMode:
                sram_ = value == 0;
                board.Note(TraceKind::Register, reg, value, "register bus");
                return true;
            case kSetup: board.Note(TraceKind::Register, reg, value, "register bus"); return true;
            default: return false;
        }
        Lines(board, Strobe::None);
        return true;
    }

    bool Read(Board& board, int reg, int* value) override {
        if (reg == kDataHigh) {
            *value = latched_ >> 8;
            return true;
        }
        if (reg != kData) return false;
        if (cycle_ != kRead && cycle_ != kBurstRead) board.Error("register bus read outside a read cycle");
        Lines(board, Strobe::Read);
        std::uint16_t v = 0;
        for (std::size_t i = 0; i < kDataPins.size(); ++i)
            if (board.ReadLevel(Sock(kDataPins[i]))) v = static_cast<std::uint16_t>(v | (1u << i));
        latched_ = v;
        *value = v & 0xFF;
        if (cycle_ == kBurstRead && burst_ == 1) address_ = (address_ & ~0xFFFFu) | ((address_ + 1) & 0xFFFFu);
        Lines(board, Strobe::None);
        return true;
    }

private:
    enum class Strobe { None, Write, Read };

    static void Line(Board& board, int packagePin, int level) {
        board.SetLevel(Sock(packagePin), level);
        board.SetDriver(Sock(packagePin), true);
    }

    void Lines(Board& board, Strobe strobe) {
        for (std::size_t i = 0; i < kAddrPins.size(); ++i)
            Line(board, kAddrPins[i], static_cast<int>((address_ >> i) & 1));
        const bool selected = ((enable_ & 1) == 0 || sram_) && cycle_ != kIdle && cycle_ != 0;
        if (strobe == Strobe::Read) {
            for (int p : kDataPins) board.SetDriver(Sock(p), false);
            Line(board, kWe, 1);
            Line(board, kOe, 0);
            Line(board, kCe, selected ? 0 : 1);
            return;
        }
        Line(board, kOe, 1);
        Line(board, kWe, 1);
        for (std::size_t i = 0; i < kDataPins.size(); ++i) Line(board, kDataPins[i], (data_ >> i) & 1);
        Line(board, kCe, selected ? 0 : 1);
        if (strobe == Strobe::Write) Line(board, kWe, 0);
    }

    std::uint32_t address_ = 0;
    std::uint16_t data_ = 0xFFFF, latched_ = 0xFFFF;
    int enable_ = 0xFF, cycle_ = kIdle, burst_ = 0;
    bool sram_ = false;  // register 9 at 0: every cycle selects the chip
};

const LatchLogicRegistrar kRegistrar({58}, [](int) { return std::make_unique<WordRegisterBus>(); });

}  // namespace
}  // namespace fennick::sim
