// The per-fuse steps of the logic devices that keep a physical-order copy of
// their fuse map, the bit-field reader of the scratch images, and the areas
// of the fuse map those images live in. The step on JEDEC numbers,
// PldFuseBit, is the engine's (engine/algo_helpers.h).
#pragma once

#include <cstdint>

namespace fennick {

// Scratch areas of the fuse map, above any device's own fuses: nothing saves
// them and every operation that needs them writes them afresh.
inline constexpr std::uint32_t kPhysFuseBase = 10000;  // physical-order copy of a GAL fuse map
inline constexpr std::uint32_t kSigFuseBase = 20000;   // electronic signature just read

// Operation types of Read(type).
inline constexpr int kFuseBlank = 0, kFuseProgram = 1, kFuseStore = 2, kFuseVerify = 3, kFuseCompare = 4,
                     kFuseSecured = 6;

// The step on a physical number (with the offset kPhysFuseBase): FailAddr and
// the progress report take the index without the offset, for every fuse.
// Blank (0), store (2), verify against the prepared physical copy (3),
// compare (4: one compare line per differing fuse, never a failure) and the
// check after security (6, only the main array of the GAL records). 1, -1 on a
// failing fuse, 3 after a confirmed "Abort?".
int PldFuseBitPhys(std::uint32_t fuse, int shift, std::uint32_t word, int type);

// Bits first .. first + count - 1 of the fuse map as an integer, the first in
// bit 0; count at most 32.
std::uint32_t GetFuseBits(std::uint32_t first, int count);

// The GAL translation between the JEDEC map and the physical copy for the
// current device: 1 into the copy, 2 back into the JEDEC map.
void GalFuseMapConvert(int direction);

}  // namespace fennick
