// The flash PIC families of the common option dialog: their set-up under the
// option dispatcher (areas, the pic object's parameters, the configuration
// panels of the part) and the configuration-word container they show.
#pragma once

namespace fennick {

// The families in the option dispatcher, and the pic object's preset that the
// dispatcher runs before their set-up.
void RegisterPicY3Options();

}  // namespace fennick
