// Word-wide (16-bit) EPROMs on the bus-engine models.
#pragma once

namespace fennick {

inline constexpr int kAlgoWordEpromEngine = 3;

// Adds the family's record to the bus-engine table.
void RegisterEprom27x00Engine();

}  // namespace fennick
