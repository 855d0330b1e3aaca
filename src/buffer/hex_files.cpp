#include "buffer/hex_files.h"

#include <algorithm>
#include <array>

#include "buffer/algo_file_traits.h"
#include "buffer/file_messages.h"
#include "buffer/file_out.h"
#include "buffer/hex_reader.h"
#include "buffer/hex_records.h"
#include "core/progress.h"
#include "core/log.h"
#include "core/result.h"
#include "core/services.h"

namespace fennick {

std::uint64_t HexHighestAddr = 0;

namespace {

constexpr std::uint32_t kBytesPerRecord = 32;
constexpr std::uint32_t kAscBytesPerLine = 16;
constexpr std::uint32_t kPage = 65536;
constexpr std::uint32_t kTekTop = 0xFFFF;

enum HexKind { kIntel = 1, kMotorola = 2, kTektronix = 3 };

// Reads the source one 64 KB page at a time.
class PageReader {
public:
    explicit PageReader(ImageSource& source) : source_(source) {}
    // The bytes from address up to the page end or last, whichever is first.
    std::span<const std::uint8_t> At(std::uint32_t address, std::uint32_t last) {
        if (!valid_ || address < first_ || address >= first_ + size_) {
            first_ = address;
            std::uint64_t pageEnd = (std::uint64_t{address} / kPage + 1) * kPage;
            size_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(pageEnd, std::uint64_t{last} + 1) - address);
            source_.Read(address, std::span(page_.data(), size_));
            valid_ = true;
        }
        return std::span<const std::uint8_t>(page_.data() + (address - first_), first_ + size_ - address);
    }

private:
    ImageSource& source_;
    std::array<std::uint8_t, kPage> page_{};
    std::uint32_t first_ = 0, size_ = 0;
    bool valid_ = false;
};

class SaveProgress {
public:
    explicit SaveProgress(std::uint64_t total) : step_(total / 98 + 1) {}
    void At(std::uint64_t done) {
        int p = static_cast<int>(done / step_);
        if (p != last_) ShowProgress(last_ = p);
    }

private:
    std::uint64_t step_;
    int last_ = -1;
};

int FinishSave(TextFileOut& out, std::uint64_t count) {
    if (!out.Finish()) {
        LogPrintfRed("%s %s", std::string(kTxtFileWriteError), out.ErrorText());
        return kFailure;
    }
    LogPrintf(" %lXh(%lu) byte saved.", count, count);
    return kSuccess;
}

// An area that the file holds whole at the maker's address is copied to the
// device's place, unless the file fills that place itself (as every file
// saved here does).
void TakeMakersPlaces(StagedImage& image, const FileDevice& dev) {
    for (const HexLoadPlace& p : HexLoadPlaces(dev)) {
        std::vector<std::uint8_t> bytes;
        bool ownHeld = false;
        for (std::uint32_t i = 0; i < p.length; ++i) {
            ownHeld = ownHeld || image.ByteAt(p.bufFirst + i).has_value();
            if (const auto b = image.ByteAt(p.fileFirst + i)) bytes.push_back(*b);
        }
        if (!ownHeld && bytes.size() == p.length) image.PutBytes(p.bufFirst, bytes);
    }
}

}  // namespace

int LoadHexImage(const std::string& path, std::uint32_t fileOffset, std::uint32_t bufStart, bool detect,
                 ImageTarget& target, const FileDevice& dev) {
    HexReadOptions options;
    options.fileOffset = fileOffset;
    options.bufStart = bufStart;
    options.detect = detect;
    HexReadResult r = ReadHexFile(path, options);
    switch (r.status) {
        case HexReadStatus::CannotOpen:
            LogFileMsg(kMsgUnableToOpenFile);
            return kFailure;
        case HexReadStatus::ReadError:
            LogPrintfRed("%s %s", std::string(kTxtFileReadError), r.error);
            return kFailure;
        case HexReadStatus::TooLarge:
            if (!detect) LogPrintfRed("%s", std::string(kTxtFileTooLarge));
            return kFailure;
        case HexReadStatus::GaveUp:
            return kFailure;
        case HexReadStatus::Ok:
            break;
    }
    if (r.loaded == 0) {
        if (detect) return kFailure;
        LogPrintfRed("%s", std::string(kTxtNoDataLoaded));
        LogHexLineTallies(r);
        return kFailure;
    }
    if (fileOffset == bufStart) TakeMakersPlaces(r.image, dev);
    if (!target.Apply(r.image)) return kFailure;
    HexHighestAddr = std::max(HexHighestAddr, r.highest);
    if (detect && r.format != HexFormat::None) LogLine(HexFormatText(r.format));
    LogPrintf("%lu (%lXh) byte(s) loaded.", r.loaded, r.loaded);
    LogHexLineTallies(r);
    return kSuccess;
}

