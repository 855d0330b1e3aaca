#include "hw/pin_latch.h"

namespace fennick {

std::array<std::uint8_t, 256> PinLatch{};

}  // namespace fennick
