// Registers the records and device rows of the JEDEC NOR flash families of
// the USB programmer models.
#pragma once

namespace fennick {

void RegisterUsbNorFamilies();

}  // namespace fennick
