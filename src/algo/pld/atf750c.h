// ATF750C type simple PLDs in edit mode (algorithm 248: the standard, "L"
// low-power and "LV" low-voltage parts): their entries and registration.
#pragma once

#include <cstdint>
#include <optional>

namespace fennick {

int RdAtf750C_248(int type);
int PgmAtf750C_248();
int EraAtf750C_248();
int SecAtf750C_248();
// The JEDEC fuse of bit m of row r: array rows 0 .. 84 (none for the bits of
// row 84 below the user signature), architecture rows 96 .. 102 (10 bits).
std::optional<std::uint32_t> Atf750CRowFuse(int row, int m);
std::uint32_t Atf750CArchFuse(int i, int v);

void RegisterAtf750C();

}  // namespace fennick