int SaveHexImage(const std::string& path, ImageSource& source, std::uint32_t start, std::uint32_t end, int kind,
                 const FileDevice& dev) {
    if (kind < kIntel || kind > kTektronix) return kFailure;
    const std::uint64_t last64 = std::uint64_t{end} + ExtraSaveLength(dev);
    if (start > last64 || last64 > 0xFFFFFFFFu) {
        LogPrintfRed("%s", std::string(kTxtRangeInvalid));
        return kFailure;
    }
    const auto last = static_cast<std::uint32_t>(last64);
    if (kind == kTektronix && last > kTekTop) {
        LogPrintfRed("%s", std::string(kTxtTekRangeTooHigh));
        return kFailure;
    }
    // The extra areas are Intel-hex records: the other formats carry the
    // saved range alone.
    const AlgoFileTraits* traits = kind == kIntel ? FindFileTraits(dev.algo) : nullptr;
    if (traits && traits->hexHookName && !traits->hexHook) {
        // Without its extra areas the file would not hold the whole device.
        LogPrintfRed("-%s", NotAvailableText(traits->hexHookName));
        return kFailure;
    }
    TextFileOut out;
    if (!out.Open(path)) {
        LogFileMsg(kMsgUnableToOpenFile);
        return kFailure;
    }
    PageReader pages(source);
    SaveProgress progress(std::uint64_t{last} - start + 1);
    char line[kMaxRecordText];
    // Below 1 MB the block records are segment records, above it linear
    // ones. Many readers add the segment base to the linear one, so the
    // segment goes back to 0 before the first linear record.
    bool segmentSet = false;
    auto block = [&](std::uint32_t a) {
        if (a > 0xFFFFF && segmentSet) out.Write(kIntelSegmentReset);
        segmentSet = a > 0xFFFF && a <= 0xFFFFF;
        out.Write(line, FormatIntelBlock(line, a));
    };
    if (kind == kIntel && start > 0xFFFF && start % kPage != 0) block(start);
    std::uint64_t done = 0;
    std::uint64_t addr = start;
    while (addr <= last && !out.Failed()) {
        progress.At(done);
        const auto a = static_cast<std::uint32_t>(addr);
        // An Intel record never crosses a 64 KB boundary: its block record
        // comes first.
        if (kind == kIntel && a % kPage == 0) block(a);
        std::span<const std::uint8_t> avail = pages.At(a, last);
        std::size_t n = std::min<std::size_t>(kBytesPerRecord, avail.size());
        std::span<const std::uint8_t> bytes = avail.first(n);
        // S-record addresses are 32 bits wide: those records run on across
        // the boundary.
        std::uint8_t joined[kBytesPerRecord];
        if (kind != kIntel && n < kBytesPerRecord && std::uint64_t{a} + n <= last) {
            std::copy(bytes.begin(), bytes.end(), joined);
            std::span<const std::uint8_t> rest = pages.At(a + static_cast<std::uint32_t>(n), last);
            const std::size_t more = std::min(kBytesPerRecord - n, rest.size());
            std::copy_n(rest.begin(), more, joined + n);
            n += more;
            bytes = std::span<const std::uint8_t>(joined, n);
        }
        std::size_t len = kind == kIntel      ? FormatIntelData(line, a, bytes)
                          : kind == kMotorola ? FormatSRecord3(line, a, bytes)
                                              : FormatTekRecord(line, a, bytes);
        out.Write(line, len);
        addr += n;
        done += n;
    }
    if (!out.Failed()) {
        if (traits && traits->hexHook) {
            // The extra areas give their own block records.
            if (segmentSet) out.Write(kIntelSegmentReset);
            if (!traits->hexHook(out, dev)) {
                LogPrintfRed("%s", std::string(kTxtFileWriteError));
                return kFailure;
            }
        }
    }
    if (kind == kIntel) out.Write(kIntelEndRecord);
    return FinishSave(out, done);
}

int SaveAscHexImage(const std::string& path, ImageSource& source, std::uint32_t start, std::uint32_t end) {
    if (start > end) {
        LogPrintfRed("%s", std::string(kTxtRangeInvalid));
        return kFailure;
    }
    TextFileOut out;
    if (!out.Open(path)) {
        LogFileMsg(kMsgUnableToOpenFile);
        return kFailure;
    }
    // The last line is always full and may run past the end.
    const std::uint64_t lines = (std::uint64_t{end} - start) / kAscBytesPerLine + 1;
    const std::uint64_t total = lines * kAscBytesPerLine;
    SaveProgress progress(std::uint64_t{end} - start + 1);
    std::uint32_t sum = 0;
    char line[kMaxRecordText];
    std::uint8_t bytes[kAscBytesPerLine];
    out.Write("\x02\r\n");
    std::uint64_t done = 0;
    for (std::uint64_t i = 0; i < lines && !out.Failed(); ++i) {
        progress.At(done);
        const auto a = static_cast<std::uint32_t>(start + done);
        source.Read(a, bytes);
        for (std::uint8_t b : bytes) sum += b;
        out.Write(line, FormatAscHexLine(line, a, bytes));
        done += kAscBytesPerLine;
    }
    out.Write("\x03\r\n");
    out.Write(fmt::sprintf("$S%04X,\r\n", sum));
    return FinishSave(out, total);
}

}  // namespace fennick
