// Whole-buffer edits of the buffer editor: copying a block inside the image,
// the nibble, byte, word and double-word swaps, and the text dump that the
// print command writes. They work through the page window, so the window's
// own edits are part of what they see and keep.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace fennick {

// Copies start..end (inclusive) to dest as the bytes stood before the copy,
// also when the ranges overlap; pages are added where dest runs past the end.
// 1, or -1 after a logged message (an address at or above 2 GB, end below
// start, or a swap-file failure).
int CopyBufBlock(std::uint32_t start, std::uint32_t end, std::uint32_t dest);

// Exchanges the halves of every unit of the whole buffer: unitBytes 1 swaps
// the nibbles of each byte, 2 the bytes of each word, 4 the words of each
// double word, 8 the double words of each 64-bit word. 1, or -1.
int SwapBufUnits(int unitBytes);

// The text dump: cells of the print mode (0 binary, 1 8-bit, 2 16-bit,
// 3 32-bit) from cell start to cell end, lines ending in CR LF.
std::string BufDumpText(int mode, std::uint32_t start, std::uint32_t end, const std::string& title);
// The same dump handed to the sink piece by piece, so that a dump of the
// whole buffer never stands in memory at once; false as soon as the sink
// refuses a piece.
bool WriteBufDump(int mode, std::uint32_t start, std::uint32_t end, const std::string& title,
                  const std::function<bool(std::string_view)>& sink);

}  // namespace fennick
