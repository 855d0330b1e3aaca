// Logic 908: the pin-level commands plus an asynchronous transmitter and
// receiver on one socket pin, chosen by register 9 and routed there only
// while that pin's clock output is on. Register 11 sends a byte, register 10
// sets the bit rate; register 6 answers the last byte received and register
// 7 the one before. Logic 972: the pin-level commands with the socket scheme
// in register 11 and the serial clock gate in register 10, which change
// nothing the chip sees here.
#include <vector>

#include "sim/logic_config.h"
#include "sim/monitor_line_chip.h"

namespace fennick::sim {
namespace {

constexpr int kLogicMonitorLine = 908;
constexpr int kLogicIcc = 972;
constexpr int kCmdClockDivider = 8, kCmdLinePin = 9, kCmdBaud = 10, kCmdTx = 11;
constexpr int kRegLast = 6, kRegPrev = 7;

// Register 9 codes and the pins they name.
struct LinePin {
    int code, pin;
};
constexpr LinePin kLinePins[] = {{64, 17}, {1, 19},  {2, 21},  {3, 23},  {4, 27},  {14, 28}, {5, 29},  {6, 31},
                                 {7, 33},  {8, 34},  {9, 35},  {10, 37}, {11, 38}, {12, 40}, {141, 43}};

class MonitorLineLogic : public LogicConfig {
public:
    explicit MonitorLineLogic(int number) : number_(number) {}
    int Number() const override { return number_; }

    bool Command(LogicHost& host, int command, int value) override {
        Board& b = host.board;
        if (PinCommand(b, command, value)) return true;
        switch (command) {
            case kCmdClockDivider:
                b.Note(TraceKind::Register, command, value, "clock divider");
                return true;
            case kCmdLinePin:
                // 0 is the pins' reset on every pin-level configuration.
                pin_ = 0;
                if (value == 0 || number_ != kLogicMonitorLine) {
                    b.Note(TraceKind::Register, command, value);
                    return true;
                }
                for (const LinePin& l : kLinePins)
                    if (l.code == value) pin_ = l.pin;
                if (!pin_) b.Error("line pin code " + std::to_string(value));
                b.Note(TraceKind::Register, command, value, "line pin");
                return true;
            case kCmdBaud:
                b.Note(TraceKind::Register, command, value, number_ == kLogicIcc ? "serial clock gate" : "bit rate");
                return true;
            case kCmdTx:
                if (number_ == kLogicIcc) {
                    b.Note(TraceKind::Register, command, value, "socket scheme");
                    return true;
                }
                b.Note(TraceKind::Register, command, value, "transmit");
                Transmit(b, static_cast<std::uint8_t>(value));
                return true;
            default:
                return false;
        }
    }

    bool Read(LogicHost& host, int reg, std::uint16_t* word) override {
        if (number_ == kLogicMonitorLine && (reg == kRegLast || reg == kRegPrev)) {
            *word = reg == kRegLast ? last_ : prev_;
            return true;
        }
        return LogicConfig::Read(host, reg, word);
    }

private:
    void Transmit(Board& b, std::uint8_t byte) {
        if (!pin_ || !b.Pin(pin_).clock || b.SocketFaults().emptySocket || b.SocketFaults().openPin == pin_) return;
        auto* chip = b.Sock().chip ? dynamic_cast<MonitorLineChip*>(b.Sock().chip.get()) : nullptr;
        if (!chip) return;
        for (std::uint8_t r : chip->LineByte(b, pin_, byte)) {
            prev_ = last_;
            last_ = r;
        }
    }

    int number_;
    int pin_ = 0;
    std::uint16_t last_ = 0xFF, prev_ = 0xFF;
};

std::unique_ptr<LogicConfig> Make(int n) { return std::make_unique<MonitorLineLogic>(n); }

const LogicRegistrar kGen2(2, {kLogicMonitorLine, kLogicIcc}, Make);
const LogicRegistrar kGen3(3, {kLogicMonitorLine, kLogicIcc}, Make);

}  // namespace
}  // namespace fennick::sim
