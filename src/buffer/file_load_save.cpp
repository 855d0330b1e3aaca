#include <algorithm>
#include <cstring>

#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "buffer/gal_fuse_map.h"
#include "buffer/hex_files.h"
#include "buffer/jedec.h"
#include "buffer/pof.h"
#include "core/program_state.h"
#include "core/sv_fields.h"

namespace fennick {
namespace {

constexpr int kPins20 = 20;

bool SelectPage(std::uint32_t address) {
    return static_cast<int>(address >> 16) == BufPage || SetBufPage(address) == 1;
}

}  // namespace

void BufferImage::Read(std::uint32_t address, std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const std::uint64_t a = std::uint64_t{address} + done;
        const std::size_t n = std::min<std::size_t>(out.size() - done, kBufPageSize - (a & 0xFFFF));
        if ((a >> 16) >= static_cast<std::uint64_t>(BufPageCnt)) {
            std::memset(out.data() + done, DefaultBufValue, n);
        } else if (SelectPage(static_cast<std::uint32_t>(a))) {
            std::memcpy(out.data() + done, Buffer8 + (a & 0xFFFF), n);
        } else {
            std::memset(out.data() + done, DefaultBufValue, n);
        }
        done += n;
    }
}

std::uint8_t BufferImage::ReadByte(std::uint32_t address) {
    std::uint8_t b = 0;
    Read(address, std::span(&b, 1));
    return b;
}

bool BufferImage::Apply(const StagedImage& image) {
    // The pages that the image reaches are added first, so that a swap file
    // that cannot grow fails the load before anything has changed.
    std::uint64_t top = 0;
    for (const StagedImage::Run& r : image.Runs())
        if (r.length) top = std::max(top, std::uint64_t{r.address} + r.length - 1);
    if (!image.Empty() && (top >> 16) >= static_cast<std::uint64_t>(BufPageCnt) &&
        (top > 0xFFFFFFFFu || SetBufPage(static_cast<std::uint32_t>(top)) != 1))
        return false;
    if (svBufClearBeforeLoad.Get() != 0 &&
        FillBuf(0, static_cast<std::uint32_t>(BufPageCnt) * kBufPageSize - 1, DefaultBufValue) != 1)
        return false;
    bool ok = true;
    image.ForEachPiece(
        [&ok](std::uint32_t address, std::span<const std::uint8_t> value, std::span<const std::uint8_t> mask) {
            if (!ok || !(ok = SelectPage(address))) return;
            std::uint8_t* p = Buffer8 + (address & 0xFFFF);
            if (mask.empty()) {
                std::memcpy(p, value.data(), value.size());
            } else {
                for (std::size_t i = 0; i < value.size(); ++i)
                    p[i] = static_cast<std::uint8_t>((p[i] & ~mask[i]) | value[i]);
            }
        });
    // Write the window back so that whole-image work sees the new data.
    return SetBufPage(0) == 1 && ok;
}

int LoadHexFile(const std::string& fileName, std::uint32_t fileOffset, std::uint32_t bufStart,
                const FileDevice& dev) {
    BufferImage buffer;
    return LoadHexImage(fileName, fileOffset, bufStart, false, buffer, dev);
}

int LoadHexFileAuto(const std::string& fileName, std::uint32_t fileOffset, std::uint32_t bufStart,
                    const FileDevice& dev) {
    BufferImage buffer;
    return LoadHexImage(fileName, fileOffset, bufStart, true, buffer, dev);
}

int SaveBufHex(const std::string& fileName, std::uint32_t start, std::uint32_t end, int kind, const FileDevice& dev) {
    BufferImage buffer;
    return SaveHexImage(fileName, buffer, start, end, kind, dev);
}

int SaveBufAscHex(const std::string& fileName, std::uint32_t start, std::uint32_t end) {
    BufferImage buffer;
    return SaveAscHexImage(fileName, buffer, start, end);
}

int LoadJedFile(const std::string& fileName, const FileDevice& dev, std::uint32_t& fileChecksum,
                std::uint32_t& blowCount) {
    BufferImage buffer;
    return LoadJedImage(fileName, dev, buffer, fileChecksum, blowCount);
}

int LoadJedVectors(const std::string& fileName, int pinCount) { return LoadJedVectorsFrom(fileName, pinCount); }

std::uint32_t CountBlownFuses(std::uint32_t size) {
    BufferImage buffer;
    return CountBlownFusesIn(buffer, size);
}

int SaveJedFile(const std::string& fileName, const FileDevice& dev, std::string_view vectorText) {
    BufferImage buffer;
    return SaveJedImage(fileName, dev, buffer, vectorText);
}

int Pof2Jed(const std::string& fileName) {
    BufferImage buffer;
    return LoadPofImage(fileName, buffer);
}

int SavePofFile(const std::string& fileName, const FileDevice& dev) {
    BufferImage buffer;
    return SavePofImage(fileName, dev, buffer);
}

void GalFuseMapConvert(int direction, const FileDevice& dev) {
    // The fuse map lies in page 0; a window that cannot move there is left alone.
    if (SetBufPage(0) != 1) return;
    ConvertGalFuses(std::span(Buffer8, kBufWindowSize), direction, dev.subAlgo1, dev.pinCount == kPins20, dev.size);
}

}  // namespace fennick
