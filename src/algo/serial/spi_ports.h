// The ports of the serial-flash families over the programmer's serial-flash
// classes: `spi` (one bus width for every phase) and `spi2` (separate widths
// for the command, address and data phases).
#pragma once

#include "algo/serial/flash_port.h"

namespace fennick {

FlashPort& SpiPort();
FlashPort& Spi2Port();

}  // namespace fennick
