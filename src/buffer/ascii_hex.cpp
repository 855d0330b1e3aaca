// Our ASCII hex: "$" address ",", then 16 bytes of two digits each followed
// by one separator. The file is framed by STX and ETX lines and closed by a
// "$S" sum line; those lines carry no data.
#include "buffer/hex_records.h"
#include "buffer/hex_text.h"

namespace fennick {
namespace {
constexpr std::size_t kBytesPerLine = 16;
constexpr std::size_t kMaxAddrDigits = 8;
}  // namespace

LineResult ParseAscHexLine(std::string_view line, HexReadState& st) {
    LineResult r;
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos || comma < 2 || comma - 1 > kMaxAddrDigits) return r;
    std::uint32_t address = 0;
    if (!ParseHexNumber(line.data() + 1, static_cast<int>(comma - 1), address)) return r;
    // The separator after the last byte may be the line end.
    if (line.size() < comma + 1 + 3 * (kBytesPerLine - 1) + 2) return r;
    std::uint8_t bytes[kBytesPerLine];
    for (std::size_t j = 0; j < kBytesPerLine; ++j) {
        unsigned unused = 0;
        if (!DecodeHexPairs(line.data() + comma + 1 + 3 * j, 1, bytes + j, unused)) return r;
    }
    r.decides = HexFormat::AsciiHex;
    r.status = StoreRecord(st, address, bytes, false);
    return r;
}

std::size_t FormatAscHexLine(char* out, std::uint32_t address, std::span<const std::uint8_t> bytes) {
    char* p = out;
    *p++ = '$';
    int digits = 6;  // at least six, as many as the address needs
    while (digits < 8 && (address >> (4 * digits)) != 0) ++digits;
    for (int d = digits - 1; d >= 0; --d) *p++ = "0123456789ABCDEF"[(address >> (4 * d)) & 15];
    *p++ = ',';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) *p++ = ' ';
        p = PutHex2(p, bytes[i]);
    }
    p = PutText(p, "\r\n");
    return static_cast<std::size_t>(p - out);
}

}  // namespace fennick
