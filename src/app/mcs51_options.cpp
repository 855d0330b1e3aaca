// Option dialogs and routines of the 8051-family microcontrollers.
#include "app/family_options.h"

namespace fennick {

void RegisterMcs51Options() {}

}  // namespace fennick
