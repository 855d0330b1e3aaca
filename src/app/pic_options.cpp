// Option dialogs and routines of the PIC microcontrollers.
#include "app/family_options.h"
#include "options/forms/pic_y3_form.h"

namespace fennick {

void RegisterPicOptions() {
    RegisterPicY3Options();
}

}  // namespace fennick
