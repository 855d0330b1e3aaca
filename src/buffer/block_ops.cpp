#include "buffer/block_ops.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "buffer/device_buffer.h"
#include "core/log.h"
#include "core/program_state.h"

namespace fennick {

namespace {

bool InBuffer(std::uint64_t address) {
    if (address < kBufAddressLimit) return true;
    LogPrintfRed("Buffer address %Xh is beyond the 2 GB buffer.", static_cast<unsigned long long>(address));
    return false;
}

std::uint64_t BufSize() { return std::uint64_t{static_cast<std::uint32_t>(BufPageCnt)} * kBufPageSize; }

// Bytes of one page at most, through the window.
bool ReadPiece(std::uint32_t address, std::uint8_t* out, std::uint32_t count) {
    if (SetBufPage(address) != 1) return false;
    std::memcpy(out, Buffer8 + (address & 0xFFFF), count);
    return true;
}

bool WritePiece(std::uint32_t address, const std::uint8_t* in, std::uint32_t count) {
    if (SetBufPage(address) != 1) return false;
    std::memcpy(Buffer8 + (address & 0xFFFF), in, count);
    return true;
}

std::uint32_t PageRest(std::uint32_t address) { return kBufPageSize - (address & 0xFFFF); }
std::uint32_t PageUsed(std::uint32_t lastAddress) { return (lastAddress & 0xFFFF) + 1; }

}  // namespace

int CopyBufBlock(std::uint32_t start, std::uint32_t end, std::uint32_t dest) {
    if (end < start) return -1;
    const std::uint64_t count = std::uint64_t{end} - start + 1;
    if (!InBuffer(end) || !InBuffer(std::uint64_t{dest} + count - 1)) return -1;
    std::vector<std::uint8_t> piece(kBufPageSize);
    // Pieces never cross a page of either range. A destination above the
    // source is copied from the top down, so that no byte is overwritten
    // before it has been read.
    if (dest <= start) {
        std::uint64_t done = 0;
        while (done < count) {
            auto s = static_cast<std::uint32_t>(start + done), d = static_cast<std::uint32_t>(dest + done);
            auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>({count - done, PageRest(s), PageRest(d)}));
            if (!ReadPiece(s, piece.data(), n) || !WritePiece(d, piece.data(), n)) return -1;
            done += n;
        }
    } else {
        std::uint64_t left = count;
        while (left > 0) {
            auto sLast = static_cast<std::uint32_t>(start + left - 1),
                 dLast = static_cast<std::uint32_t>(dest + left - 1);
            auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>({left, PageUsed(sLast), PageUsed(dLast)}));
            if (!ReadPiece(sLast - n + 1, piece.data(), n) || !WritePiece(dLast - n + 1, piece.data(), n)) return -1;
            left -= n;
        }
    }
    if (SetBufPage(0) != 1) return -1;
    // The same line as a binary load reports, the count grouped by thousands.
    std::string grouped = std::to_string(count);
    for (auto i = static_cast<std::ptrdiff_t>(grouped.size()) - 3; i > 0; i -= 3)
        grouped.insert(static_cast<std::size_t>(i), 1, ',');
    LogPrintf("-%s (0x%X) Bytes loaded.", grouped, static_cast<unsigned long long>(count));
    return 1;
}

int SwapBufUnits(int unitBytes) {
    if (unitBytes != 1 && unitBytes != 2 && unitBytes != 4 && unitBytes != 8) return -1;
    for (int page = 0; page < BufPageCnt; ++page) {
        if (SetBufPage(static_cast<std::uint32_t>(page) << 16) != 1) return -1;
        std::uint8_t* p = Buffer8;
        if (unitBytes == 1) {
            for (std::uint32_t i = 0; i < kBufPageSize; ++i) p[i] = static_cast<std::uint8_t>(p[i] << 4 | p[i] >> 4);
            continue;
        }
        const int half = unitBytes / 2;
        for (std::uint32_t i = 0; i < kBufPageSize; i += static_cast<std::uint32_t>(unitBytes))
            std::swap_ranges(p + i, p + i + half, p + i + half);
    }
    return SetBufPage(0);
}

