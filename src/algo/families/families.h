// The index of the chip families: each family module adds its algorithm
// records and its device registrations here, once at start-up, before the
// first binding. The program and the sweep over every algorithm call it.
#pragma once

namespace fennick {

void RegisterFamilies();

}  // namespace fennick
