#include "algo/mcu/placed_entry.h"

#include "core/log.h"

namespace fennick {

int WrongSetting() {
    LogLine("Wrong setting!");
    return -1;
}

int EnterPlaced(bool (*place)(), int (*init)(int), void (*off)(), int type, std::optional<PowerScope>& power) {
    if (!place()) return WrongSetting();
    power.emplace([off] {
        off();
        PowerDownSocket();
    });
    return init(type);
}

}  // namespace fennick
