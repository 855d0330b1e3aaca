// The auto-increment serial number: a little-endian counter in the first
// 64 KB of the buffer that advances after every programmed device.
#pragma once

namespace fennick {

// When auto increment is on, adds the stored increment to the serial number
// between the stored start and end addresses (least significant byte at the
// start; the field runs downwards when end < start), then recomputes the
// buffer checksum. A carry never passes the end address.
void CalcAutoIncSerial();

}  // namespace fennick
