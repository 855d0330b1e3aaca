// Reading back the supply levels on the third-generation USB programmers: a
// measuring chip on a two-wire bus inside the programmer, bit-banged through
// the command stream, reads each supply output; a table of factors per set
// level scales its raw words to tenths of a volt.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace fennick {

// The two bus lines as last queued: bit 3 clock, bit 4 data.
extern std::uint8_t TwLineImage;

// Factors by set level in 0.1 V (0 to 25.0 V); 0 below 1.4 V.
inline constexpr int kVoutLevels = 251;
extern const std::array<std::uint16_t, kVoutLevels> VoutCalTable;

// The measured level of supply channel 0-3 (channels 1 to 4) in 0.1 V, scaled
// for the set level (0.1 V, 0 to 250); 0 below 1.4 V, -1 when the level is
// off the table or the programmer did not answer.
int MeasureLevel(int channel, int level);

// Every supply channel at 5, 10, 15, 20 and 25 V must measure within 0.5 V
// (tolerance in 0.1 V): 1, else -1. A failing channel ends the sweep.
// Each line of the sweep goes to the debug trace, or to log when given.
int CheckVoutLevels(int tolerance = 5, const std::function<void(const std::string&)>& log = {});

// The raw word of measuring channel 0-7 (tests).
int AdcReadChannel(int channel);

}  // namespace fennick
