// A 44-pin JTAG PLD in two sizes with a calibration row (its own program and
// erase pulse widths and read margins), a 16-bit program counter spread over
// eight rows, and a security bit. Rows are chosen by a one-hot address
// register (two bits set for the lower rows); the TAP walker rests in
// Shift-IR between scans. The IDCODE must match the catalogue entry's
// manufacturer and device identifiers.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace fennick {

inline constexpr int kAlgoJpld458 = 458;

struct JpldGeom458 {
    int addrBits, rowBits;
    int rows;  // X: rows read and programmed, also the second address bit's offset
    int secRow, secPos;
    int cnt0, cnt1;  // counter positions
    int parts;       // halves (2) or quarters (4) of the row map
    std::uint32_t fuseStep;
    std::array<int, 4> posOffset;
    std::uint32_t upperBase;  // fuses of rows 93 and above: upperBase + k * step
    std::uint32_t fuses;      // JEDEC fuses (the extra cells lie above)
};
inline constexpr int kJpldGeoms458 = 2;
extern const std::array<JpldGeom458, kJpldGeoms458> JpldGeomTbl_458;

inline constexpr int kCalRow458 = 92, kCounterRow458 = 93;

// Every (JEDEC fuse, position) pair of row r, in step order; verify (type 3)
// leaves out the extra cells above the JEDEC map.
void ForEachCell_458(const JpldGeom458& g, std::uint32_t size, int row, int type,
                     const std::function<void(std::uint32_t fuse, int position)>& f);
// The address image of row r: bit r, and bit r + X for the rows below 93.
bool AddrBit_458(const JpldGeom458& g, int row, int bit);

int RdJpld_458(int type);
int PgmJpld_458();
int EraJpld_458();
int SecJpld_458();

void RegisterJtagCalibPld();

}  // namespace fennick
