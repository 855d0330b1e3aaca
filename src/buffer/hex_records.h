// One line of a hex data file at a time: the record parsers of the four
// formats (Intel hex, Motorola S-records, Tektronix hex and our ASCII hex)
// and the record formatters of the writers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "buffer/staged_image.h"

namespace fennick {

// Highest buffer address a record may start at.
inline constexpr std::uint32_t kHexAddrLimit = 0xFFF0000;

enum class HexFormat { None, Intel, S19, S28, S37, Tektronix, AsciiHex };

// The reader's state across the lines of one file.
struct HexReadState {
    std::uint32_t fileOffset = 0;  // subtracted from every record address
    std::uint32_t bufStart = 0;    // added to every record address
    std::uint32_t base = 0;        // Intel extended address
    std::uint64_t loaded = 0;      // bytes stored
    std::uint64_t highest = 0;     // one past the highest address stored by a record
    StagedImage* image = nullptr;

    std::uint32_t Target(std::uint32_t recordAddress) const {
        return recordAddress - fileOffset + bufStart;  // modulo 2^32
    }
};

enum class LineStatus {
    Stored,       // a record that was taken (data or an address record)
    Skipped,      // a record or mark without effect
    Bad,          // not a well-formed record
    OutOfRange,   // a data record whose address lies outside the buffer
    BelowOffset,  // a data record before the file offset: left out on purpose
};

struct LineResult {
    LineStatus status = LineStatus::Bad;
    bool badSum = false;                  // the record's checksum does not match
    HexFormat decides = HexFormat::None;  // the format this line shows the file to be
};

// Each parser gets the line without its line end; the first character has
// chosen the parser.
LineResult ParseIntelLine(std::string_view line, HexReadState& st);
LineResult ParseMotoLine(std::string_view line, HexReadState& st);
LineResult ParseTekLine(std::string_view line, HexReadState& st);
LineResult ParseAscHexLine(std::string_view line, HexReadState& st);

// Stores the bytes of a record at its target when that lies in the buffer.
LineStatus StoreRecord(HexReadState& st, std::uint32_t recordAddress, std::span<const std::uint8_t> bytes,
                       bool raisesHighest);

// Record formatters: each writes one complete line (with CR LF) into out,
// which must hold kMaxRecordText characters, and returns its length.
inline constexpr std::size_t kMaxRecordText = 600;
std::size_t FormatIntelData(char* out, std::uint32_t address, std::span<const std::uint8_t> bytes);
// The extended address record of address's 64 KB block; 0 (nothing) below 64 KB.
std::size_t FormatIntelBlock(char* out, std::uint32_t address);
std::size_t FormatSRecord3(char* out, std::uint32_t address, std::span<const std::uint8_t> bytes);
std::size_t FormatTekRecord(char* out, std::uint32_t address, std::span<const std::uint8_t> bytes);
std::size_t FormatAscHexLine(char* out, std::uint32_t address, std::span<const std::uint8_t> bytes);

inline constexpr std::string_view kIntelEndRecord = ":00000001FF\r\n";
// The extended segment address record of segment 0.
inline constexpr std::string_view kIntelSegmentReset = ":020000020000FC\r\n";

// Appends the checksum of a record text and CR LF: kind 1 Intel (two's
// complement of the digit pairs from column 1), 2 Motorola (one's complement
// of the pairs from column 2), 3 Tektronix (sum of the single digits from
// column 9). Family hooks complete their records with it.
std::string AddHexLineSum(std::string_view line, int kind);

}  // namespace fennick
