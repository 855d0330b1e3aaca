// The pin engine of the parallel-port programmers: socket pins, pin groups and
// supply ramps on the twelve pin latches (a float register and a level
// register for every eight pins) and the six input registers. Every model
// that is not a USB model gets these routines.
#pragma once

namespace fennick {

void RegisterLptPinEngine();

}  // namespace fennick
