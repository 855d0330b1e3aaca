#include "engine/dumps.h"

#include <string>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "engine/loops.h"
#include "engine/op_state.h"

namespace fennick {
namespace {

constexpr std::string_view kDashes = "---- -----------------------------------------------";
constexpr std::string_view kHeader = "Addr  0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F";
constexpr std::size_t kLineText = 66;
constexpr std::size_t kCharColumn = 49;

void Out(bool toTrace, const std::string& line) {
    if (toTrace)
        TraceLine(line);
    else
        LogLine(line, LogStyle::Courier);
}

const char kHex[] = "0123456789ABCDEF";

}  // namespace

void HexDump(std::span<const std::uint8_t> block, bool toTrace) {
    Out(toTrace, std::string(kDashes));
    Out(toTrace, std::string(kHeader));
    Out(toTrace, std::string(kDashes));
    std::uint16_t sum = 0;
    for (std::size_t off = 0; off < block.size(); off += 16) {
        std::string text(kLineText, ' ');
        for (std::size_t i = 0; i < 16 && off + i < block.size(); ++i) {
            const std::uint8_t b = block[off + i];
            sum = static_cast<std::uint16_t>(sum + b);
            text[3 * i + 1] = kHex[b >> 4];
            text[3 * i + 2] = kHex[b & 15];
            text[kCharColumn + i] = (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '.';
        }
        Out(toTrace, FormatTemp("%04X%s", static_cast<unsigned>(off), text));
    }
    Out(toTrace, FormatTemp("sum:%04X", sum));
}

void HexDumpTitled(std::string_view title, std::span<const std::uint8_t> block, bool toTrace) {
    Out(toTrace, std::string(title));
    HexDump(block, toTrace);
}

void WordDump(std::span<const std::uint16_t> words, bool toTrace) {
    Out(toTrace, std::string(79, '-'));
    for (std::size_t off = 0; off < words.size(); off += 16) {
        std::string line;
        for (std::size_t i = off; i < off + 16 && i < words.size(); ++i) line += FormatTemp("%04X ", words[i]);
        Out(toTrace, line);
    }
}

void DumpVfyErr(std::uint32_t windowSize, int count) {
    TraceLine("----------");
    if (windowSize == 0) return;
    const std::span<const std::uint8_t> cmp(CmpBuf);
    const bool words = CurDev.DataWidth > 8;
    for (int i = 0; i < count; ++i) {
        const int cur = OpState.Cur + i * OpState.BuffInc;
        const std::uint32_t chipPos = (OpState.CurAddr - ChipStart + static_cast<std::uint32_t>(i)) % windowSize;
        const std::uint32_t bufAddr = static_cast<std::uint32_t>(BufPage) * kBufPageSize + static_cast<std::uint32_t>(cur);
        if (words) {
            const std::size_t at = 2 * static_cast<std::size_t>(chipPos);
            const unsigned rd = at + 1 < cmp.size() ? cmp[at] | (cmp[at + 1] << 8) : 0;
            const unsigned bv = cur >= 0 && cur < static_cast<int>(kBufWindowSize / 2) ? Buffer16[cur] : 0;
            DbgPrintf("0x%X 0x%04X 0x%04X", bufAddr, bv, rd);
        } else {
            const unsigned rd = chipPos < cmp.size() ? cmp[chipPos] : 0;
            const unsigned bv = cur >= 0 && cur < static_cast<int>(kBufWindowSize) ? Buffer8[cur] : 0;
            DbgPrintf("0x%X 0x%02X 0x%02X", bufAddr, bv, rd);
        }
    }
}

}  // namespace fennick
