// JTAG CPLDs that a sequence on three socket pins outside the port puts into
// programming mode, and whose rows go through 256-bit data registers (the
// last row as 8-bit sub-rows) in a bit order that a fuse-position map turns
// into JEDEC fuse numbers. Two sizes: one routine and a row of constants
// each; the named entries of each size are thin calls into it.
#pragma once

#include <cstdint>

namespace fennick {

inline constexpr int kAlgoJtagCpld326 = 326, kAlgoJtagCpld327 = 327;

// The fuse-position map of a record, built into the compare buffer as
// 16-bit entries: entry 256 r + s is the fuse of the s-th bit shifted of row
// r (of the last row: 256 r + 8 b + s for sub-row b).
void BuildFusePosMap_326();
void BuildFusePosMap_327();
std::uint16_t FusePosMap(int entry);
// Entries the record's rows use, and the one entry that is the security
// bit (it carries no fuse).
int FusePosEntries(int algo);
int FusePosSecurityEntry(int algo);

// The two mode-entry words the power-up clocks in. The family's words are
// not known to Fennick: these are marked stand-ins, which the simulated
// chips accept and which are never sent to a real programmer.
inline constexpr std::uint32_t kModeEntryWordA = 0x5354414E, kModeEntryWordB = 0x44494E21;
inline constexpr bool kModeEntryWordsAreStandIns = true;

int RdJtagCpld_326(int type);
int PgmJtagCpld_326();
int EraJtagCpld_326();
int SecJtagCpld_326();
int RdJtagCpld_327(int type);
int PgmJtagCpld_327();
int EraJtagCpld_327();
int SecJtagCpld_327();

// Inner steps (the powered socket of a running operation of the record).
int RdRowJtagCpld_326(int row, int subRow, int bits);
int PgmRowJtagCpld_326(int row, int subRow, int bits);
int RowMapJtagCpld_326(int row, int subRow, int type);
int RdRowJtagCpld_327(int row, int subRow, int bits);
int PgmRowJtagCpld_327(int row, int subRow, int bits);
int RowMapJtagCpld_327(int row, int subRow, int type);

void RegisterModeEntryJtag();

}  // namespace fennick
