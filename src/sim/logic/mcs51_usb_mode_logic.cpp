// Two logic configurations of the USB models for 8051 parts, our own
// definitions, that stand in only as far as their registers are known:
// - 19 (the latched-address 87C75x kind): every socket pin a driver with a
//   level and a clock output, as the pin-level configurations have, plus the
//   mode-entry registers 9 (shift strobe), 10 (socket layout) and 11 (mode
//   code). What the configuration sends to the chip for a mode code is not
//   known, so no chip is put into a programming mode by it: the registers are
//   recorded in the trace, nothing more.
// - 414 (the flash parts with a watchdog option): registers 0 and 1 the
//   address, 2 the data (read: the chip's data lines), 3 the mode lines, 4 the
//   program strobe, 5 the supply control, 14 the package; the programmer's
//   reset clears registers 0 to 15. How the configuration leads a chip's
//   pins is not known either: the writes are recorded and the data lines read
//   as nothing drives them (all ones).
#include "sim/logic_config.h"

namespace fennick::sim {
namespace {

constexpr int kCmdClockDivider = 8;
constexpr int kRegShift = 9, kRegLayout = 10, kRegMode = 11;

class LatchedModeLogic : public LogicConfig {
public:
    explicit LatchedModeLogic(int number) : number_(number) {}
    int Number() const override { return number_; }

    bool Command(LogicHost& host, int command, int value) override {
        Board& b = host.board;
        if (PinCommand(b, command, value)) return true;
        switch (command) {
            case kCmdClockDivider:
                b.Note(TraceKind::Register, command, value, "clock divider");
                return true;
            case kRegShift:
                b.Note(TraceKind::Register, command, value, "mode shift");
                return true;
            case kRegLayout:
                b.Note(TraceKind::Register, command, value, "socket layout");
                return true;
            case kRegMode:
                b.Note(TraceKind::Register, command, value, "mode code");
                return true;
            default:
                return false;
        }
    }

private:
    int number_;
};

constexpr int kLastRegister = 15, kRegData = 2;

class WatchdogRegisterLogic : public LogicConfig {
public:
    explicit WatchdogRegisterLogic(int number) : number_(number) {}
    int Number() const override { return number_; }

    bool Command(LogicHost& host, int command, int value) override {
        if (command < 0 || command > kLastRegister) return false;
        host.board.Note(TraceKind::Register, command, value, "register");
        return true;
    }

    bool Read(LogicHost&, int reg, std::uint16_t* word) override {
        if (reg != kRegData) return false;
        *word = 0xFF;
        return true;
    }

private:
    int number_;
};

constexpr int kLogicLatched = 19, kLogicWatchdog = 414;

const LogicRegistrar kLatched2(2, {kLogicLatched}, [](int n) { return std::make_unique<LatchedModeLogic>(n); });
const LogicRegistrar kLatched3(3, {kLogicLatched}, [](int n) { return std::make_unique<LatchedModeLogic>(n); });
const LogicRegistrar kWatchdog2(2, {kLogicWatchdog}, [](int n) { return std::make_unique<WatchdogRegisterLogic>(n); });
const LogicRegistrar kWatchdog3(3, {kLogicWatchdog}, [](int n) { return std::make_unique<WatchdogRegisterLogic>(n); });

}  // namespace
}  // namespace fennick::sim
