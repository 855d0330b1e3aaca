// How long the pointer must rest on a control before its hint shows, for the
// whole program. Containers whose rows carry long hints change it while they
// are open; the change lasts until someone sets it again.
#pragma once

namespace fennick {

// In milliseconds; the style's own delay until the first change.
int HintPause();
void SetHintPause(int ms);

}  // namespace fennick
