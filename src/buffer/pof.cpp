#include "buffer/pof.h"

#include <algorithm>
#include <vector>

#include "buffer/file_messages.h"
#include "buffer/file_out.h"
#include "buffer/hex_records.h"
#include "core/log.h"
#include "core/result.h"
#include "platform/file_io.h"

namespace fennick {
namespace {

constexpr std::uint64_t kMaxPofFileSize = 256ull << 20;
constexpr std::size_t kHeadSize = 12;
constexpr std::size_t kPacketHead = 6;
constexpr std::size_t kMaxTextLogged = 1000;
// Bytes 0 .. 0xFFFE are blank before the packets fill them.
constexpr std::uint32_t kBlankBytes = 0xFFFF;
constexpr std::uint16_t kFlagPacked = 1;
constexpr std::uint16_t kFlagWords = 1;
constexpr std::uint32_t kNameAlgo = 296;  // names written as "... as <part>"

enum PofTag : std::uint16_t {
    kTagCreator = 1,
    kTagDevice = 2,
    kTagComment = 3,
    kTagBlock = 7,
    kTagCrc = 8,
    kTagFuses = 17,
};

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> data) : d_(data) {}
    bool Has(std::uint64_t at, std::uint64_t n) const { return at <= d_.size() && n <= d_.size() - at; }
    std::uint16_t U16(std::size_t at) const { return static_cast<std::uint16_t>(d_[at] | (d_[at + 1] << 8)); }
    std::uint32_t U32(std::size_t at) const { return U16(at) | (std::uint32_t{U16(at + 2)} << 16); }
    std::uint8_t U8(std::size_t at) const { return d_[at]; }
    std::size_t size() const { return d_.size(); }

private:
    std::span<const std::uint8_t> d_;
};

enum class PacketResult { Ok, Truncated, OutOfRange };

// Tag 7: a rectangular block of cells, rows a .. a + c - 1, columns
// b .. b + d - 1, cell g = j + d * i; each the masked value of a byte or word.
PacketResult ReadBlock(const Reader& r, std::size_t at, std::uint32_t len, StagedImage& image) {
    if (len < 12) return PacketResult::Truncated;
    const std::uint32_t a = r.U16(at), b = r.U16(at + 2), c = r.U16(at + 4), d = r.U16(at + 6);
    const std::uint16_t mask = r.U16(at + 8), flags = r.U16(at + 10);
    const bool words = flags & kFlagWords;
    const std::uint64_t cells = std::uint64_t{c} * d;
    if (cells * (words ? 2 : 1) > len - 12) return PacketResult::Truncated;
    std::size_t v = at + 12;
    for (std::uint32_t i = a; i < a + c; ++i) {
        for (std::uint32_t j = b; j < b + d; ++j) {
            const std::uint64_t g = j + std::uint64_t{d} * i;
            const std::uint64_t byteAddr = words ? 2 * g : g;
            if (byteAddr + (words ? 1 : 0) > kHexAddrLimit) return PacketResult::OutOfRange;
            if (words) {
                const std::uint16_t value = mask & r.U16(v);
                const std::uint8_t le[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
                image.PutBytes(static_cast<std::uint32_t>(byteAddr), le);
                v += 2;
            } else {
                image.PutByte(static_cast<std::uint32_t>(byteAddr), static_cast<std::uint8_t>(mask & r.U8(v)));
                v += 1;
            }
        }
    }
    return PacketResult::Ok;
}

// Tag 17: fuse data from fuse start, packed eight to a byte or one
// character per fuse ('1' is an intact fuse, stored as 0).
PacketResult ReadFuses(const Reader& r, std::size_t at, std::uint32_t len, StagedImage& image) {
    if (len < 12) return PacketResult::Truncated;
    const std::uint32_t start = r.U32(at), count = r.U32(at + 6);
    const bool packed = r.U16(at + 10) & kFlagPacked;
    const std::uint64_t need = packed ? (std::uint64_t{count} + 7) / 8 : count;
    if (need > len - 12) return PacketResult::Truncated;
    if ((std::uint64_t{start} + count) / 8 > kHexAddrLimit) return PacketResult::OutOfRange;
    std::size_t v = at + 12;
    if (packed) {
        for (std::uint64_t i = start; i < std::uint64_t{start} + count; i += 8)
            image.PutByte(static_cast<std::uint32_t>(i / 8), r.U8(v++));
    } else {
        for (std::uint64_t i = start; i < std::uint64_t{start} + count; ++i)
            image.PutBit(static_cast<std::uint32_t>(i), r.U8(v++) != '1');
    }
    return PacketResult::Ok;
}

void LogPofText(const Reader& r, std::size_t at, std::uint32_t len) {
    std::string text;
    for (std::size_t i = 0; i < std::min<std::size_t>(len, kMaxTextLogged); ++i) {
        char c = static_cast<char>(r.U8(at + i));
        if (c == 0) break;
        text.push_back(c);
    }
    LogPrintf("%s", text);
}

void PutU16(std::vector<std::uint8_t>& v, std::uint16_t x) {
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void PutU32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    PutU16(v, static_cast<std::uint16_t>(x));
    PutU16(v, static_cast<std::uint16_t>(x >> 16));
}

}  // namespace

