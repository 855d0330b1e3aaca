// The serial-flash families' part of the common option dialog: their status
// registers as bit grids, bound to the families' settings bytes.
#pragma once

namespace fennick {

void RegisterSerialFlashOptions();

}  // namespace fennick
