// The command-flash configuration of the parallel-port programmers (models
// 0 and 3): the latch bus of the EPROM configurations, led to a byte-wide
// 32-pin part with WE# on package pin 31 (the 12 V flash of the 28F010
// kind). The meaning of the control values below is our own definition; the
// programmer's logic images that we do not have define theirs.
//
// Registers 0 to 2 hold the address (a 16-bit counter in 0 and 1 that steps
// after each read of register 6 in bus mode 9), register 3 the socket gate
// (bit n clear selects socket n; 0 all, 255 none), register 4 the control
// lines, register 5 the bus mode (0 or 9), register 6 the data. Register 4:
// bit 1 low holds CE# low, bit 4 low holds OE# low (CE# then follows the
// gate: low while a socket is selected) and releases the data lines, bit 7
// set is the command mode, in which a write of register 6 with CE# low and
// OE# high is a write cycle (a WE# strobe) of that byte at the address. So
// 159 is the set-up rest, 157 the command mode, 143 a read in the command
// mode, 15 the plain read and 31 the idle state.
//
// Configuration 23 leads to the parts of 1 Mbit and less, whose package pin
// 30 it holds high (the RP# of the boot-block parts) unless the programming
// supply is switched onto that pin; configuration 24 to the 2 Mbit parts,
// with A17 on pin 30.
#include <cstdint>
#include <string>

#include "sim/chip_model.h"
#include "sim/latch_logic.h"
#include "sim/logic/memory_bus_layouts.h"

namespace fennick::sim {
namespace {

constexpr int kGate = 3, kControl = 4, kMode = 5, kData = 6, kLastBusReg = 11;
constexpr int kCeBit = 0x02, kOeBit = 0x10, kCommandBit = 0x80;
constexpr int kModeIdle = 0, kModeCount = 9;

class CommandLatchBus : public LatchLogic {
public:
    CommandLatchBus(const BusLayout& layout, int resetPin) : l_(layout), resetPin_(resetPin) {}

    bool Write(Board& board, int reg, int value) override {
        if (LatchAddressByte(address_, reg, value)) {
            Lines(board, false);
            return true;
        }
        switch (reg) {
            case kGate:
                gate_ = value;
                break;
            case kControl:
                control_ = value;
                break;
            case kMode:
                if (value != kModeIdle && value != kModeCount)
                    board.Error("command bus mode " + std::to_string(value));
                mode_ = value;
                return true;
            case kData:
                data_ = static_cast<std::uint8_t>(value);
                if (Writes()) {
                    Lines(board, true);
                    Lines(board, false);
                    return true;
                }
                break;
            default:
                if (reg <= kLastBusReg) {
                    board.Note(TraceKind::Register, reg, value, "command bus");
                    return true;
                }
                return false;
        }
        Lines(board, false);
        return true;
    }

    bool Read(Board& board, int reg, int* value) override {
        if (reg != kData) return false;
        if (control_ & kOeBit) board.Error("command bus read with OE# high");
        std::uint8_t v = 0;
        for (std::size_t i = 0; i < l_.data.size(); ++i)
            if (board.ReadLevel(Sock(l_.data[i]))) v = static_cast<std::uint8_t>(v | (1u << i));
        *value = v;
        if (mode_ == kModeCount) {
            address_ = (address_ & ~0xFFFFu) | ((address_ + 1) & 0xFFFFu);
            Lines(board, false);
        }
        return true;
    }

private:
    int Sock(int packagePin) const { return SocketPinOf(packagePin, l_.pins); }
    bool Writes() const { return (control_ & kCommandBit) && !(control_ & kCeBit) && (control_ & kOeBit); }

    void Line(Board& board, int packagePin, int level) const { DriveLine(board, Sock(packagePin), level); }

    void Lines(Board& board, bool strobe) {
        board.HoldChanges(true);
        const unsigned gated = GateOutputs(board, gate_);
        for (std::size_t i = 0; i < l_.address.size(); ++i)
            Line(board, l_.address[i], static_cast<int>((address_ >> i) & 1));
        const bool oeLow = !(control_ & kOeBit);
        const bool ceLow = !(control_ & kCeBit) || (oeLow && gated != 0);
        if (oeLow) {
            for (int p : l_.data) board.SetDriver(Sock(p), false);
        } else {
            for (std::size_t i = 0; i < l_.data.size(); ++i) Line(board, l_.data[i], (data_ >> i) & 1);
        }
        Line(board, l_.oe, oeLow ? 0 : 1);
        Line(board, l_.ce, ceLow ? 0 : 1);
        Line(board, l_.we, strobe ? 0 : 1);
        if (resetPin_) {
            if (board.Pin(Sock(resetPin_)).vpp)
                board.SetDriver(Sock(resetPin_), false);
            else
                Line(board, resetPin_, 1);
        }
        board.HoldChanges(false);
    }

    const BusLayout& l_;
    int resetPin_;
    std::uint32_t address_ = 0;
    std::uint8_t data_ = 0xFF;
    int gate_ = 0xFF, control_ = 31, mode_ = kModeIdle;
};

const LatchLogicRegistrar kLowReg({23}, [](int) { return std::make_unique<CommandLatchBus>(kByte32Low, 30); });
const LatchLogicRegistrar kHighReg({24}, [](int) { return std::make_unique<CommandLatchBus>(kByte32Vpp, 0); });

}  // namespace
}  // namespace fennick::sim
