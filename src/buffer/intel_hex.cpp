// Intel hex: ":" count, 16-bit address, type, data, checksum. Types 02 and 04
// give the 64 KB block of the following data records.
#include <cstring>

#include "buffer/hex_records.h"
#include "buffer/hex_text.h"

namespace fennick {
namespace {

constexpr std::size_t kHeadDigits = 9;  // ':' count(2) address(4) type(2)

}  // namespace

LineStatus StoreRecord(HexReadState& st, std::uint32_t recordAddress, std::span<const std::uint8_t> bytes,
                       bool raisesHighest) {
    const std::uint32_t target = st.Target(recordAddress);
    if (target > kHexAddrLimit) return recordAddress < st.fileOffset ? LineStatus::BelowOffset : LineStatus::OutOfRange;
    if (bytes.empty()) return LineStatus::Stored;
    st.image->PutBytes(target, bytes);
    st.loaded += bytes.size();
    if (raisesHighest) {
        std::uint64_t top = std::uint64_t{target} + bytes.size();
        if (top > st.highest) st.highest = top;
    }
    return LineStatus::Stored;
}

LineResult ParseIntelLine(std::string_view line, HexReadState& st) {
    LineResult r;
    if (line.size() < kHeadDigits) return r;
    // Only types 0x and 20 are records of ours; others are passed over.
    const char t0 = line[7], t1 = line[8];
    if (!(t0 == '0' || (t0 == '2' && t1 == '0'))) {
        r.status = LineStatus::Skipped;
        return r;
    }
    std::uint32_t count = 0;
    if (!ParseHexNumber(line.data() + 1, 2, count)) return r;
    const std::size_t sumAt = kHeadDigits + 2 * count;
    if (line.size() < sumAt) return r;
    std::uint8_t bytes[4 + 255];
    unsigned sum = 0;
    if (!DecodeHexPairs(line.data() + 1, 4 + count, bytes, sum)) return r;
    // The record is taken without its checksum; a missing one counts as wrong.
    std::uint32_t stored = 0;
    r.badSum =
        line.size() < sumAt + 2 || !ParseHexNumber(line.data() + sumAt, 2, stored) || ((sum + stored) & 0xFF) != 0;
    r.decides = HexFormat::Intel;
    const std::uint32_t address = (std::uint32_t{bytes[1]} << 8) | bytes[2];
    const std::span<const std::uint8_t> data(bytes + 4, count);
    switch (t1) {
        case '0':  // data (type 20 is read as data too)
            if (count == 0) {
                r.status = LineStatus::Stored;
                return r;
            }
            r.status = StoreRecord(st, address + st.base, data, true);
            return r;
        case '2':  // extended segment address: paragraph number
        case '4':  // extended linear address: upper 16 bits
            if (count < 2) {
                r.decides = HexFormat::None;
                return r;
            }
            {
                std::uint32_t word = (std::uint32_t{data[0]} << 8) | data[1];
                st.base = t1 == '2' ? word * 16 + address : word << 16;
            }
            r.status = LineStatus::Stored;
            return r;
        default:
            r.status = LineStatus::Skipped;
            return r;
    }
}

std::size_t FormatIntelData(char* out, std::uint32_t address, std::span<const std::uint8_t> bytes) {
    char* p = out;
    *p++ = ':';
    unsigned sum = static_cast<unsigned>(bytes.size()) + ((address >> 8) & 0xFF) + (address & 0xFF);
    p = PutHex2(p, static_cast<unsigned>(bytes.size()));
    p = PutHex4(p, address & 0xFFFF);
    p = PutText(p, "00");
    for (std::uint8_t b : bytes) {
        p = PutHex2(p, b);
        sum += b;
    }
    p = PutHex2(p, (0x100 - (sum & 0xFF)) & 0xFF);
    p = PutText(p, "\r\n");
    return static_cast<std::size_t>(p - out);
}

std::size_t FormatIntelBlock(char* out, std::uint32_t address) {
    std::uint8_t rec[2];
    char type;
    if (address > 0xFFFFF) {
        std::uint32_t w = address >> 16;
        rec[0] = static_cast<std::uint8_t>(w >> 8);
        rec[1] = static_cast<std::uint8_t>(w);
        type = '4';
    } else if (address > 0xFFFF) {
        std::uint32_t w = (address >> 16) * 4096;
        rec[0] = static_cast<std::uint8_t>(w >> 8);
        rec[1] = static_cast<std::uint8_t>(w);
        type = '2';
    } else {
        return 0;
    }
    unsigned sum = 2 + (type - '0') + rec[0] + rec[1];
    char* p = PutText(out, ":0200000");
    *p++ = type;
    p = PutHex2(p, rec[0]);
    p = PutHex2(p, rec[1]);
    p = PutHex2(p, (0x100 - (sum & 0xFF)) & 0xFF);
    p = PutText(p, "\r\n");
    return static_cast<std::size_t>(p - out);
}

std::string AddHexLineSum(std::string_view line, int kind) {
    unsigned sum = 0;
    auto pairs = [&](std::size_t from) {
        for (std::size_t i = from; i + 1 < line.size(); i += 2) {
            int hi = HexDigit(line[i]), lo = HexDigit(line[i + 1]);
            sum += static_cast<unsigned>(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo));
        }
    };
    switch (kind) {
        case 1:
            pairs(1);
            sum = 0x100 - (sum & 0xFF);
            break;
        case 2:
            pairs(2);
            sum = ~sum;
            break;
        case 3:
            for (std::size_t i = 9; i < line.size(); ++i) {
                int d = HexDigit(line[i]);
                sum += static_cast<unsigned>(d < 0 ? 0 : d);
            }
            break;
        default:
            break;
    }
    std::string out(line);
    char tail[4];
    PutHex2(tail, sum & 0xFF);
    tail[2] = '\r';
    tail[3] = '\n';
    out.append(tail, 4);
    return out;
}

}  // namespace fennick
