#include "buffer/hex_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "buffer/hex_text.h"
#include "core/progress.h"
#include "core/log.h"

namespace fennick {
namespace {

constexpr std::size_t kBlockSize = 1 << 18;
constexpr int kTraceBadLines = 20;

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool IsBlank(char c) { return c == '\r' || c == ' ' || c == '\t'; }

// The framing lines of an ASCII hex file: STX, ETX and the "$S" sum line.
bool IsAscHexFrame(std::string_view line) {
    return line == "\x02" || line == "\x03" || (line.size() >= 2 && line[0] == '$' && line[1] == 'S');
}

class LineReader {
public:
    LineReader(const HexReadOptions& options, HexReadResult& result) : options_(options), result_(result) {
        state_.fileOffset = options.fileOffset;
        state_.bufStart = options.bufStart;
        state_.image = &result.image;
    }

    // False once reading should stop (gave up).
    bool Line(std::string_view line, bool tooLong) {
        const int lineNo = ++result_.lines;
        while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
        if (line.empty() && !tooLong) return true;
        LineResult r;
        if (tooLong) {
            r.status = LineStatus::Bad;
        } else if (IsAscHexFrame(line)) {
            r.status = LineStatus::Skipped;
        } else if (line.size() >= 2 && IsHexDigit(line[1])) {
            switch (line[0]) {
                case ':':
                    r = ParseIntelLine(line, state_);
                    break;
                case 'S':
                    r = ParseMotoLine(line, state_);
                    break;
                case '/':
                    r = ParseTekLine(line, state_);
                    break;
                case '$':
                    r = ParseAscHexLine(line, state_);
                    break;
                default:
                    break;
            }
        }
        if (r.badSum) result_.badSums.Add(lineNo);
        if (r.status == LineStatus::Bad) result_.badLines.Add(lineNo);
        if (r.status == LineStatus::OutOfRange) result_.outOfRange.Add(lineNo);
        if ((r.status == LineStatus::Stored || r.status == LineStatus::Skipped) && result_.format == HexFormat::None)
            result_.format = r.decides;
        if (!options_.detect) return true;
        if (r.status == LineStatus::Bad || r.status == LineStatus::OutOfRange || r.status == LineStatus::BelowOffset) {
            if (result_.badLines.count < kTraceBadLines) DbgPrintf("HexErr Line: %d", lineNo);
        }
        if (result_.badLines.count > kHexGiveUpBadLines) {
            DbgPrintf("HexErrCnt: %d", result_.badLines.count);
            result_.status = HexReadStatus::GaveUp;
            return false;
        }
        return true;
    }

    void Finish() {
        result_.loaded = state_.loaded;
        result_.highest = state_.highest;
    }

private:
    const HexReadOptions& options_;
    HexReadResult& result_;
    HexReadState state_;
};

class Progress {
public:
    explicit Progress(std::uint64_t total) : step_(total / 90 + 1) {}
    void At(std::uint64_t done) {
        int p = static_cast<int>(done / step_);
        if (p != last_) ShowProgress(last_ = p);
    }

private:
    std::uint64_t step_;
    int last_ = -1;
};

}  // namespace

HexReadResult ReadHexFile(const std::string& path, const HexReadOptions& options) {
    HexReadResult result;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) {
        result.status = HexReadStatus::CannotOpen;
        return result;
    }
    if (static_cast<std::uint64_t>(st.st_size) > kHexMaxFileSize) {
        result.status = HexReadStatus::TooLarge;
        return result;
    }
    LineReader lines(options, result);
    Progress progress(static_cast<std::uint64_t>(st.st_size));
    std::vector<char> block(kBlockSize);
    std::string carry;  // a line that runs on into the next block
    bool carryLong = false;
    std::uint64_t consumed = 0;
    bool going = true;
    while (going) {
        ssize_t n = ::read(fd.get(), block.data(), block.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            result.status = HexReadStatus::ReadError;
            result.error = path + ": " + std::strerror(errno);
            return result;
        }
        if (n == 0) break;
        const char* p = block.data();
        const char* end = p + n;
        while (p < end && going) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            const char* stop = nl ? nl : end;
            auto len = static_cast<std::size_t>(stop - p);
            if (carry.empty() && !carryLong && nl) {
                going = lines.Line(std::string_view(p, len), len > kHexMaxLine);
            } else {
                std::size_t room = kHexMaxLine + 1 - std::min(carry.size(), kHexMaxLine + 1);
                carry.append(p, std::min(len, room));
                if (carry.size() > kHexMaxLine) carryLong = true;
                if (nl) {
                    going = lines.Line(carry, carryLong);
                    carry.clear();
                    carryLong = false;
                }
            }
            p = nl ? nl + 1 : end;
        }
        consumed += static_cast<std::uint64_t>(n);
        progress.At(consumed);
    }
    if (going && (!carry.empty() || carryLong)) lines.Line(carry, carryLong);
    lines.Finish();
    if (options.detect) DbgPrintf("Load Hex Line: %d , HexErrCnt: %d", result.lines, result.badLines.count);
    return result;
}

const char* HexFormatText(HexFormat format) {
    switch (format) {
        case HexFormat::Intel:
            return "File Type: Intel Hex";
        case HexFormat::S19:
            return "File Type: Motorola S19";
        case HexFormat::S28:
            return "File Type: Motorola S28";
        case HexFormat::S37:
            return "File Type: Motorola S37";
        case HexFormat::Tektronix:
            return "File Type: Tektronix Hex";
        case HexFormat::AsciiHex:
            return "File Type: ASCII Hex";
        case HexFormat::None:
            break;
    }
    return "";
}

void LogHexLineTallies(const HexReadResult& r) {
    if (r.badSums.count)
        LogPrintfRed("%d record(s) with a wrong checksum were loaded as read, the first in line %d.", r.badSums.count,
                     r.badSums.firstLine);
    if (r.badLines.count)
        LogPrintfRed("%d line(s) are no valid hex records and were skipped, the first is line %d.", r.badLines.count,
                     r.badLines.firstLine);
    if (r.outOfRange.count)
        LogPrintfRed("%d record(s) lie outside the buffer and were skipped, the first in line %d.", r.outOfRange.count,
                     r.outOfRange.firstLine);
}

}  // namespace fennick
