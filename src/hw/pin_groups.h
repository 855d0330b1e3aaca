// The pin groups that the group routines of the hardware vector walk: five
// lists of socket pins, each ended by a 0 entry. Bit i of a group value
// belongs to entry first + i.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

namespace fennick {

inline constexpr int kPinGroupCount = 5;
inline constexpr int kPinGroupSize = 50;
extern std::array<std::array<std::uint8_t, kPinGroupSize>, kPinGroupCount> PinGroups;

// Calls f(pin, i) for entries first..last of group g, stopping at a 0 entry;
// a group or range outside the table visits nothing past its end.
template <typename F>
void ForEachGroupPin(int g, int first, int last, F f) {
    if (g < 0 || g >= kPinGroupCount || first < 0) return;
    const auto& group = PinGroups[static_cast<std::size_t>(g)];
    for (int i = first; i <= last && i < kPinGroupSize; ++i) {
        const int pin = group[static_cast<std::size_t>(i)];
        if (pin == 0) break;
        f(pin, i - first);
    }
}

}  // namespace fennick

namespace fennick {

// Stores the socket pins of group g, ended by a 0 entry (at most 49 pins; a
// longer list is cut there).
void SetPinGroup(int g, std::initializer_list<int> pins);
// Floats socket pins first..last (driver off).
void ReleasePins(int first, int last);

}  // namespace fennick
