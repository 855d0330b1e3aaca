// The serial byte shifter of the parallel-port programmers: register 0 is the
// frame (bit 0 the chip's active-low select), register 6 the byte to send and
// the byte received, a write of 8 to register 7 shifts one byte out and in at
// once (register 7 bit 1 is set while it runs, which in the simulation is
// never seen). Registers 3, 4 and 5 set the supply and output latches of the
// configuration. Two wirings: the 25-series pinout and the DataFlash pinout
// of an 8-pin part in the socket's lowest position.
#include <array>
#include <cstdint>

#include "sim/latch_logic.h"
#include "sim/logic/serial_bus.h"

namespace fennick::sim {
namespace {

constexpr int kFrame = 0, kLatch3 = 3, kLatch4 = 4, kLatch5 = 5, kData = 6, kShift = 7;
constexpr int kShiftStart = 8;
constexpr int kLastReg = 11;  // the reset clears 0 to 11; the rest are the programmer's

struct Wiring8 {
    int cs, sck, si, so;
    std::array<int, 2> heldHigh;  // WP and HOLD (or RESET)
};
// 25-series: CS 1, SO 2, WP 3, SI 5, SCK 6, HOLD 7 of the part.
constexpr Wiring8 k25Series{21, 26, 25, 22, {23, 27}};
// DataFlash: SI 1, SCK 2, RESET 3, CS 4, WP 5, SO 8 of the part.
constexpr Wiring8 kDataFlash{24, 22, 21, 28, {23, 25}};
constexpr int kShiftNs = 8 * 500;

class SerialShifter : public LatchLogic {
public:
    explicit SerialShifter(const Wiring8& w) : w_(w) {}

    bool Write(Board& b, int reg, int value) override {
        switch (reg) {
            case kFrame: {
                const bool low = (value & 1) == 0;
                if (low && !selected_) {
                    bus_.Select(b, Wiring());
                    selected_ = true;
                } else if (!low && selected_) {
                    bus_.Deselect(b);
                    selected_ = false;
                }
                return true;
            }
            case kLatch3:
            case kLatch4:
            case kLatch5:
                b.Note(TraceKind::Register, reg, value, "serial shifter latch");
                Lines(b);
                return true;
            case kData:
                out_ = static_cast<std::uint8_t>(value);
                return true;
            case kShift:
                if (value != kShiftStart) {
                    if (value != 0) b.Error("shift register command " + std::to_string(value));
                    return true;
                }
                ns_ += kShiftNs;
                if (ns_ >= 1000) {
                    b.Clock().Advance(ns_ / 1000);
                    ns_ %= 1000;
                }
                in_ = selected_ ? bus_.Clock(b, out_, 1) : 0xFF;
                return true;
            default:
                // The programmer's reset clears the rest of the registers.
                if (reg <= kLastReg) {
                    if (value != 0) b.Error("serial shifter register " + std::to_string(reg));
                    return true;
                }
                return false;
        }
    }

    bool Read(Board&, int reg, int* value) override {
        if (reg == kData) {
            *value = in_;
            return true;
        }
        if (reg == kShift) {
            *value = 0;  // the shift has ended
            return true;
        }
        return false;
    }

private:
    SerialWiring Wiring() const {
        SerialWiring s;
        s.cs = w_.cs;
        s.sck = w_.sck;
        s.io = {w_.si, w_.so, 0, 0};
        return s;
    }
    // The configuration drives select, clock, data in and the held lines
    // (again after every reset, which releases the pins).
    void Lines(Board& b) {
        for (auto [pin, level] : std::array<std::pair<int, int>, 5>{
                 {{w_.cs, 1}, {w_.sck, 0}, {w_.si, 0}, {w_.heldHigh[0], 1}, {w_.heldHigh[1], 1}}}) {
            b.SetLevel(pin, level);
            b.SetDriver(pin, true);
        }
        b.SetDriver(w_.so, false);
    }

    Wiring8 w_;
    SerialBus bus_;
    bool selected_ = false;
    std::uint8_t out_ = 0, in_ = 0xFF;
    std::uint64_t ns_ = 0;
};

// Configuration numbers of the stand-in images (data/standins.txt).
const LatchLogicRegistrar k25({221}, [](int) { return std::make_unique<SerialShifter>(k25Series); });
const LatchLogicRegistrar kDf({43}, [](int) { return std::make_unique<SerialShifter>(kDataFlash); });

}  // namespace
}  // namespace fennick::sim