namespace {

struct DumpShape {
    int cells, bytes;
    const char* hexHead;
    const char* charHead;
    const char* rule;
};
constexpr DumpShape kDumpShapes[] = {
    {8, 1, "%8X ", "%X",
     "-------- -------- -------- -------- -------- -------- -------- -------- -------- --------\r\n"},
    {16, 1, "%2X ", "%X", "-------- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- ----------------\r\n"},
    {8, 2, "%4X ", "%2X", "-------- ---- ---- ---- ---- ---- ---- ---- ---- ----------------\r\n"},
    {4, 4, "%8X ", "%4X", "-------- -------- -------- -------- -------- ----------------\r\n"},
};

// Past the buffer's end the dump shows blank bytes; it does not add pages.
std::uint8_t DumpByte(std::uint64_t address) {
    if (address >= BufSize()) return DefaultBufValue;
    return GetBufByte(static_cast<std::uint32_t>(address));
}

char Printable(std::uint8_t b) { return b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.'; }

std::string CellHex(int mode, std::uint32_t value) {
    switch (mode) {
        case 0: {
            std::string s;
            for (int bit = 7; bit >= 0; --bit) s += (value >> bit & 1) ? '1' : '0';
            return s + ' ';
        }
        case 1:
            return fmt::sprintf("%02X ", value);
        case 2:
            return fmt::sprintf("%04X ", value);
        default:
            return fmt::sprintf("%08X ", value);
    }
}

}  // namespace

std::string BufDumpText(int mode, std::uint32_t start, std::uint32_t end, const std::string& title) {
    std::string all;
    WriteBufDump(mode, start, end, title, [&all](std::string_view piece) {
        all += piece;
        return true;
    });
    return all;
}

bool WriteBufDump(int mode, std::uint32_t start, std::uint32_t end, const std::string& title,
                  const std::function<bool(std::string_view)>& sink) {
    constexpr std::size_t kPiece = 1 << 16;
    mode = std::clamp(mode, 0, 3);
    const DumpShape& shape = kDumpShapes[mode];
    std::string out = fmt::sprintf("Made by %s.\r\n", title);
    out += fmt::sprintf("Address %Xh to %Xh.\r\n\r\n", start, end);
    std::string hexHead, charHead;
    for (int i = 0; i < shape.cells; ++i) {
        hexHead += fmt::sprintf(shape.hexHead, i);
        charHead += fmt::sprintf(shape.charHead, i);
    }
    out += fmt::sprintf("%s  %s%s\r\n", "Address", hexHead, charHead);
    out += shape.rule;
    const std::size_t fullHex = hexHead.size();
    int lines = 0;
    for (std::uint64_t a = start; a <= end; a += static_cast<std::uint64_t>(shape.cells)) {
        std::string hex, chars;
        for (int i = 0; i < shape.cells && a + static_cast<std::uint64_t>(i) <= end; ++i) {
            const std::uint64_t first = (a + static_cast<std::uint64_t>(i)) * static_cast<std::uint64_t>(shape.bytes);
            std::uint32_t value = 0;
            std::string cellChars;
            for (int b = 0; b < shape.bytes; ++b) {
                const std::uint8_t byte = DumpByte(first + static_cast<std::uint64_t>(b));
                value |= std::uint32_t{byte} << (8 * b);
                cellChars.insert(cellChars.begin(), Printable(byte));
            }
            hex += CellHex(mode, value);
            chars += cellChars;
        }
        hex.resize(std::max(hex.size(), fullHex), ' ');
        out += fmt::sprintf("%08X %s%s\r\n", static_cast<unsigned long long>(a), hex, chars);
        if (++lines % 16 == 0) out += "\r\n";
        if (out.size() >= kPiece) {
            if (!sink(out)) return false;
            out.clear();
        }
    }
    return sink(out);
}

}  // namespace fennick
