// Option dialogs and routines of the PIC microcontrollers.
#include "app/family_options.h"

namespace fennick {

void RegisterPicOptions() {}

}  // namespace fennick
