// Tektronix hex: "/" 16-bit address, count, header sum (the six digits of
// address and count added as nibbles), data, data sum (the data digits added
// as nibbles). A record without data has no data sum.
#include "buffer/hex_records.h"
#include "buffer/hex_text.h"

namespace fennick {
namespace {

unsigned NibbleSum(const char* p, std::size_t n) {
    unsigned s = 0;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<unsigned>(HexDigit(p[i]));
    return s;
}

}  // namespace

LineResult ParseTekLine(std::string_view line, HexReadState& st) {
    LineResult r;
    std::uint32_t address = 0, count = 0, headSum = 0;
    if (line.size() < 9 || !ParseHexNumber(line.data() + 1, 4, address) || !ParseHexNumber(line.data() + 5, 2, count))
        return r;
    const std::size_t sumAt = 9 + 2 * count;
    if (line.size() < sumAt) return r;
    std::uint8_t bytes[256];
    unsigned byteSum = 0;
    if (!DecodeHexPairs(line.data() + 9, count, bytes, byteSum)) return r;
    // The record is taken without its sums; a missing one counts as wrong.
    bool sumOk = ParseHexNumber(line.data() + 7, 2, headSum) && (NibbleSum(line.data() + 1, 6) & 0xFF) == headSum;
    if (count) {
        std::uint32_t dataSum = 0;
        sumOk = sumOk && line.size() >= sumAt + 2 && ParseHexNumber(line.data() + sumAt, 2, dataSum) &&
                (NibbleSum(line.data() + 9, 2 * count) & 0xFF) == dataSum;
    }
    r.badSum = !sumOk;
    r.decides = HexFormat::Tektronix;
    r.status = StoreRecord(st, address, std::span<const std::uint8_t>(bytes, count), true);
    return r;
}

std::size_t FormatTekRecord(char* out, std::uint32_t address, std::span<const std::uint8_t> bytes) {
    char* p = out;
    *p++ = '/';
    p = PutHex4(p, address & 0xFFFF);
    p = PutHex2(p, static_cast<unsigned>(bytes.size()));
    p = PutHex2(p, NibbleSum(out + 1, 6) & 0xFF);
    unsigned dataSum = 0;
    for (std::uint8_t b : bytes) {
        p = PutHex2(p, b);
        dataSum += (b >> 4) + (b & 15u);
    }
    p = PutHex2(p, dataSum & 0xFF);
    p = PutText(p, "\r\n");
    return static_cast<std::size_t>(p - out);
}

}  // namespace fennick
