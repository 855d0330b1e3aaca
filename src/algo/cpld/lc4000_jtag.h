// JTAG CPLDs of one family in ten array geometries and 34 identifiers,
// programmed row by row through the TAP walker, which rests in Shift-IR
// between scans. The device row picks the geometry (SubAlgo1) and the
// identifier the chip must show (SubAlgo); the user signature has a
// register of its own.
#pragma once

#include <array>
#include <cstdint>

namespace fennick {

inline constexpr int kAlgoLc4000 = 364;

// Waits in microseconds.
struct CpldGeom364 {
    int rows, rowBits, addrBits, spare;
    std::uint32_t powerUpUs, pgmUs, eraUs, eraDoneUs, rowReadUs, idleUs;
};
inline constexpr int kCpldGeoms364 = 10;
extern const std::array<CpldGeom364, kCpldGeoms364> CpldGeomTbl_364;

struct CpldId364 {
    std::uint32_t code, mask;
};
inline constexpr int kCpldIds364 = 34;
extern const std::array<CpldId364, kCpldIds364> CpldIdTbl_364;

// The fuse of bit i of an array row (row -1: register bit i of the user
// signature of the current device).
std::uint32_t FuseOf_364(int rowBits, int row, int bit);

int RdId_364();
int Rd_364(int type);
int Pgm_364();
int Era_364();
int Sec_364();

void RegisterLc4000();

}  // namespace fennick
