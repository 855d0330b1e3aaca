// Diagnostic dumps of blocks and words into the debug trace (toTrace) or the
// main log.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace fennick {

// Header, then per 16 bytes the offset, the bytes and their characters, then
// the 16-bit sum of the bytes.
void HexDump(std::span<const std::uint8_t> block, bool toTrace);
inline void HexDumpN(std::span<const std::uint8_t> block, bool toTrace) { HexDump(block, toTrace); }
void HexDumpTitled(std::string_view title, std::span<const std::uint8_t> block, bool toTrace);
void WordDump(std::span<const std::uint16_t> words, bool toTrace);
// count cells from the current one: address, buffer value, value read back
// (CmpBuf at the cell's position modulo the window size).
void DumpVfyErr(std::uint32_t windowSize, int count);

}  // namespace fennick
