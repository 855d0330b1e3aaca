#include "buffer/jedec.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "buffer/algo_file_traits.h"
#include "buffer/device_buffer.h"
#include "buffer/file_messages.h"
#include "buffer/file_out.h"
#include "buffer/hex_text.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "platform/file_io.h"

namespace fennick {

std::string VectorBuf;

namespace {

constexpr std::uint64_t kMaxJedFileSize = 64ull << 20;
constexpr char kStx = '\x02';
constexpr char kEtx = '\x03';
// The fuse map is not paged: it must fit the buffer window.
constexpr std::uint64_t kFuseMapLimit = std::uint64_t{kBufWindowSize} * 8;

bool IsSpace(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimFront(std::string_view f) {
    while (!f.empty() && IsSpace(f.front())) f.remove_prefix(1);
    return f;
}

// Calls fn(field) for every field that a '*' closes, up to the end mark; the
// field starts after the '*' before it, with its leading blanks and line ends
// removed. The text before the first '*' is the design header, no field.
// With withTail the text after the last '*' is passed on too.
template <typename Fn>
void ForEachField(std::string_view text, Fn fn, bool withTail = false) {
    if (std::size_t etx = text.find(kEtx); etx != std::string_view::npos) text = text.substr(0, etx);
    std::size_t pos = text.find('*');
    if (pos == std::string_view::npos) return;
    ++pos;
    for (;;) {
        std::size_t star = text.find('*', pos);
        if (star == std::string_view::npos) break;
        if (!fn(TrimFront(text.substr(pos, star - pos)))) return;
        pos = star + 1;
    }
    if (withTail) fn(TrimFront(text.substr(pos)));
}

// The text after the last field, before the end mark; leading blanks and line
// ends removed.
std::string_view Tail(std::string_view text) {
    if (std::size_t etx = text.find(kEtx); etx != std::string_view::npos) text = text.substr(0, etx);
    std::size_t star = text.rfind('*');
    return TrimFront(star == std::string_view::npos ? text : text.substr(star + 1));
}

// An L field: a decimal fuse number, then one '0' or '1' per fuse.
bool ReadLField(std::string_view f, std::uint32_t n, std::vector<std::uint8_t>& fuses) {
    std::size_t i = 1;
    std::uint64_t fuse = 0;
    bool any = false;
    while (i < f.size() && IsDigit(f[i])) {
        fuse = std::min<std::uint64_t>(fuse * 10 + static_cast<unsigned>(f[i] - '0'), 1ull << 40);
        any = true;
        ++i;
    }
    if (!any || (i < f.size() && !IsSpace(f[i]))) return false;
    for (; i < f.size(); ++i) {
        if (f[i] != '0' && f[i] != '1') continue;
        if (fuse < n) {
            auto m = static_cast<std::uint8_t>(1u << (fuse & 7));
            auto& b = fuses[static_cast<std::size_t>(fuse >> 3)];
            b = f[i] == '1' ? (b | m) : (b & ~m);
        }
        ++fuse;
    }
    return true;
}

// The digits of an E or U field up to the first character that is neither a
// digit nor a blank; false when there is such a character.
bool ReadFieldDigits(std::string_view f, std::string& digits) {
    digits.clear();
    for (std::size_t i = 1; i < f.size(); ++i) {
        if (f[i] == '0' || f[i] == '1')
            digits.push_back(f[i]);
        else if (!IsSpace(f[i]))
            return false;
    }
    return true;
}

// A C field: 'C' and four hex digits, ended by '*', by its line end, or by
// '*' after one more character.
bool ReadCField(std::string_view f, std::uint32_t& value) {
    std::uint32_t v = 0;
    if (f.size() < 5 || f[0] != 'C' || !ParseHexNumber(f.data() + 1, 4, v)) return false;
    std::string_view rest = f.substr(5);
    bool ok = !rest.empty() && (rest[0] == '\r' || rest[0] == '\n');
    while (!rest.empty() && IsSpace(rest.back())) rest.remove_suffix(1);
    ok = ok || rest.size() <= 1;
    if (ok) value = v;
    return ok;
}

// A file without its end mark whose last field has no closing '*' was cut
// short; a checksum ended by its line end is complete.
bool CutShort(std::string_view text) {
    if (text.find(kEtx) != std::string_view::npos) return false;
    std::string_view tail = Tail(text);
    std::uint32_t unused = 0;
    return !tail.empty() && !ReadCField(tail, unused);
}

std::optional<std::vector<std::uint8_t>> ReadJedText(const std::string& path, bool quiet) {
    if (auto size = FileSize(path); size && *size > kMaxJedFileSize) {
        if (!quiet) LogPrintfRed("%s", std::string(kTxtFileTooLarge));
        return std::nullopt;
    }
    auto data = ReadWholeFile(path, kMaxJedFileSize);
    if (!data && !quiet) LogFileMsg(kMsgUnableToOpenFile);
    return data;
}

void ReadBytes(ImageSource& source, std::uint32_t address, std::span<std::uint8_t> out) {
    constexpr std::size_t kPiece = 65536;
    for (std::size_t done = 0; done < out.size(); done += kPiece)
        source.Read(address + static_cast<std::uint32_t>(done), out.subspan(done, std::min(kPiece, out.size() - done)));
}

int VectorCount(std::string_view text, int pins) {
    if (pins <= 0) return 0;
    int n = 0;
    for (std::size_t at = 0; at < text.size(); at += static_cast<std::size_t>(pins)) {
        auto c = static_cast<unsigned char>(text[at]);
        if (c == 0 || c == 0xFF) break;
        ++n;
    }
    return n;
}

}  // namespace

std::string ReadJedVectors(std::string_view text, int pinCount) {
    std::string vectors;
    std::string wrongLength;
    // A vector begins a field or a line.
    auto vector = [&](std::string_view f) {
        if (f.empty() || f[0] != 'V') return true;
        std::size_t i = 1;
        bool digit = false;
        while (i < f.size() && f[i] != ' ') digit |= IsDigit(f[i++]);
        if (!digit) return true;
        while (i < f.size() && f[i] == ' ') ++i;
        std::size_t j = i;
        while (j < f.size() && !IsSpace(f[j])) ++j;
        std::size_t need = pinCount > 0 ? static_cast<std::size_t>(pinCount) : j - i;
        if (vectors.size() + need >= kVectorBufSize) return false;
        // Vectors are stored back to back, one symbol a pin: one of another
        // length would shift every later vector onto the wrong pins.
        if (pinCount > 0 && j - i != need) {
            wrongLength = std::string(f.substr(0, j));
            return false;
        }
        vectors.append(f.substr(i, j - i));
        return true;
    };
    ForEachField(
        text,
        [&](std::string_view f) {
            for (;;) {
                const std::size_t nl = f.find('\n');
                if (!vector(f.substr(0, nl))) return false;
                if (nl == std::string_view::npos) return true;
                f = TrimFront(f.substr(nl + 1));
            }
        },
        true);
    if (!wrongLength.empty()) {
        LogPrintfRed("-The test vector \"%s\" does not have one symbol for each of the %d pins: no test vectors were loaded.",
                     wrongLength, pinCount);
        return {};
    }
    return vectors;
}

int LoadJedImage(const std::string& path, const FileDevice& dev, ImageTarget& target, std::uint32_t& fileChecksum,
                 std::uint32_t& blowCount) {
    fileChecksum = 0;
    blowCount = 0;
    auto data = ReadJedText(path, false);
    if (!data) return kFailure;
    const std::string_view text(reinterpret_cast<const char*>(data->data()), data->size());

    const std::uint32_t n = std::min(dev.size, kJedMaxFuses);
    bool defaultSet = false, haveL = false, afterQf = false, haveC = false;
    std::uint8_t fill = 0;
    ForEachField(text, [&](std::string_view f) {
        if (!defaultSet && f.size() >= 2 && f[0] == 'F' && (f[1] == '0' || f[1] == '1')) {
            fill = f[1] == '1' ? 0xFF : 0x00;
            defaultSet = true;
        }
        return true;
    });
    std::vector<std::uint8_t> fuses(n / 8 + 1, fill);

    const std::vector<JedecField> fields = JedecFields(dev);
    struct Pending {
        std::uint32_t first;
        std::string digits;
    };
    std::vector<Pending> extras;
    std::vector<bool> fieldHasDigit(fields.size(), false);
    std::string digits;
    ForEachField(text, [&](std::string_view f) {
        if (f.empty()) return true;
        if (f[0] == 'L') {
            haveL |= ReadLField(f, n, fuses);
        } else if (f[0] == 'Q' && f.size() >= 2 && f[1] == 'F') {
            afterQf = true;
        } else if (f[0] == 'C' && !haveC) {
            haveC = ReadCField(f, fileChecksum);
        } else if (afterQf) {
            for (std::size_t k = 0; k < fields.size(); ++k) {
                if (f[0] != fields[k].letter) continue;
                // A stray character ends the field: the fuses before it are
                // set, but the field does not count as read.
                const bool whole = ReadFieldDigits(f, digits);
                // Digits past the field's length have no fuse to go to.
                if (digits.size() > fields[k].count) digits.resize(fields[k].count);
                if (whole && !digits.empty()) fieldHasDigit[k] = true;
                extras.push_back({fields[k].readFirst, digits});
            }
        }
        return true;
    });
    if (!haveC) haveC = ReadCField(Tail(text), fileChecksum);
    if (!haveL) {
        LogFileMsg(kMsgFileTypeInvalid);
        return kFailure;
    }
    if (CutShort(text)) {
        LogPrintfRed("%s", std::string(kTxtFileTruncated));
        return kFailure;
    }

    StagedImage image;
    image.PutBytes(0, fuses);
    for (const Pending& p : extras) {
        for (std::size_t k = 0; k < p.digits.size(); ++k) {
            std::uint64_t fuse = std::uint64_t{p.first} + k;
            if (fuse < kFuseMapLimit) image.PutBit(static_cast<std::uint32_t>(fuse), p.digits[k] == '1');
        }
    }
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (fieldHasDigit[k] || fields[k].fillIfMissing == 0) continue;
        for (std::uint32_t i = 0; i < fields[k].fillIfMissing; ++i) {
            std::uint64_t fuse = std::uint64_t{fields[k].readFirst} + i;
            if (fuse < kFuseMapLimit) image.PutBit(static_cast<std::uint32_t>(fuse), true);
        }
    }
    std::string vectors = ReadJedVectors(text, dev.pinCount);
    if (!target.Apply(image)) return kFailure;
    VectorBuf = std::move(vectors);
    if (dev.fuseMap) blowCount = CountBlownFusesIn(target, dev.size);
    return kSuccess;
}

int LoadJedVectorsFrom(const std::string& path, int pinCount) {
    auto data = ReadJedText(path, true);
    if (!data) return kFailure;
    VectorBuf = ReadJedVectors(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()), pinCount);
    return kSuccess;
}

