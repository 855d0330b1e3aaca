// ATF22V10 type simple PLDs in edit mode (algorithms 230 for the ATF22V10B,
// 247 for the ATF22V10C family): their entries and their registration.
#pragma once

#include <cstdint>
#include <optional>

namespace fennick {

int RdAtf22V10B_230(int type);
int RdAtf22V10C_247(int type);
int PgmAtf22V10B_230();
int PgmAtf22V10C_247();
int EraAtf22V10B_230();
int EraAtf22V10C_247();
int SecAtf22V10B_230();
int SecAtf22V10C_247();
// The JEDEC fuse of bit l of array row r (0 .. 44; none for the bits of row
// 44 below the user signature), and of bit m of the architecture row.
std::optional<std::uint32_t> Atf22V10RowFuse(int row, int l);
std::uint32_t Atf22V10ArchFuse(int m);

void RegisterAtf22V10();

}  // namespace fennick
