// The address-multiplexed flash configurations of the parallel-port
// programmers (293, and 284 of the latched-address bus-register records,
// which take the same registers): firmware-hub parts in their parallel programming mode
// in the PLCC32 socket, whose address goes in as a row and a column over 11
// lines. This simulator's own definition of the registers:
// - registers 0-2: the address (bits 0-7, 8-15, 16-23), the logic's counter;
// - register 3: the latch lines: bit 0 puts the row (address bits 0-10) on
//   the lines, else the column (bits 11-21); bit 1 is the level of R/C#. The
//   sequence 3, 1, 0, 2 thus latches the row on the falling edge of R/C# and
//   the column on its rising edge;
// - register 4: 21 the write mode (a register-6 write puts the byte on the
//   data lines and pulses WE#; elsewhere it is only held), 23 the rest,
//   in which a register-6 read is a read cycle (OE# low) at the latched
//   address;
// - register 5: 9 steps the counter after each register-6 read, 10 and 0
//   leave it;
// - register 7: the level of RST# (0 holds the part in reset).
// IC is held high (the parallel mode) and OE# and WE# high from the first
// control value on; any other value is an error.
#include <array>
#include <cstdint>
#include <string>

#include "sim/latch_logic.h"

namespace fennick::sim {
namespace {

constexpr int kAddr0 = 0, kAddr2 = 2, kLatch = 3, kControl = 4, kReadMode = 5, kData = 6, kReset = 7, kLastBusReg = 10;
constexpr int kCtlWrite = 21, kCtlRest = 23;
constexpr int kModeCount = 9, kModePlain = 10;
constexpr int kRowBit = 0x01, kRcBit = 0x02;

struct MuxPins {
    std::array<int, 11> addr;  // A0..A10
    std::array<int, 8> data;
    int oe, we, rst, ic, rc;
};
constexpr MuxPins kPlcc32{
    {20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 38}, {21, 22, 23, 25, 26, 27, 28, 29}, 32, 31, 10, 37, 39};

class MuxAddressLatchBus : public LatchLogic {
public:
    bool Write(Board& board, int reg, int value) override {
        if (reg > kLastBusReg) return false;
        if (value < 0 || value > 0xFF) board.Error("mux latch bus: register " + std::to_string(reg));
        switch (reg) {
            case kAddr0:
            case kAddr0 + 1:
            case kAddr2: {
                const int shift = 8 * reg;
                address_ = (address_ & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(value & 0xFF) << shift);
                return true;
            }
            case kLatch:
                if (value > 3) board.Error("mux latch bus: latch lines " + std::to_string(value));
                lines_ = value & 3;
                if (armed_) Lines(board);
                return true;
            case kControl:
                if (value != kCtlWrite && value != kCtlRest) {
                    if (value != 0) board.Error("mux latch bus: control value " + std::to_string(value));
                    return true;  // the programmer's reset clears it
                }
                control_ = value;
                if (!armed_) {
                    armed_ = true;
                    Controls(board);
                    Lines(board);
                }
                return true;
            case kReadMode:
                if (value != 0 && value != kModeCount && value != kModePlain)
                    board.Error("mux latch bus: read mode " + std::to_string(value));
                readMode_ = value;
                return true;
            case kData:
                // Outside the write mode the byte is only held.
                if (armed_ && control_ == kCtlWrite) WriteCycle(board, value & 0xFF);
                return true;
            case kReset:
                reset_ = value != 0;
                if (armed_) Drive(board, kPlcc32.rst, reset_ ? 1 : 0);
                return true;
            default:
                if (value != 0) board.Error("mux latch bus: register " + std::to_string(reg));
                return true;
        }
    }

    bool Read(Board& board, int reg, int* value) override {
        if (reg != kData) return false;
        if (!armed_ || control_ != kCtlRest) {
            board.Error("mux latch bus: data read outside the rest mode");
            return *value = 0xFF, true;
        }
        *value = ReadCycle(board);
        if (readMode_ == kModeCount) address_ = (address_ + 1) & 0xFFFFFF;
        return true;
    }

private:
    static void Drive(Board& b, int pin, int level) {
        b.SetLevel(pin, level);
        b.SetDriver(pin, true);
    }
    void Controls(Board& b) {
        b.HoldChanges(true);
        Drive(b, kPlcc32.ic, 1);
        Drive(b, kPlcc32.rst, reset_ ? 1 : 0);
        Drive(b, kPlcc32.oe, 1);
        Drive(b, kPlcc32.we, 1);
        for (int p : kPlcc32.data) b.SetDriver(p, false);
        b.HoldChanges(false);
    }
    // The half of the address that the latch lines choose, and R/C#.
    void Lines(Board& b) {
        const std::uint32_t half = (lines_ & kRowBit) ? address_ & 0x7FF : (address_ >> 11) & 0x7FF;
        b.HoldChanges(true);
        for (std::size_t i = 0; i < kPlcc32.addr.size(); ++i) Drive(b, kPlcc32.addr[i], (half >> i) & 1);
        b.HoldChanges(false);
        Drive(b, kPlcc32.rc, (lines_ & kRcBit) ? 1 : 0);
    }
    void WriteCycle(Board& b, int v) {
        b.HoldChanges(true);
        for (std::size_t i = 0; i < 8; ++i) Drive(b, kPlcc32.data[i], (v >> i) & 1);
        b.HoldChanges(false);
        Drive(b, kPlcc32.we, 0);
        Drive(b, kPlcc32.we, 1);
        for (int p : kPlcc32.data) b.SetDriver(p, false);
    }
    int ReadCycle(Board& b) {
        for (int p : kPlcc32.data) b.SetDriver(p, false);
        Drive(b, kPlcc32.oe, 0);
        int v = 0;
        for (std::size_t i = 0; i < 8; ++i)
            if (b.ReadLevel(kPlcc32.data[i])) v |= 1 << i;
        Drive(b, kPlcc32.oe, 1);
        return v;
    }

    std::uint32_t address_ = 0;
    int lines_ = 2, control_ = 0, readMode_ = 0;
    bool armed_ = false, reset_ = false;
};

const LatchLogicRegistrar kRegistrar({284, 293}, [](int) { return std::make_unique<MuxAddressLatchBus>(); });

}  // namespace
}  // namespace fennick::sim
