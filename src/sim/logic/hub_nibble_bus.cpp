// The 4-bit firmware-hub/LPC bus configuration of the second-generation USB
// models. Register 14 chooses the package's pins (2 PLCC32, 3 TSOP40). A
// write of register 1 puts its low nibble on LAD0..LAD3 while the bus is
// driven (register 4 bit 1), and gives one clock (CLK high, then low); a
// queued read of register 1 samples LAD into a read-back word, then gives
// one clock. Register 6: bit 6 the level of LFRAME#, bit 7 that of the
// write control. RST# and INIT# follow register 5 (low while it is 54, as
// the power-up holds it). The ID pins are held low. Register 13 takes the
// timed programming waits; 3, 11 and 12 are taken and noted.
#include <array>
#include <optional>

#include "sim/logic_config.h"

namespace fennick::sim {
namespace {

constexpr int kNibble = 1, kCtl3 = 3, kBus = 4, kResetCtl = 5, kLines = 6, kWaveform = 11, kPollData = 12,
              kPollCmd = 13, kScheme = 14;
constexpr int kDriveBit = 0x02, kFrameBit = 0x40, kWriteCtlBit = 0x80;
constexpr int kResetHeld = 54;

struct HubScheme {
    std::array<int, 4> lad, id;
    int frame, clock, reset, init, writeCtl;
    std::array<int, 2> heldHigh;
};
constexpr HubScheme kPlcc32{{21, 22, 23, 25}, {20, 19, 18, 17}, 31, 39, 10, 32, 13, {15, 16}};
constexpr HubScheme kTsop40{{29, 30, 31, 32}, {28, 27, 26, 25}, 42, 13, 16, 41, 21, {23, 28}};

class HubNibbleBus : public LogicConfig {
public:
    explicit HubNibbleBus(int number) : number_(number) {}
    int Number() const override { return number_; }

    bool Command(LogicHost& host, int command, int value) override {
        Board& b = host.board;
        switch (command) {
            case kScheme:
                scheme_ = value == 2 ? &kPlcc32 : value == 3 ? &kTsop40 : nullptr;
                if (!scheme_ && value != 0) b.Error("hub socket scheme " + std::to_string(value));
                Lines(b);
                return true;
            case kNibble:
                if (!scheme_) return value == 0 || Missing(b);
                if (drive_) {
                    b.HoldChanges(true);
                    for (std::size_t i = 0; i < 4; ++i) Drive(b, scheme_->lad[i], (value >> i) & 1);
                    b.HoldChanges(false);
                }
                Clock(b);
                return true;
            case kBus:
                drive_ = (value & kDriveBit) != 0;
                if (scheme_ && !drive_)
                    for (int p : scheme_->lad) b.SetDriver(p, false);
                return true;
            case kLines:
                lines_ = value;
                Lines(b);
                return true;
            case kResetCtl:
                reset_ = value;
                Lines(b);
                return true;
            case kCtl3:
            case kWaveform:
            case kPollData:
                b.Note(TraceKind::Register, command, value, "control");
                return true;
            case kPollCmd:
                return value == 0xE0 || value == 0 || value == 0xC8 || value == 0xD0;
            default:
                // The programmer's reset clears every register of the image.
                if (command <= 15 && value == 0) return true;
                return false;
        }
    }

    bool Read(LogicHost& host, int reg, std::uint16_t* word) override {
        if (reg != kNibble) return LogicConfig::Read(host, reg, word);
        Board& b = host.board;
        std::uint16_t n = 0;
        if (scheme_)
            for (std::size_t i = 0; i < 4; ++i)
                if (b.ReadLevel(scheme_->lad[i])) n = static_cast<std::uint16_t>(n | (1u << i));
        *word = n;
        if (scheme_) Clock(b);
        return true;
    }

private:
    static void Drive(Board& b, int pin, int level) {
        b.SetLevel(pin, level);
        b.SetDriver(pin, true);
    }
    bool Missing(Board& b) {
        b.Error("hub bus cycle without a socket scheme");
        return true;
    }
    void Clock(Board& b) {
        Drive(b, scheme_->clock, 1);
        Drive(b, scheme_->clock, 0);
    }
    // The control lines as the registers give them.
    void Lines(Board& b) {
        if (!scheme_) return;
        b.HoldChanges(true);
        Drive(b, scheme_->frame, (lines_ & kFrameBit) ? 1 : 0);
        Drive(b, scheme_->writeCtl, (lines_ & kWriteCtlBit) ? 1 : 0);
        const int up = reset_ == kResetHeld ? 0 : 1;
        Drive(b, scheme_->reset, up);
        Drive(b, scheme_->init, up);
        for (int p : scheme_->id) Drive(b, p, 0);
        for (int p : scheme_->heldHigh) Drive(b, p, 1);
        b.HoldChanges(false);
    }

    int number_;
    const HubScheme* scheme_ = nullptr;
    bool drive_ = true;
    int lines_ = 0xC0, reset_ = 0;
};

const LogicRegistrar kGen2(2, {99}, [](int n) { return std::make_unique<HubNibbleBus>(n); });

}  // namespace
}  // namespace fennick::sim