std::uint32_t CountBlownFusesIn(ImageTarget& image, std::uint32_t size) {
    std::uint32_t count = 0;
    for (std::uint32_t byte = 0; byte * 8u < size; ++byte) {
        unsigned v = image.ReadByte(byte);
        std::uint32_t bits = std::min<std::uint32_t>(8, size - byte * 8);
        if (bits < 8) v &= (1u << bits) - 1;
        count += static_cast<std::uint32_t>(__builtin_popcount(v));
    }
    return count;
}

std::uint32_t FuseChecksum(ImageSource& source, std::uint32_t bits) {
    std::vector<std::uint8_t> bytes(bits / 8 + 1);
    ReadBytes(source, 0, bytes);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) sum += bytes[i];
    sum += bytes.back() & ((1u << (bits % 8)) - 1);
    return sum;
}

int SaveJedImage(const std::string& path, const FileDevice& dev, ImageSource& source, std::string_view vectorText) {
    const std::uint32_t size = dev.size;
    const auto rowLen = static_cast<std::uint32_t>(dev.fuseRowLen > 0 ? dev.fuseRowLen : kJedDefaultRowLen);
    const int pins = dev.pinCount;
    const int vectors = VectorCount(vectorText, pins);

    TextFileOut out;
    if (!out.Open(path)) {
        LogFileMsg(kMsgUnableToOpenFile);
        return kFailure;
    }
    out.Write(fmt::sprintf("%c\nJEDEC file generated by %s*\n", kStx, AppTitle));
    out.Write(fmt::sprintf("DM %s*\nDD %s*\n", dev.mfgName, dev.devName));
    out.Write(fmt::sprintf("QP%d*\nQF%lu*\nQV%d*\nG0*F0*\n", pins, size, vectors));

    std::vector<std::uint8_t> fuses(size / 8 + 1);
    ReadBytes(source, 0, fuses);
    std::string line;
    auto bit = [&](std::uint32_t fuse) { return (fuses[fuse >> 3] >> (fuse & 7)) & 1; };
    for (std::uint32_t row = 0; row < size; row += rowLen) {
        std::uint32_t count = std::min(rowLen, size - row);
        line = fmt::sprintf("L%05lu ", row);
        for (std::uint32_t k = 0; k < count; ++k) line.push_back(bit(row + k) ? '1' : '0');
        line += "*\n";
        out.Write(line);
    }
    for (const JedecField& f : JedecFields(dev)) {
        std::vector<std::uint8_t> area(f.count / 8 + 2);
        ReadBytes(source, f.writeFirst / 8, area);
        line.assign(1, f.letter);
        for (std::uint32_t k = 0; k < f.count; ++k) {
            std::uint32_t at = (f.writeFirst % 8) + k;
            line.push_back(((area[at >> 3] >> (at & 7)) & 1) ? '1' : '0');
        }
        line += "*\n";
        out.Write(line);
    }
    for (int v = 0; v < vectors; ++v) {
        std::string_view chars = vectorText.substr(static_cast<std::size_t>(v) * static_cast<std::size_t>(pins),
                                                   static_cast<std::size_t>(pins));
        out.Write(fmt::sprintf("V%05u ", v + 1));
        out.Write(chars);
        out.Write("*\n");
    }
    // Always the fuse map's own checksum, not the value on display.
    const std::uint32_t sum = FuseChecksum(source, size + ExtraFuses(dev));
    out.Write(fmt::sprintf("C%04X*\n%c0000", sum & 0xFFFF, kEtx));
    if (!out.Finish()) {
        LogPrintfRed("%s %s", std::string(kTxtFileWriteError), out.ErrorText());
        return kFailure;
    }
    return kSuccess;
}

}  // namespace fennick
