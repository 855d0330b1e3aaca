// The first steps of every memory on a register bus (the 16-bit bus memories
// and model 1's page-write EEPROMs and flash): the package's pin rule is
// checked before any supply, then the socket is grounded under the pull and
// levels of the operation, with its power-down held for however it ends.
#pragma once

#include <functional>
#include <optional>

#include "engine/power_scope.h"

namespace fennick {

// False (with a log line) when the current device's package has no pin rule.
bool RegisterBusHasPinRule();

// Checks the pin rule, takes the supply of the operation into OpState.VCCP
// (the programming supply for Program, else the verify supply), sets the
// pull and the first level, holds `powerDown` in `scope` and grounds the
// socket for 100 ms. False, with nothing switched, when the rule is missing.
bool GroundRegisterBusSocket(std::optional<PowerScope>& scope, std::function<void()> powerDown, bool program,
                             int firstLevel);

}  // namespace fennick
