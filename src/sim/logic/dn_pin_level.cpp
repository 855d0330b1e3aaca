// The pin-level configuration 70 of the Dunmere (model 1): the pin latches
// keep their plain meaning, and the pin drivers hold every released pin low,
// so that a pin reads high only while something drives or supplies it. The
// hardware test of the socket pins relies on that.
#include "sim/latch_logic.h"

namespace fennick::sim {
namespace {

class DnPinLevel : public LatchLogic {
public:
    bool Write(Board&, int, int) override { return false; }
    bool Read(Board&, int, int*) override { return false; }
    void Loaded(Board& board, int model) override {
        if (model == 1) board.SetPull(kPullDown);
    }
};

const LatchLogicRegistrar kRegistrar({70}, [](int) { return std::make_unique<DnPinLevel>(); });

}  // namespace
}  // namespace fennick::sim
