// 14-bit flash PICs in 18- and 20-pin packages with a second configuration
// word at 2008h, 256 bytes of data EEPROM and row programming (algorithm
// 395).
#pragma once

namespace fennick {

void RegisterPic16F6xx();

int Id16F8x();
// The user IDs and both configuration words against the buffer: type 2
// stores them, 0 wants every implemented bit set, 3 compares. 1 or -1.
int Configword16F6xx(int type);
int Sec16F8x();

}  // namespace fennick
