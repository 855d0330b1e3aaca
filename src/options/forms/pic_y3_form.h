// The option container of the flash PICs of the common option dialog: one
// register panel per configuration word of the current part, the user IDs
// and a note, all edited in the device buffer.
#pragma once

#include "options/panels/option_container.h"

namespace fennick {

ContainerDesc DescribePicY3Form();
// The families of the container in the option dispatcher, and the pic
// object's preset that the dispatcher runs before their set-up.
void RegisterPicY3Options();

}  // namespace fennick
