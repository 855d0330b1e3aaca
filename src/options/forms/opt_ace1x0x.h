// The option dialog of the ACE1x0x microcontrollers: the eight bits of the
// initialisation register IR1, which the buffer holds at byte 0BBh. A read
// of the part fills that byte and its security operation programs it; the
// dialog itself never touches the chip.
#pragma once

#include "options/forms/option_form.h"

namespace fennick {

// The dialog for the current device (bit 3's name follows its SubAlgo).
OptionFormDesc DescribeOptAce1x0x();
// "ShowOptACE1x0x".
void RegisterAce1x0xOptions();

}  // namespace fennick
