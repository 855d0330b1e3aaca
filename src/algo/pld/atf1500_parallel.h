// ATF1500-type 44-pin CPLDs in their parallel (non-JTAG) programming mode:
// an eight-bit row address on eight pins, 177-bit rows shifted through data
// in and a clock, a strobe that loads a row for reading through data out,
// and a strobe with program enable high that writes one. The 12-character
// electronic signature of row 255 chooses the pulse widths. SubAlgo 0: the
// parts that need a high-voltage entry sequence and channels 3 and 4 at
// 6.2 V; other values drive the part without them (and SubAlgo 1 has one
// more fuse, bit 176 of row 5).
#pragma once

#include <cstdint>
#include <optional>

namespace fennick {

inline constexpr int kAlgoAtf1500 = 242;

// The JEDEC fuse of bit i of a row (none for a bit without one) under the
// variant.
std::optional<std::uint32_t> FuseNoAtf1500_242(int row, int bit, int subAlgo);

int RdAtf1500_242(int type);
int PgmAtf1500_242();
int EraAtf1500_242();
int SecAtf1500_242();

void RegisterAtf1500();

}  // namespace fennick
