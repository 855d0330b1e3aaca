// Platform flash PROMs programmed through their test access port (the
// XCFxxP kind, algorithm 427): array, customer code blocks and the
// registers CCB, BTC, UC, SUCR, DONE, RDPT and WRPT, on a 1.8 V core and a
// 3.3 V I/O supply.
#pragma once

namespace fennick {

inline constexpr int kAlgoPlatformFlash = 427;

void RegisterPlatformFlash();

// Forces the register bits the part does not let the user change to 1.
void SetDefaultsXCF00P_427();

int IdXCF_427();
int RdXCF_427(int type);
int PgmXCF_427();
int EraXCF_427();
int SecXCF_427();

}  // namespace fennick
