// 8-bit JEDEC-command flash with a write buffer (25h / 29h) in 40- and
// 48-pin packages on the USB models 4 to 7 (algorithm 420): autoselect, block
// reads, buffered programming, chip erase with the programmer's DQ7 polling,
// and sector protection with 12 V on the reset pin.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace fennick {

void RegisterJedecBufferFlash();

// The sector-protection dialog's read and write routines, by the names it asks for.
std::vector<std::pair<const char*, std::function<int()>>> JedecBufferFlashOptionRoutines();

}  // namespace fennick
