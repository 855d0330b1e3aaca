// Option dialogs and routines of the JEDEC NOR flash of the USB models.
#include "algo/parallel/jedec_byte_flash.h"
#include "options/forms/family_options.h"
#include "options/option_actions.h"

namespace fennick {

void RegisterUsbNorOptions() {
    // The sector-protection dialog's buttons.
    for (auto& [name, routine] : JedecByteFlashOptionRoutines()) OptActions().routines[name] = routine;
}

}  // namespace fennick
