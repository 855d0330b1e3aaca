// Byte-wide memories driven through pin groups: multiplexed-bus EEPROMs with a
// block-protect register (classic algorithms 9 and 8) and nonvolatile SRAMs
// with partition protection (50, byte-wide, some with clock registers at the
// top; 51, 16-bit).
#pragma once

namespace fennick {

void RegisterParallelNv();

int RdXx8C64_9(int type);
int PgmXx8C64_9();
int SecXx8C64_9();
int RdXx8C64_8(int type);
int PgmXx8C64_8();
int SecXx8C64_8();
int RdNvram_50(int type);
int PgmNvram_50();
int SecNvram_50();
int RdNvram_51(int type);
int PgmNvram_51();
int SecNvram_51();

}  // namespace fennick
