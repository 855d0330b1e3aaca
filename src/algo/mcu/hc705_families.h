// The 68HC705 loader, bootloader-feed and J1 records in one call.
#pragma once

namespace fennick {

void RegisterHc705Families();

}  // namespace fennick
