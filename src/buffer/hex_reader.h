// Reading a hex data file: every line is taken by the record parser its first
// character chooses, and what the records hold is gathered into a staged
// image. The device buffer is touched only once the whole file was read and
// accepted (see data_files.h).
#pragma once

#include <cstdint>
#include <string>

#include "buffer/hex_records.h"
#include "buffer/staged_image.h"

namespace fennick {

struct HexReadOptions {
    std::uint32_t fileOffset = 0;
    std::uint32_t bufStart = 0;
    // Auto-detection: give up after more than 100 bad lines and trace the
    // bad lines and the totals.
    bool detect = false;
};

enum class HexReadStatus { Ok, CannotOpen, TooLarge, ReadError, GaveUp };

// Lines that were not taken as they stand, for one summary line each.
struct LineTally {
    int count = 0;
    int firstLine = 0;  // 1-based
    void Add(int line) {
        if (count++ == 0) firstLine = line;
    }
};

struct HexReadResult {
    HexReadStatus status = HexReadStatus::Ok;
    StagedImage image;
    std::uint64_t loaded = 0;
    std::uint64_t highest = 0;
    HexFormat format = HexFormat::None;
    int lines = 0;
    LineTally badLines, badSums, outOfRange;
    std::string error;  // the cause of a read error
};

inline constexpr int kHexGiveUpBadLines = 100;
inline constexpr std::size_t kHexMaxLine = 499;
// Larger than any hex text of a full buffer.
inline constexpr std::uint64_t kHexMaxFileSize = 1ull << 30;

HexReadResult ReadHexFile(const std::string& path, const HexReadOptions& options);

// "File Type: ..." text of a detected format ("" for none).
const char* HexFormatText(HexFormat format);

// Logs the lines that were not taken as they stand (red, one line a kind).
void LogHexLineTallies(const HexReadResult& result);

}  // namespace fennick
