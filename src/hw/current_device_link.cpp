// The catalogue owns the current-device record. These weak definitions only
// keeps the hardware layer linkable in programs that do not link the
// catalogue's own definition; wherever that is linked, it takes precedence.
#include "catalogue/current_device.h"

namespace fennick {

__attribute__((weak)) CurDevRecord CurDev;
__attribute__((weak)) std::uint8_t SubAlgo;

}  // namespace fennick
