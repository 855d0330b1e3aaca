// Weak stand-ins for the buffer library's range variables, so that the
// catalogue tests link on their own; the buffer library's definitions take
// their place wherever it is linked.
#include "buffer/device_buffer.h"

namespace fennick {

__attribute__((weak)) std::uint32_t ChipStart = 0, ChipEnd = 0, BufStart = 0, BufEnd = 0;
__attribute__((weak)) std::uint32_t LoadFileOffset = 0, LoadBufStart = 0, SaveBufStart = 0, SaveBufEnd = 0;

}  // namespace fennick
