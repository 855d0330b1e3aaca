// The edition data file: a directory of numbered items (device-list text,
// package pictures, logic images, firmware, family data) beside the program.
// One item is open at a time; it is read byte by byte through a 10,000-byte
// window or whole. A damaged file never takes the reader outside the file or
// the item: an item whose directory entry points outside the file is treated as
// absent, and the reason is kept for the caller's message.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fennick {

// Data file name of the edition ("fq.dat" for the main edition); start-up sets
// it. The file is looked for in LibraryPath.
extern std::string DatFileName;

inline constexpr int kDatWindowSize = 10000;
// An item this long or shorter counts as absent.
inline constexpr std::uint32_t kDatAbsentLen = 4;

// Items that the catalogue reads.
inline constexpr int kDatItemDeviceList = 451;

// Offset and length of the open item (0 and 0 when none is open).
extern std::uint32_t DatItemOffset;
extern std::uint32_t DatItemLen;

// Opens item n of the data file; returns its length, or 0 when the file cannot
// be opened or the item's entry is missing or lies outside the file.
int OpenDatItem(int n);
// Byte i of the open item (0..255); 0 past the item's end.
int GetDatByte(std::uint32_t i);
// The little-endian word of bytes 2i and 2i + 1.
int GetDatWord(std::uint32_t i);
// Reads the next word (printable, non-blank characters) from position on into
// text and returns the position after the byte that ended it.
std::uint32_t GetDatToken(std::uint32_t position, std::string& text);
// Opens item n and returns all its bytes (empty when it is absent, or larger
// than any item of a data file: images and firmware are well below this).
inline constexpr std::uint32_t kDatWholeItemMax = 64u << 20;
std::vector<std::uint8_t> ReadDatItem(int n);
// Closes the data file (the next OpenDatItem opens it again).
void CloseDatFile();
// Why the last OpenDatItem found nothing: empty when it succeeded.
const std::string& DatFileError();
// What the last OpenDatItem met.
enum class DatStatus { Ok, NoFile, NoItem, Damaged };
DatStatus LastDatStatus();
// Full path of the data file.
std::string DatFilePath();

// Builds a data-file image from numbered items (the packer and tests use it).
// Returns an empty image when the items do not fit the 32-bit layout.
std::vector<std::uint8_t> PackDataFile(const std::map<int, std::vector<std::uint8_t>>& items);

}  // namespace fennick
