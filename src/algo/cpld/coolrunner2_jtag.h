// CoolRunner-II CPLDs (XC2C32, XC2C32A, XC2C64, XC2C64A) by JTAG with the
// scan engine, which rests in Run-Test/Idle. The IDCODE picks the array
// geometry and the JEDEC map table; each data-register scan carries one row
// and the Gray-coded row address. The row after the array holds the DONE
// and security bits.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace fennick {

inline constexpr int kAlgoXc2c = 317;

struct Xc2cDevice317 {
    std::uint32_t idcode;
    const char* name;
    int rowLength;  // positions of a row
    int addrBits;
    int rows;
    int variant;  // 32 or 64: the map layout and the DONE word
    std::uint32_t fuses;
    int mapItem;  // the data-file item of the JEDEC map table
};
inline constexpr int kXc2cDevices317 = 4;
extern const std::array<Xc2cDevice317, kXc2cDevices317> Xc2cDeviceTbl_317;

// Entries of a map table: variant 64 r + 96 p for the 274 positions,
// variant 32 r + 48 (p - 1) for positions 1 .. 258.
std::size_t MapEntries_317(const Xc2cDevice317& d);
int MapEntryIndex_317(const Xc2cDevice317& d, int row, int position);  // -1: no entry
// The synthetic one-to-one map that stands in for a table Fennick does not have.
std::vector<std::uint16_t> SyntheticMap_317(const Xc2cDevice317& d);
// The Gray code of a row index, shifted most significant bit first.
std::uint32_t RowAddress_317(int row, int addrBits);

int RdXc2c_317(int type);
int PgmXc2c_317();
int EraXc2c_317();
int SecXc2c_317();

void RegisterCoolRunner2();

}  // namespace fennick
