// Option dialogs and routines of the STM8 and HCS08 microcontrollers.
#include "app/family_options.h"

namespace fennick {

void RegisterStm8Options() {}

}  // namespace fennick
