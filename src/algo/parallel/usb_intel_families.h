// The Intel-command flash families of the USB models 4 to 7.
#pragma once

namespace fennick {

void RegisterUsbIntelFamilies();

}  // namespace fennick
