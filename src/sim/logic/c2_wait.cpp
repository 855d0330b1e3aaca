// The C2 configuration: the pin-level commands plus the hardware wait.
// Register 9 written 1 strobes the pin whose clock output is on (low, then
// high) until the data line on socket pin 21 reads 1, at most 1000 times;
// written 0 it idles. The pin then returns to its latched level.
#include "sim/logic_config.h"

namespace fennick::sim {
namespace {

constexpr int kCmdWait = 9, kPinData = 21, kMaxStrobes = 1000;
constexpr int kLogicC2 = 415;

class C2WaitLogic : public LogicConfig {
public:
    explicit C2WaitLogic(int number) : number_(number) {}
    int Number() const override { return number_; }

    bool Command(LogicHost& host, int command, int value) override {
        Board& b = host.board;
        if (PinCommand(b, command, value)) return true;
        if (command != kCmdWait) {
            // The programmer's reset clears every register of the image.
            return command <= 15 && value == 0;
        }
        b.Note(TraceKind::Register, command, value, "hardware wait");
        if (value == 0) return true;
        int clk = 0;
        for (int p = 1; p <= kPins && clk == 0; ++p)
            if (b.Pin(p).clock) clk = p;
        if (clk == 0) {
            b.Error("hardware wait without a clock pin");
            return true;
        }
        // The generator's strobes leave the pin's output latch alone: when
        // they stop, the pin goes back to the level the host last set (low
        // after switching the generator on), so the host's next strobe is a
        // full one.
        const int latched = b.Pin(clk).level;
        for (int i = 0; i < kMaxStrobes && b.ReadLevel(kPinData) != 1; ++i) {
            b.SetLevel(clk, 0);
            b.SetLevel(clk, 1);
        }
        const bool ready = b.ReadLevel(kPinData) == 1;
        b.SetLevel(clk, latched);
        if (!ready) host.errorLatch = true;
        return true;
    }

private:
    int number_;
};

std::unique_ptr<LogicConfig> Make(int n) { return std::make_unique<C2WaitLogic>(n); }

const LogicRegistrar kGen2(2, {kLogicC2}, Make);
const LogicRegistrar kGen3(3, {kLogicC2}, Make);

}  // namespace
}  // namespace fennick::sim
