// The serial-PROM engine of the parallel-port programmers for configuration
// PROMs in the 8-pin position: DATA on socket pin 21, CLK 22, RESET/OE 23,
// nCE 24, CEO 26 (read back).
//
// Register 0 drives nCE and RESET/OE (bits 0 and 1). Register 3 is the
// clock mode: 0 CLK low, 2 CLK high, 14 CLK low and given by the engine.
// Register 4 is the data direction: 1 the engine drives DATA with the byte
// of register 6 (bit 0 first, the next bit after each clock), 3 it releases
// DATA and samples it before every rising clock, 2 (and the reset's 0)
// takes DATA and CLK off the pins. Register 8 gives that many clocks.
// Reads: 6 the last eight samples bit 0 first, 7 most significant first,
// 9 the status (bit 1 busy, never set here, bit 2 the CEO level).
#include <cstdint>
#include <string>

#include "sim/latch_logic.h"

namespace fennick::sim {
namespace {

constexpr int kData = 21, kClk = 22, kResetOe = 23, kCe = 24, kCeo = 26;
constexpr int kRegControl = 0, kRegMode = 3, kRegDirection = 4, kRegData = 6, kRegSignature = 7, kRegClocks = 8,
              kRegStatus = 9, kLastReg = 9;
constexpr int kShiftIn = 1, kShiftOut = 3;
constexpr std::uint64_t kClockUs = 1;
constexpr int kLatchPins = 40;

class SerialPromEngine : public LatchLogic {
public:
    bool Write(Board& b, int reg, int value) override {
        if (reg > kLastReg) return false;
        if (!taken_) {
            // The configuration takes the pins of the latches it replaces.
            for (int pin = 1; pin <= kLatchPins; ++pin) b.SetDriver(pin, false);
            taken_ = true;
        }
        switch (reg) {
            case kRegControl:
                Drive(b, kCe, value & 1);
                Drive(b, kResetOe, (value >> 1) & 1);
                return true;
            case kRegMode:
                if (value != 0 && value != 2 && value != 14) {
                    b.Error("serial-PROM engine mode " + std::to_string(value));
                    return true;
                }
                Drive(b, kClk, value == 2 ? 1 : 0);
                return true;
            case kRegDirection:
                if (value == 0 || value == 2) {
                    dir_ = 0;
                    b.SetDriver(kData, false);
                    b.SetDriver(kClk, false);
                } else if (value == kShiftIn || value == kShiftOut) {
                    dir_ = value;
                    if (dir_ == kShiftIn)
                        Drive(b, kData, Bit());
                    else
                        b.SetDriver(kData, false);
                } else {
                    b.Error("serial-PROM engine direction " + std::to_string(value));
                }
                return true;
            case kRegData:
                shift_ = static_cast<std::uint8_t>(value);
                left_ = 8;
                if (dir_ == kShiftIn) Drive(b, kData, Bit());
                return true;
            case kRegClocks:
                if (dir_ == 0) {
                    b.Error("serial-PROM engine clocked while off");
                    return true;
                }
                for (int i = 0; i < value; ++i) Clock(b);
                return true;
            default:
                if (value != 0) b.Error("serial-PROM engine register " + std::to_string(reg));
                return true;
        }
    }

    bool Read(Board& b, int reg, int* value) override {
        switch (reg) {
            case kRegData:
                *value = inLsb_;
                return true;
            case kRegSignature:
                *value = inMsb_;
                return true;
            case kRegStatus:
                *value = b.ReadLevel(kCeo) ? 0x04 : 0;
                return true;
            default:
                return false;
        }
    }

private:
    static void Drive(Board& b, int pin, int level) {
        b.SetLevel(pin, level);
        b.SetDriver(pin, true);
    }
    int Bit() const { return left_ > 0 ? (shift_ >> (8 - left_)) & 1 : 1; }

    void Clock(Board& b) {
        b.Clock().Advance(kClockUs);
        if (dir_ == kShiftOut) {
            const int bit = b.ReadLevel(kData) ? 1 : 0;
            inMsb_ = static_cast<std::uint8_t>((inMsb_ << 1) | bit);
            inLsb_ = static_cast<std::uint8_t>((inLsb_ >> 1) | (bit << 7));
        }
        Drive(b, kClk, 1);
        Drive(b, kClk, 0);
        if (left_ > 0) --left_;
        if (dir_ == kShiftIn) Drive(b, kData, Bit());
    }

    bool taken_ = false;
    int dir_ = 0, left_ = 0;
    std::uint8_t shift_ = 0, inLsb_ = 0, inMsb_ = 0;
};

const LatchLogicRegistrar kRegistrar({37}, [](int) { return std::make_unique<SerialPromEngine>(); });

}  // namespace
}  // namespace fennick::sim
