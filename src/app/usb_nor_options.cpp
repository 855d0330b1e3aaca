// Option dialogs and routines of the JEDEC NOR flash of the USB models.
#include "app/family_options.h"

namespace fennick {

void RegisterUsbNorOptions() {}

}  // namespace fennick
