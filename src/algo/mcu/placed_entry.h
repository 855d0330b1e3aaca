// The entry of a record whose pins come from a table by package or
// sub-algorithm: a layout without a row is refused with "Wrong setting!"
// before anything is switched; otherwise the record's power-down is held by
// a scope for the rest of the operation, whatever way it is left.
#pragma once

#include <optional>

#include "engine/power_scope.h"

namespace fennick {

// "Wrong setting!" in the log; -1.
int WrongSetting();

// place: the pin roles of the current device (false: no row); init: the
// record's power-up and mode entry for the operation type; off: its
// power-down, followed by the socket's. The result of init, or -1.
int EnterPlaced(bool (*place)(), int (*init)(int), void (*off)(), int type, std::optional<PowerScope>& power);

}  // namespace fennick
