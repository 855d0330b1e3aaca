// Option dialogs and routines of the STM8 and HCS08 microcontrollers.
#include "options/forms/family_options.h"
#include "options/forms/stm8_option_dialog.h"

namespace fennick {

void RegisterStm8Options() { RegisterStm8OptionDialogs(); }

}  // namespace fennick
