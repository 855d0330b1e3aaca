#include "core/flash_reg_images.h"

namespace fennick {

std::uint16_t StatusRegImage = 0;
std::uint16_t ConfigRegImage = 0;
int Sfr57Level = 0;
int Sfr57Watchdog = 0;
int Sfr57Wpen = 0;

}  // namespace fennick
