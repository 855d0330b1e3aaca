// The pin-level test configurations: every socket pin is a driver with a level,
// an on/off switch and a clock output, plus pin waits, the on-board
// controller port and a serial transmitter. Microcontroller families and the
// tests run on them.
//
// The transmitter sends a byte written to command 11 as an asynchronous
// frame (start bit, eight data bits least significant first, stop bit) on
// the pin whose clock output was switched on last; command 10 holds the bit
// time in microseconds less two. The frame takes its time on the virtual
// clock.

#include "sim/logic_config.h"
#include "sim/pin_wait.h"
#include "sim/queued_pin_wait.h"
#include "sim/onboard_pic.h"
#include "sim/supply_monitor.h"

namespace fennick::sim {
namespace {

constexpr int kCmdWaitPin = 7;
constexpr int kCmdClockDivider = 8;
constexpr int kCmdReset9 = 9;
constexpr int kCmdBitSetup10 = 10;  // the background-debug set-up value some families write; the transmitter's bit time
constexpr int kCmdTransmit = 11;
constexpr int kCmdClockOut = 2;
constexpr int kCmdPulse12 = 12;
constexpr int kCmdPicPort = 30;
constexpr int kCmdPicSample = 31;
constexpr int kCmdPicWord = 58;
constexpr int kCmdSampleMonitor = 97;  // the data line of the supply monitor's bus into the receive word
constexpr int kFirstMonitorModel = 8;

class PinLevelLogic : public LogicConfig, public PinWaitLogic {
public:
    explicit PinLevelLogic(int number) : number_(number) {}
    int Number() const override { return number_; }

    bool Command(LogicHost& host, int command, int value) override {
        Board& b = host.board;
        const int pin = (value & 0x3F) + 1;
        if (command == kCmdClockOut && ValidPin(b, pin)) {
            if (value & 0x40) txPin_ = pin;
            else if (txPin_ == pin) txPin_ = 0;
        }
        if (PinCommand(b, command, value)) return true;
        switch (command) {
            case kCmdWaitPin:
                wait_.Command(host, command, value);
                return true;
            case kCmdClockDivider:
                b.Note(TraceKind::Register, command, value, "clock divider");
                return true;
            case kCmdBitSetup10:
                bitUs_ = value + 2;
                b.Note(TraceKind::Register, command, value);
                return true;
            case kCmdTransmit:
                b.Note(TraceKind::Register, command, value, "transmit");
                if (txPin_) Transmit(b, static_cast<std::uint8_t>(value));
                return true;
            case kCmdReset9:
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

    void Waited(LogicHost& host, std::uint64_t) override { wait_.Waited(host); }
    State PinWaitState() const override { return wait_.State(); }

private:
    void Transmit(Board& b, std::uint8_t byte) {
        const auto bit = [&](int level) {
            b.SetLevel(txPin_, level);
            b.Clock().Advance(static_cast<std::uint64_t>(bitUs_));
            b.TimePassed();
        };
        bit(1);  // the line idles high before the start bit
        bit(0);
        for (int i = 0; i < 8; ++i) bit((byte >> i) & 1);
        bit(1);
    }

    int number_;
    QueuedPinWait wait_;
    int picPort_ = 0;
    int txPin_ = 0;
    int bitUs_ = 104;
    std::uint16_t picWord_ = 0;
    SupplyMonitor monitor_;
};

std::unique_ptr<LogicConfig> Make(int n) { return std::make_unique<PinLevelLogic>(n); }

const LogicRegistrar kGen2(2, {47, 70, 134, 182, 500, 501, 503, 509, 511}, Make);
const LogicRegistrar kGen3(3, {47, 134, 500, 501}, Make);

}  // namespace
}  // namespace fennick::sim
