// Puts the hardware layer's routines into the program's service table and the
// binding tables. Called once at start-up.
#pragma once

namespace fennick {

void RegisterHwServices();

}  // namespace fennick
