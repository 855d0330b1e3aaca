// Flash 8051 parts with a watchdog option on the USB programmers, driven
// through the registers of their logic configuration: address low and high,
// data, the four mode lines, the program strobe and the supply control. The
// chip has signature bytes, an option control register whose bit 3 is the
// watchdog power-on-reset bit, three lock-bit levels and an encryption table;
// its erase takes two long strobes.
#pragma once

namespace fennick {

inline constexpr int kAlgoMcs51WdtRegister = 414;

int IdWdtRegUsb_414();
int RdWdtRegUsb_414(int type);
int PgmWdtRegUsb_414();
int EraWdtRegUsb_414();
int SecWdtRegUsb_414();
int PgmEnc_414();

void RegisterMcs51WdtRegisterUsb();

}  // namespace fennick
