// Block lists of the Intel-command boot-block flash: per sub-algorithm the
// start of every block in units of 4096 cells (words on a word-wide part;
// a byte-wide part doubles them). The bus-engine and USB families of these
// parts share the rows.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace fennick {

// The block starts of a row, or none for a row the table does not have.
std::optional<std::vector<std::uint32_t>> BootBlockTbl(int row);

}  // namespace fennick
