#include "hw/pin_groups.h"

#include "hw/hw_func.h"

namespace fennick {

std::array<std::array<std::uint8_t, kPinGroupSize>, kPinGroupCount> PinGroups{};

void SetPinGroup(int g, std::initializer_list<int> pins) {
    if (g < 0 || g >= kPinGroupCount) return;
    auto& group = PinGroups[static_cast<std::size_t>(g)];
    group.fill(0);
    std::size_t i = 0;
    for (int p : pins) {
        if (p == 0 || i + 1 >= group.size()) break;
        group[i++] = static_cast<std::uint8_t>(p);
    }
}

void ReleasePins(int first, int last) {
    for (int p = first; p <= last; ++p) HwFunc.SetPin(p, 2);
}

}  // namespace fennick
