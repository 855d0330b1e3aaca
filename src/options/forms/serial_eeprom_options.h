// The option dialogs of the pin-level serial EEPROMs and of the byte-wide
// memories with block protection, and the routines behind their buttons.
#pragma once

#include "options/forms/option_form.h"

namespace fennick {

void RegisterSerialEepromOptions();

// The dialogs as described for the current device.
OptionFormDesc DescribeOpt24xxx();
OptionFormDesc DescribeOpt93Sxx();
OptionFormDesc DescribeOptX68C64();
OptionFormDesc DescribeOpt000();

}  // namespace fennick
