// Word-wide flash made of two Intel-command dies in one package, each die
// enabled by its own CE#, on the USB models: every block locked at power-up
// and unlocked (60h, D0h) before a program or erase, programming through a
// 16-word write buffer, erasing block by block.
#pragma once

#include <cstdint>

namespace fennick {

inline constexpr int kAlgoTwoDieBlockFlash = 91;

// Adds the record to the USB table.
void RegisterTwoDieBlockFlash();

// The first word of die 1 for a part of that many words.
std::uint32_t TwoDieSplit91(std::uint32_t sizeWords);

}  // namespace fennick
