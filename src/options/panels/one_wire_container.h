// The option container of the 1-Wire EEPROMs: the protection and lock bytes
// of the part as they stand in the device buffer above the data, written
// with the data, and the ROM identifier, shown only.
#pragma once

#include "options/panels/option_container.h"

namespace fennick {

ContainerDesc DescribeOneWireContainer();
// Registers the family with the common option dialog.
void RegisterOneWireOptions();

}  // namespace fennick
