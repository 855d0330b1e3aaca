// In-system configuration PROMs programmed through their test access port
// (the XC18V00 kind and the serial platform flash of the same command set,
// algorithm 96): array, a 4-byte user code and a configuration byte whose
// bit 2 read-protects the part.
#pragma once

namespace fennick {

inline constexpr int kAlgoIspConfigProm = 96;

void RegisterIspConfigProm();

int IdXC18V_96();
int RdXC18V_96(int type);
int PgmXC18V_96();
int EraXC18V_96();
int SecXC18V_96();

}  // namespace fennick