int LoadPofImage(const std::string& path, ImageTarget& target) {
    if (auto size = FileSize(path); size && *size > kMaxPofFileSize) {
        LogPrintfRed("%s", std::string(kTxtFileTooLarge));
        return kFailure;
    }
    auto data = ReadWholeFile(path, kMaxPofFileSize);
    if (!data) {
        LogFileMsg(kMsgUnableToOpenFile);
        return kFailure;
    }
    const Reader r(*data);
    if (r.size() < 3 || (*data)[0] != 'P' || (*data)[1] != 'O' || (*data)[2] != 'F') {
        LogPrintf("Invalid HEADER!");
        return kFailure;
    }
    if (r.size() < kHeadSize) {
        LogPrintfRed("%s", std::string(kTxtFileTruncated));
        return kFailure;
    }
    DbgPrintf("-Header-");
    DbgPrintf("Byte order : %04X", r.U16(4));
    DbgPrintf("Version number : %04X", r.U16(6));
    DbgPrintf("Packet count : %08X", r.U32(8));

    StagedImage image;
    image.PutBytes(0, std::vector<std::uint8_t>(kBlankBytes, 0xFF));
    std::size_t at = kHeadSize;
    bool ended = false;
    while (!ended) {
        if (!r.Has(at, kPacketHead)) break;
        const std::uint16_t tag = r.U16(at);
        const std::uint32_t len = r.U32(at + 2);
        at += kPacketHead;
        if (!r.Has(at, len)) break;
        PacketResult pr = PacketResult::Ok;
        switch (tag) {
            case kTagCreator:
            case kTagDevice:
            case kTagComment:
                LogPofText(r, at, len);
                break;
            case kTagBlock:
                pr = ReadBlock(r, at, len, image);
                break;
            case kTagFuses:
                pr = ReadFuses(r, at, len, image);
                break;
            case kTagCrc:
                if (len < 2) {
                    pr = PacketResult::Truncated;
                    break;
                }
                DbgPrintf("Pof2Jed() CRCvalue:%04X", r.U16(at));
                ended = true;
                break;
            default:
                break;
        }
        if (pr == PacketResult::Truncated) break;
        if (pr == PacketResult::OutOfRange) {
            LogPrintfRed("%s", std::string(kTxtPofAddressRange));
            return kFailure;
        }
        at += len;
    }
    // A POF file ends with its CRC packet; without it the file was cut short.
    if (!ended) {
        LogPrintfRed("%s", std::string(kTxtFileTruncated));
        return kFailure;
    }
    if (!target.Apply(image)) return kFailure;
    return kSuccess;
}

int SavePofImage(const std::string& path, const FileDevice& dev, ImageSource& source) {
    std::string name = dev.devName;
    if (dev.algo == kNameAlgo) {
        if (std::size_t p = name.find("as "); p != std::string::npos) name = name.substr(p + 3);
    }
    const std::uint64_t bits = dev.fuseMap ? std::uint64_t{dev.size} : std::uint64_t{dev.size} * 8;
    if (bits > 0xFFFFFFFFu) {
        LogPrintfRed("%s", std::string(kTxtFileTooLarge));
        return kFailure;
    }
    const std::uint64_t bytes = (bits + 7) / 8;
    TextFileOut out;
    if (!out.Open(path)) {
        LogFileMsg(kMsgUnableToOpenFile);
        return kFailure;
    }
    std::vector<std::uint8_t> head = {'P', 'O', 'F', 0};
    PutU16(head, 0);
    PutU16(head, 1);
    PutU32(head, 3);
    PutU16(head, kTagDevice);
    PutU32(head, static_cast<std::uint32_t>(name.size() + 1));
    head.insert(head.end(), name.begin(), name.end());
    head.push_back(0);
    PutU16(head, kTagFuses);
    PutU32(head, static_cast<std::uint32_t>(12 + bytes));
    PutU32(head, 0);
    PutU16(head, 0);
    PutU32(head, static_cast<std::uint32_t>(bits));
    PutU16(head, kFlagPacked);
    out.Write(reinterpret_cast<const char*>(head.data()), head.size());
    std::vector<std::uint8_t> chunk(65536);
    for (std::uint64_t done = 0; done < bytes && !out.Failed(); done += chunk.size()) {
        auto n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), bytes - done));
        source.Read(static_cast<std::uint32_t>(done), std::span(chunk.data(), n));
        out.Write(reinterpret_cast<const char*>(chunk.data()), n);
    }
    std::vector<std::uint8_t> crc;
    PutU16(crc, kTagCrc);
    PutU32(crc, 2);
    PutU16(crc, 0);
    out.Write(reinterpret_cast<const char*>(crc.data()), crc.size());
    if (!out.Finish()) {
        LogPrintfRed("%s %s", std::string(kTxtFileWriteError), out.ErrorText());
        return kFailure;
    }
    return kSuccess;
}

}  // namespace fennick
