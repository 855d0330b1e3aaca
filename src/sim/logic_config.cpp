#include "sim/logic_config.h"

#include <map>
#include <string>

namespace fennick::sim {
namespace {

std::map<std::pair<int, int>, LogicFactory>& Registry() {
    static std::map<std::pair<int, int>, LogicFactory> registry;
    return registry;
}

std::vector<std::pair<int, int>>& Repeated() {
    static std::vector<std::pair<int, int>> repeated;
    return repeated;
}

}  // namespace

bool LogicConfig::Read(LogicHost& host, int reg, std::uint16_t* word) {
    if (reg < 0 || reg > 5) return false;
    std::uint16_t w = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (host.board.ReadLevel(8 * reg + bit + 1)) w = static_cast<std::uint16_t>(w | (1u << bit));
    *word = w;
    return true;
}

bool LogicConfig::CommandRead(LogicHost&, int, std::uint16_t*) { return false; }

bool ValidPin(Board& b, int pin) {
    if (pin >= 1 && pin <= kPins) return true;
    b.Error("pin command for pin " + std::to_string(pin));
    return false;
}

bool PinCommand(Board& b, int command, int value) {
    if (command < 0 || command > 2) return false;
    const int pin = (value & 0x3F) + 1;
    if (!ValidPin(b, pin)) return true;
    const bool on = (value & 0x40) != 0;
    if (command == 0) b.SetLevel(pin, on ? 1 : 0);
    else if (command == 1) b.SetDriver(pin, on);
    else b.SetClock(pin, on);
    return true;
}

void RegisterLogic(int generation, std::vector<int> numbers, LogicFactory factory) {
    for (int n : numbers) {
        if (Registry().count({generation, n}) != 0) Repeated().push_back({generation, n});
        Registry()[{generation, n}] = factory;
    }
}

const std::vector<std::pair<int, int>>& RepeatedLogicNumbers() { return Repeated(); }

std::unique_ptr<LogicConfig> MakeLogic(int generation, int number) {
    auto it = Registry().find({generation, number});
    return it == Registry().end() ? nullptr : it->second(number);
}

}  // namespace fennick::sim
