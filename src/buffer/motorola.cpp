// Motorola S-records: "S" type, count (address, data and checksum bytes),
// address of 2, 3 or 4 bytes for S1, S2, S3, data, one's-complement checksum.
#include "buffer/hex_records.h"
#include "buffer/hex_text.h"

namespace fennick {

LineResult ParseMotoLine(std::string_view line, HexReadState& st) {
    LineResult r;
    if (line.size() < 2) return r;
    int addrBytes = 0;
    switch (line[1]) {
        case '1':
            addrBytes = 2;
            break;
        case '2':
            addrBytes = 3;
            break;
        case '3':
            addrBytes = 4;
            break;
        // Header, record count and start address records carry no data.
        case '0':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            r.status = LineStatus::Skipped;
            return r;
        default:
            return r;
    }
    std::uint32_t count = 0;
    if (line.size() < 4 || !ParseHexNumber(line.data() + 2, 2, count)) return r;
    if (count < static_cast<std::uint32_t>(addrBytes) + 1 || line.size() < 4 + 2 * count) return r;
    std::uint8_t bytes[1 + 255];
    unsigned sum = 0;
    if (!DecodeHexPairs(line.data() + 2, 1 + count, bytes, sum)) return r;
    const unsigned stored = bytes[count];
    sum -= stored;
    r.badSum = ((~sum) & 0xFF) != stored;
    std::uint32_t address = 0;
    for (int i = 0; i < addrBytes; ++i) address = (address << 8) | bytes[1 + i];
    r.decides = addrBytes == 2 ? HexFormat::S19 : addrBytes == 3 ? HexFormat::S28 : HexFormat::S37;
    const std::span<const std::uint8_t> data(bytes + 1 + addrBytes, count - addrBytes - 1);
    r.status = StoreRecord(st, address, data, true);
    return r;
}

std::size_t FormatSRecord3(char* out, std::uint32_t address, std::span<const std::uint8_t> bytes) {
    const unsigned count = static_cast<unsigned>(bytes.size()) + 5;
    unsigned sum = count + (address >> 24) + ((address >> 16) & 0xFF) + ((address >> 8) & 0xFF) + (address & 0xFF);
    char* p = PutText(out, "S3");
    p = PutHex2(p, count);
    p = PutHex8(p, address);
    for (std::uint8_t b : bytes) {
        p = PutHex2(p, b);
        sum += b;
    }
    p = PutHex2(p, ~sum & 0xFF);
    p = PutText(p, "\r\n");
    return static_cast<std::size_t>(p - out);
}

}  // namespace fennick
