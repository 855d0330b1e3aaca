// GAL fuse maps: the JEDEC fuse order of a GAL file and the physical order in
// which the GAL algorithms program the array. The physical image lies at fuse
// numbers n + 10000 of the same fuse map. Also the trace of a GAL signature.
#pragma once

#include <cstdint>
#include <span>

namespace fennick {

inline constexpr std::uint32_t kGalPhysicalBase = 10000;
// Bytes of fuse map that the translation may touch.
inline constexpr std::size_t kGalFuseBytes = (kGalPhysicalBase + 2640 + 64 + 40 * 64) / 8 + 1;

// direction 1: JEDEC map into the physical image; any other value: back.
// mode is the sub-algorithm (0 copies the first size fuses one to one); a
// 20-pin package has 32 columns, any other 40.
void ConvertGalFuses(std::span<std::uint8_t> fuseMap, int direction, int mode, bool pins20, std::uint32_t size);

void GalLogSignature(int algorithmCode, int deviceCode, int manufacturerId);

}  // namespace fennick
