// The routines behind the configuration PROMs' option buttons.
#pragma once

namespace fennick {

void RegisterConfigPromRoutines();

}  // namespace fennick
