// The two-wire engine of the parallel-port programmers for configuration
// EEPROMs in the 8-pin position: SDA on socket pin 21, SCL 22, RESET/OE 23,
// nCS 24, nCEO 26 (read back), SER_EN 27.
//
// Register 0 drives nCS, RESET/OE and SER_EN (bits 0, 1, 2). Register 3 is
// the clock: 10 holds SCL high, 4, 8 and 12 low. Register 4 is the data
// direction: 1 the engine drives SDA, 3 it releases it and samples it on
// every clock, 2 (and the reset's 0) takes SDA and SCL off the pins. A byte
// written to register 7 is shifted out most significant bit first, one
// written to register 6 bit 0 first; the first bit is on SDA at once, the
// next after each clock, and SDA goes low once all are out (the master's
// acknowledge). Register 8 gives that many clocks. Reads: 6 and 7 the last
// eight bits sampled (bit 0 first and most significant first), 9 the status
// (bit 0 the SDA level, bit 1 busy, never set here, bit 2 the nCEO level).
#include <cstdint>
#include <string>

#include "sim/latch_logic.h"

namespace fennick::sim {
namespace {

constexpr int kSda = 21, kScl = 22, kResetOe = 23, kCs = 24, kCeo = 26, kSerEn = 27;
constexpr int kRegControl = 0, kRegClock = 3, kRegDirection = 4, kRegData = 6, kRegByte = 7, kRegClocks = 8,
              kRegStatus = 9, kLastReg = 9;
constexpr int kSend = 1, kReceive = 3;
constexpr std::uint64_t kClockUs = 1;
constexpr int kLatchPins = 40;

class TwoWireConfigEngine : public LatchLogic {
public:
    bool Write(Board& b, int reg, int value) override {
        if (reg > kLastReg) return false;
        if (!taken_) {
            // The configuration takes the pins of the latches it replaces
            // (registers 0 to 9): what the latches drove before it is let go.
            for (int pin = 1; pin <= kLatchPins; ++pin) b.SetDriver(pin, false);
            taken_ = true;
        }
        switch (reg) {
            case kRegControl:
                Drive(b, kCs, value & 1);
                Drive(b, kResetOe, (value >> 1) & 1);
                Drive(b, kSerEn, (value >> 2) & 1);
                return true;
            case kRegClock:
                if (value == 10) {
                    scl_ = 1;
                } else if (value == 0 || value == 4 || value == 8 || value == 12) {
                    scl_ = 0;
                } else {
                    b.Error("two-wire engine clock control " + std::to_string(value));
                    return true;
                }
                if (On()) Drive(b, kScl, scl_);
                return true;
            case kRegDirection:
                if (value == 0 || value == 2) {
                    dir_ = 0;
                    b.SetDriver(kSda, false);
                    b.SetDriver(kScl, false);
                } else if (value == kSend || value == kReceive) {
                    const bool was = On();
                    dir_ = value;
                    if (!was) Drive(b, kScl, scl_);
                    if (dir_ == kSend)
                        Drive(b, kSda, out_);
                    else
                        b.SetDriver(kSda, false);
                } else {
                    b.Error("two-wire engine direction " + std::to_string(value));
                }
                return true;
            case kRegData:
            case kRegByte:
                shift_ = static_cast<std::uint8_t>(value);
                lsbFirst_ = reg == kRegData;
                left_ = 8;
                out_ = Bit();
                if (On()) {
                    dir_ = kSend;
                    Drive(b, kSda, out_);
                }
                return true;
            case kRegClocks:
                if (!On()) {
                    b.Error("two-wire engine clocked while off");
                    return true;
                }
                for (int i = 0; i < value; ++i) Clock(b);
                return true;
            default:
                // The programmer's reset clears the registers the engine
                // does not use.
                if (value != 0) b.Error("two-wire engine register " + std::to_string(reg));
                return true;
        }
    }

    bool Read(Board& b, int reg, int* value) override {
        switch (reg) {
            case kRegData:
                *value = inLsb_;
                return true;
            case kRegByte:
                *value = inMsb_;
                return true;
            case kRegStatus:
                *value = (b.ReadLevel(kSda) ? 0x01 : 0) | (b.ReadLevel(kCeo) ? 0x04 : 0);
                return true;
            default:
                return false;
        }
    }

private:
    bool On() const { return dir_ != 0; }
    static void Drive(Board& b, int pin, int level) {
        b.SetLevel(pin, level);
        b.SetDriver(pin, true);
    }
    int Bit() const {
        if (left_ == 0) return 0;
        const int i = 8 - left_;
        return lsbFirst_ ? (shift_ >> i) & 1 : (shift_ >> (7 - i)) & 1;
    }

    void Clock(Board& b) {
        b.Clock().Advance(kClockUs);
        Drive(b, kScl, 1);
        if (dir_ == kReceive) {
            const int bit = b.ReadLevel(kSda) ? 1 : 0;
            inMsb_ = static_cast<std::uint8_t>((inMsb_ << 1) | bit);
            inLsb_ = static_cast<std::uint8_t>((inLsb_ >> 1) | (bit << 7));
        }
        Drive(b, kScl, 0);
        scl_ = 0;
        if (left_ > 0) --left_;
        out_ = Bit();
        if (dir_ == kSend) Drive(b, kSda, out_);
    }

    bool taken_ = false;
    int dir_ = 0, scl_ = 0, out_ = 0, left_ = 0;
    bool lsbFirst_ = false;
    std::uint8_t shift_ = 0, inLsb_ = 0, inMsb_ = 0;
};

const LatchLogicRegistrar kRegistrar({38}, [](int) { return std::make_unique<TwoWireConfigEngine>(); });

}  // namespace
}  // namespace fennick::sim
