// The result sound that every part of the program gives at the end of a step:
// when the Sound option is on and this instance is no gang child, a success
// plays the default beep and a 1000 Hz tone, anything else the exclamation
// beep and a 10000 Hz tone, each for 100 ms.
#pragma once

namespace fennick {

void BeepResult(int result);

}  // namespace fennick
