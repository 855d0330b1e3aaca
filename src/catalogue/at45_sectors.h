// The sector lists of the DataFlash dialog: typed as "0,1,5-7" or "all", kept
// as canonical text in the settings and as one flag a sector. Under algorithm
// 43 sector 0 has two halves, "0a" (flag bit 0) and "0b" (bit 1).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace fennick {

using At45Flags = std::array<std::uint8_t, 100>;
extern At45Flags At45ProtectFlags;
extern At45Flags At45LockdownFlags;

inline constexpr int kAt45BadList = 314;     // "Incorrect list of sector."
inline constexpr int kAt45OutOfRange = 315;  // "Number of sector out of range."
inline constexpr std::size_t kAt45TextMax = 19;

// Sectors of the part: 8 for 540,672 bytes, 16 for 1,081,344, else 0.
int At45SectorCount(std::uint32_t size);
// True when the text is not a sector number (empty, a non-digit, 4+ digits).
bool OptAT45DBBadNumber(const std::string& text);
int OptAT45DBParseItem(const std::string& item, At45Flags& flags, int count);
// 0, 314 or 315; entries 0 to count are cleared first.
int OptAT45DBParseList(const std::string& text, At45Flags& flags, int count);
std::string OptAT45DBFormatList(const At45Flags& flags, int count);
// The flags rebuilt from the stored texts on selection of an algorithm-43 device.
void RebuildAt45Flags();

}  // namespace fennick
