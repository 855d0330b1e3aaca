// The pin-level test configurations: every socket pin is a driver with a level,
// an on/off switch and a clock output, plus pin waits and the on-board
// controller port. Microcontroller families and the tests run on them.
#include <optional>

#include "sim/logic_config.h"
#include "sim/onboard_pic.h"
#include "sim/supply_monitor.h"

namespace fennick::sim {
namespace {

constexpr int kCmdWaitPin = 7;
constexpr int kCmdClockDivider = 8;
constexpr int kCmdReset9 = 9;
constexpr int kCmdBitSetup10 = 10;  // the background-debug set-up value some families write
constexpr int kCmdPulse12 = 12;
constexpr int kCmdPicPort = 30;
constexpr int kCmdPicSample = 31;
constexpr int kCmdPicWord = 58;
constexpr int kCmdSampleMonitor = 97;  // the data line of the supply monitor's bus into the receive word
constexpr int kFirstMonitorModel = 8;

class PinLevelLogic : public LogicConfig {
public:
    explicit PinLevelLogic(int number) : number_(number) {}
    int Number() const override { return number_; }

    bool Command(LogicHost& host, int command, int value) override {
        Board& b = host.board;
        if (PinCommand(b, command, value)) return true;
        const int pin = (value & 0x3F) + 1;
        switch (command) {
            case kCmdWaitPin:
                if (!ValidPin(b, pin)) return true;
                if (value & 0x80) {
                    wait_ = Wait{pin, (value >> 6) & 1, b.ReadLevel(pin) == ((value >> 6) & 1)};
                } else if (wait_) {
                    // A timed-out wait is the chip's fault, not a protocol
                    // error: it only sets the error latch.
                    if (!wait_->reached) {
                        b.Note(TraceKind::Register, command, value, "pin wait timed out");
                        host.errorLatch = true;
                    }
                    wait_.reset();
                }
                return true;
            case kCmdClockDivider:
                b.Note(TraceKind::Register, command, value, "clock divider");
                return true;
            case kCmdReset9:
            case kCmdBitSetup10:
            case kCmdPulse12:
                b.Note(TraceKind::Register, command, value);
                return true;
            case kCmdPicPort:
                picPort_ = value;
                b.Note(TraceKind::Register, command, value, "controller port");
                // The same port carries the bus of the supply monitor.
                if (host.model >= kFirstMonitorModel) monitor_.Lines(b, value);
                if (host.controller) host.controller->Port(b, value);
                return true;
            case kCmdSampleMonitor:
                if (host.model < kFirstMonitorModel) return false;
                picWord_ = static_cast<std::uint16_t>((picWord_ << 1) | monitor_.Data());
                return true;
            case kCmdPicSample: {
                // The controller sends least significant bit first: each
                // sample enters at bit 13 and the word moves down, so that
                // fourteen samples give the word as it was sent.
                const int line = host.controller ? host.controller->DataLine() : (picPort_ >> 1) & 1;
                picWord_ = static_cast<std::uint16_t>((picWord_ >> 1) | (line << 13));
                return true;
            }
            default:
                return false;
        }
    }

    bool CommandRead(LogicHost&, int reg, std::uint16_t* word) override {
        if (reg != kCmdPicWord) return false;
        *word = picWord_;
        return true;
    }

    void Waited(LogicHost& host, std::uint64_t) override {
        if (wait_ && !wait_->reached) wait_->reached = host.board.ReadLevel(wait_->pin) == wait_->level;
    }

private:
    struct Wait {
        int pin;
        int level;
        bool reached;
    };

    int number_;
    std::optional<Wait> wait_;
    int picPort_ = 0;
    std::uint16_t picWord_ = 0;
    SupplyMonitor monitor_;
};

std::unique_ptr<LogicConfig> Make(int n) { return std::make_unique<PinLevelLogic>(n); }

const LogicRegistrar kGen2(2, {47, 70, 134, 182, 500, 503, 509, 511}, Make);
const LogicRegistrar kGen3(3, {47, 134, 500}, Make);

}  // namespace
}  // namespace fennick::sim
