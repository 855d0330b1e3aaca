#include "core/data_file.h"

#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/program_state.h"
#include "core/sv_record.h"
#include "platform/file_io.h"

namespace fennick {

std::string DatFileName = "fq.dat";
std::uint32_t DatItemOffset = 0;
std::uint32_t DatItemLen = 0;

namespace {

// Directory: two head bytes, then (offset, length) of item n at 2 + 8n.
constexpr std::uint64_t kDirStart = 2;
constexpr std::uint64_t kDirEntry = 8;

struct Reader {
    std::FILE* file = nullptr;
    std::uint64_t fileSize = 0;
    int window = -1;
    std::uint8_t buf[kDatWindowSize + 1] = {};
    std::string error;
    DatStatus status = DatStatus::Ok;

    void Close() {
        if (file) std::fclose(file);
        file = nullptr;
        fileSize = 0;
        window = -1;
    }

    // Reads count bytes at offset into p; bytes the file lacks read as 0.
    void ReadAt(std::uint64_t offset, std::uint8_t* p, std::size_t count) {
        std::memset(p, 0, count);
        if (!file || offset >= fileSize) return;
        if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return;
        std::size_t got = std::fread(p, 1, count, file);
        (void)got;
    }
};

Reader reader;

}  // namespace

std::string DatFilePath() { return JoinPath(LibraryPath, DatFileName); }

const std::string& DatFileError() { return reader.error; }
DatStatus LastDatStatus() { return reader.status; }

void CloseDatFile() {
    reader.Close();
    DatItemOffset = DatItemLen = 0;
}

int OpenDatItem(int n) {
    CloseDatFile();
    reader.error.clear();
    reader.status = DatStatus::NoItem;
    const std::string path = DatFilePath();
    reader.file = std::fopen(path.c_str(), "rbe");
    if (!reader.file) {
        reader.error = fmt::sprintf("Can not open %s!", path);
        reader.status = DatStatus::NoFile;
        return 0;
    }
    if (fseeko(reader.file, 0, SEEK_END) == 0) reader.fileSize = static_cast<std::uint64_t>(ftello(reader.file));
    if (n < 0) {
        reader.error = fmt::sprintf("%s: no item %d", path, n);
        return 0;
    }
    const std::uint64_t entry = kDirStart + kDirEntry * static_cast<std::uint64_t>(n);
    if (entry + kDirEntry > reader.fileSize) {
        reader.error = fmt::sprintf("%s: item %d is not in the file", path, n);
        return 0;
    }
    std::uint8_t e[kDirEntry];
    reader.ReadAt(entry, e, sizeof e);
    const auto offset = LoadLe<std::uint32_t>(e);
    const auto length = LoadLe<std::uint32_t>(e + 4);
    if (length != 0 && std::uint64_t{offset} + length > reader.fileSize) {
        // A truncated file or a garbage directory: refuse the item rather than
        // hand out bytes of whatever follows.
        reader.error = fmt::sprintf("%s: item %d lies outside the file (damaged or truncated)", path, n);
        reader.status = DatStatus::Damaged;
        TraceLine(reader.error);
        return 0;
    }
    DatItemOffset = offset;
    DatItemLen = length;
    if (length == 0)
        reader.error = fmt::sprintf("%s: item %d is empty", path, n);
    else
        reader.status = DatStatus::Ok;
    return static_cast<int>(std::min<std::uint32_t>(length, 0x7FFFFFFF));
}

int GetDatByte(std::uint32_t i) {
    if (i >= DatItemLen) return 0;
    const int w = static_cast<int>(i / kDatWindowSize);
    if (w != reader.window) {
        reader.window = w;
        const std::uint32_t start = static_cast<std::uint32_t>(w) * kDatWindowSize;
        const std::size_t count = std::min<std::uint32_t>(DatItemLen - start, kDatWindowSize);
        std::memset(reader.buf, 0, sizeof reader.buf);
        reader.ReadAt(std::uint64_t{DatItemOffset} + start, reader.buf, count);
    }
    return reader.buf[i - static_cast<std::uint32_t>(w) * kDatWindowSize];
}

int GetDatWord(std::uint32_t i) {
    const std::uint64_t b = 2ull * i;
    if (b + 1 > 0xFFFFFFFFull) return 0;
    return GetDatByte(static_cast<std::uint32_t>(b)) | (GetDatByte(static_cast<std::uint32_t>(b + 1)) << 8);
}

std::uint32_t GetDatToken(std::uint32_t position, std::string& text) {
    auto printable = [](int c) { return c > ' ' && c < 0x7F; };
    while (position < DatItemLen && !printable(GetDatByte(position))) ++position;
    if (position >= DatItemLen) return position;
    text.clear();
    while (position < DatItemLen) {
        const int c = GetDatByte(position++);
        if (!printable(c)) return position;
        text.push_back(static_cast<char>(c));
    }
    return DatItemLen;
}

std::vector<std::uint8_t> ReadDatItem(int n) {
    const int len = OpenDatItem(n);
    std::vector<std::uint8_t> data;
    if (len <= 0) return data;
    if (static_cast<std::uint32_t>(len) > kDatWholeItemMax) {
        reader.error = fmt::sprintf("%s: item %d is too large (%d bytes)", DatFilePath(), n, len);
        reader.status = DatStatus::Damaged;
        return data;
    }
    data.resize(static_cast<std::size_t>(len));
    reader.ReadAt(DatItemOffset, data.data(), data.size());
    return data;
}

std::vector<std::uint8_t> PackDataFile(const std::map<int, std::vector<std::uint8_t>>& items) {
    int top = -1;
    for (const auto& [n, bytes] : items) {
        if (n < 0) return {};
        top = std::max(top, n);
    }
    const std::uint64_t dirEnd = kDirStart + kDirEntry * static_cast<std::uint64_t>(top + 1);
    std::uint64_t total = dirEnd;
    for (const auto& [n, bytes] : items) total += bytes.size();
    if (total > 0xFFFFFFFFull) return {};
    std::vector<std::uint8_t> out(static_cast<std::size_t>(dirEnd));
    out[0] = 'F';
    out[1] = 'N';
    for (const auto& [n, bytes] : items) {
        std::uint8_t* e = out.data() + kDirStart + kDirEntry * static_cast<std::uint64_t>(n);
        StoreLe(e, static_cast<std::uint32_t>(out.size()));
        StoreLe(e + 4, static_cast<std::uint32_t>(bytes.size()));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

}  // namespace fennick
