// The option container of the PIC families programmed through cPic: one
// register panel a configuration word and one for the four user IDs, edited
// in the device buffer at their word addresses (so that they travel with the
// hex file and reach the chip with Security), and a note.
#pragma once

#include <array>
#include <memory>
#include <span>

#include "options/panels/bit_fields.h"
#include "options/panels/option_container.h"

namespace fennick {

ContainerDesc DescribeY3Pic(int algo);
std::unique_ptr<OptionContainer> MakeY3PicContainer(int algo);

}  // namespace fennick
