// Parallel microcontrollers whose programming operation is picked by a code
// on mode lines (algorithms 352 and 419). 352 has three mode lines, a
// request/ready handshake for every byte and mode change, and four set-up
// registers written before programming and erasing; 419 has four, a key
// before each mode change, completion seen on the data bus, and a sector
// mask for its erase.
#pragma once

#include <cstdint>
#include <optional>

namespace fennick {

inline constexpr int kAlgoModeLine3 = 352;
inline constexpr int kAlgoModeLine4 = 419;

// The erase sector mask of 419 by SubAlgo (0 for the values without a mask).
std::uint8_t SectorMask419(int subAlgo);

int Rd_352(int type);
int Pgm_352();
int Era_352();
int Sec_352();
int Rd_419(int type);
int Pgm_419();
int Era_419();
int Sec_419();

void RegisterModeLineMcu();

}  // namespace fennick
