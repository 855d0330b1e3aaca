// Option dialogs and routines of the NAND flash.
#include "app/family_options.h"

namespace fennick {

void RegisterNandOptions() {}

}  // namespace fennick
