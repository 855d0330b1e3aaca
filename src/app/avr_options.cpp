// Option dialogs and routines of the AVR microcontrollers.
#include "app/family_options.h"

namespace fennick {

void RegisterAvrOptions() {}

}  // namespace fennick
