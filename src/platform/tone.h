// A short tone on the machine's own speaker, where the system lets a program
// sound it (the console's tone generator); elsewhere nothing sounds. The call
// returns at once and the tone stops by itself.
#pragma once

namespace fennick {

void PlayTone(int hz, int ms);

}  // namespace fennick
