// Option dialogs of the ST62 and ST7 microcontrollers.
#include "options/forms/family_options.h"
#include "options/forms/st6_st7_option_dialogs.h"

namespace fennick {

void RegisterSt6St7Options() { RegisterSt6St7OptionDialogs(); }

}  // namespace fennick
