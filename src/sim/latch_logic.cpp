#include "sim/latch_logic.h"

#include <map>

namespace fennick::sim {
namespace {

std::map<int, LatchLogicFactory>& Registry() {
    static std::map<int, LatchLogicFactory> registry;
    return registry;
}

}  // namespace

void RegisterLatchLogic(std::vector<int> numbers, LatchLogicFactory factory) {
    for (int n : numbers) Registry()[n] = factory;
}

std::unique_ptr<LatchLogic> MakeLatchLogic(int number) {
    auto it = Registry().find(number);
    return it == Registry().end() ? nullptr : it->second(number);
}

}  // namespace fennick::sim
