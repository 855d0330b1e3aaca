// CoolRunner XPLA3 CPLDs (XCR3032XL, XCR3064XL, XCR3128XL) by JTAG with the
// scan engine. SubAlgo picks the array geometry and the fuse table; one
// data-register scan carries a row's bits and then its address. A special
// row past the array holds the security bit and the ISP bit, which the last
// fuse of the fuse map carries.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace fennick {

inline constexpr int kAlgoXpla3 = 316;

struct Xpla3Geom316 {
    int rowBits;   // L
    int addrBits;  // A
    int rows;      // R
    int tableItem;  // data-file item of the fuse table, 0: none known
};
inline constexpr int kXpla3Geoms316 = 4;
extern const std::array<Xpla3Geom316, kXpla3Geoms316> Xpla3GeomTbl_316;

// The row-address table: the reflected Gray code, entry 127 0x10.
std::uint32_t RowAddrTbl_316(int index);
// The address of row r (r = rows: the special row), before bit reversal.
std::uint32_t RowAddress_316(const Xpla3Geom316& g, int row);
// The synthetic one-to-one table that stands in for one Fennick does not
// have: entry r + i R for bit i of row r.
std::vector<std::uint16_t> SyntheticTable_316(const Xpla3Geom316& g, std::uint32_t fuses);

int RdXpla3_316(int type);
int PgmXpla3_316();
int EraXpla3_316();
int SecXpla3_316();

void RegisterXpla3();

}  // namespace fennick
