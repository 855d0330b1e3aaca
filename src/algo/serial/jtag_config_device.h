// A configuration memory reached only through its test access port
// (algorithm 62): 8-byte blocks with a 3-bit status, a long erase, and a
// completion marker (bit 6 of byte 3) that is written last.
#pragma once

namespace fennick {

inline constexpr int kAlgoJtagConfig = 62;

void RegisterJtagConfigDevice();

int RdJtagCfg_62(int type);
int PgmJtagCfg_62();
int EraJtagCfg_62();

}  // namespace fennick
