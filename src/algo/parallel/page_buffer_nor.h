// 16-bit page-buffer NOR flash of the S29GL-P kind on the USB models
// (algorithm 504), over the register logic of models 4 to 7 or the parallel
// engine of models 8 and 9: autoselect, block reads, write-buffer or word
// programming with the acceleration supply, sector or chip erase, and the
// persistent protection bits of the sector-protection dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace fennick {

inline constexpr int kAlgoPageBufferNor = 504;

void RegisterPageBufferNor();

// The sector-protection dialog's read and write routines, by the names it asks for.
std::vector<std::pair<const char*, std::function<int()>>> PageBufferNorOptionRoutines();

// Budgets by device size (words): the chip-erase time of norf and the tries
// of the erase of all protection bits. A size between the listed ones takes
// the next one up, a size above them all the largest.
int EraTime504(std::uint32_t size);
int EraPpbTries504(std::uint32_t size);

}  // namespace fennick
