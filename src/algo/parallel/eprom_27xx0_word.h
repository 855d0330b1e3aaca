// Word-wide (16-bit) UV and OTP EPROMs of the 27C1024 kind on the latch bus
// of the parallel-port models.
#pragma once

namespace fennick {

// Adds the family's algorithm records to the main table.
void RegisterEprom27xx0Word();

}  // namespace fennick
