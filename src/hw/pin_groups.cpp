#include "hw/pin_groups.h"

namespace fennick {

std::array<std::array<std::uint8_t, kPinGroupSize>, kPinGroupCount> PinGroups{};

}  // namespace fennick
