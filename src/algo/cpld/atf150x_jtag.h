// ATF1502AS, ATF1504AS and ATF1508AS class CPLDs programmed row by row
// through their JTAG port, with 11 V on one socket pin. The three sizes are
// one routine and a row of constants each.
#pragma once

#include <cstdint>
#include <functional>

namespace fennick {

inline constexpr int kAlgoAtf1504 = 249, kAlgoAtf1508 = 298, kAlgoAtf1502 = 314;

// Calls f(jedecFuse, position) for every fuse of one data-register row of the
// record's device (kind 0 to 3, row), in shift order of the row's bits.
// False for a row the device does not have.
bool ForEachAtfFuse(int algo, int kind, int row, const std::function<void(std::uint32_t, int)>& f);
// Data-register length of a row kind of the record; 0 for an unknown record.
int AtfRowLength(int algo, int kind);
// Last kind-0 row of the record.
int AtfLastRow(int algo);

void RegisterAtf150x();

}  // namespace fennick
