#include "sim/latch_logic.h"

#include <map>

namespace fennick::sim {
namespace {

std::map<int, LatchLogicFactory>& Registry() {
    static std::map<int, LatchLogicFactory> registry;
    return registry;
}

std::vector<int>& Repeated() {
    static std::vector<int> repeated;
    return repeated;
}

}  // namespace

void RegisterLatchLogic(std::vector<int> numbers, LatchLogicFactory factory) {
    for (int n : numbers) {
        if (Registry().count(n) != 0) Repeated().push_back(n);
        Registry()[n] = factory;
    }
}

const std::vector<int>& RepeatedLatchLogicNumbers() { return Repeated(); }

std::unique_ptr<LatchLogic> MakeLatchLogic(int number) {
    auto it = Registry().find(number);
    return it == Registry().end() ? nullptr : it->second(number);
}

}  // namespace fennick::sim
