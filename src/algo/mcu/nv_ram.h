// Byte-wide nonvolatile RAMs on the USB programmers: FRAM (576), the DS1286
// timekeeper (578), the DS1746 NV SRAM (582) and the zero-power RAMs and
// timekeepers of the M48Z/M48T kind (584). Each byte is one static-RAM write
// cycle; verify leaves out the clock registers, which count by themselves.
#pragma once

namespace fennick {

class cSelDevSetup;

int RdNvRam576(int type);
int RdNvRam578(int type);
int RdNvRam582(int type);
int RdNvRam584(int type);
int PgmNvRam576();
int PgmNvRam578();
int PgmNvRam582();
int PgmNvRam584();

void RegDevFM1808(cSelDevSetup& setup);
void RegDevDS1286(cSelDevSetup& setup);
void RegDevDS1746(cSelDevSetup& setup);
void RegDevM48Z02(cSelDevSetup& setup);

void RegisterNvRam();

}  // namespace fennick
