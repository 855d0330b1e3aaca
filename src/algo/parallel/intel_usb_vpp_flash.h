// Intel-command flash that needs a programming voltage on a pin, on the USB
// models 4 to 7 through the parallel logic's registers: the byte-wide
// bulk-erase parts of the 28F010 kind with their pulse-and-verify program and
// erase, the 28F001BX parts with four fixed blocks and the parts that the
// programmer polls (algorithm 2), and the boot-block and uniform-block parts
// with byte or word programming and block erase from the block table of the
// sub-algorithm (algorithm 21).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace fennick {

inline constexpr int kAlgoIntelUsbBulkFlash = 2;
inline constexpr int kAlgoIntelUsbBlockFlash = 21;

void RegisterIntelUsbVppFlash();

// The block starts of algorithm 21 by sub-algorithm (0 to 10), in units of
// 256 cells; none for a row the table does not have.
std::optional<std::vector<std::uint32_t>> Blk21Tbl(int subAlgo);

}  // namespace fennick
