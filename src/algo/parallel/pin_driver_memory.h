// Byte-wide EPROMs, PROMs, byte-write EEPROMs and non-volatile RAMs driven
// pin by pin on every programmer model: each address, data and control line
// is a socket pin set or read through the hardware vector, with no logic
// image in between. On the parallel-port models every call acts at once; on
// the USB models the calls are queued and the data pins are decoded from
// the read-back.
#pragma once

namespace fennick {

// Adds the records to the table that every model falls back to.
void RegisterPinDriverMemory();

// 8 Kbyte byte-write EEPROM, write strobe on pin 37 (with a chip erase).
int RdPin53(int type);
int PgmPin53();
int EraPin53();
// 8 Kbyte EPROM programmed by pin 32 with a ramped programming supply.
int RdPin65(int type);
int PgmPin65();
// 16 Kbyte PROM that is blank at 00h, programmed by pin 30 in two passes.
int RdPin66(int type);
int PgmPin66();
// 8 Kbyte EPROM programmed by switching the package's programming supply.
int RdPin348(int type);
int PgmPin348();

// EPROM whose low address byte is latched from the data lines.
int IdMux49();
int RdMux49(int type);
int PgmMux49();
// Byte-write EEPROM with 11 or 13 address lines.
int RdEep88(int type);
int PgmEep88();
int EraEep88();
// Non-volatile RAM, 11 to 19 address lines.
int RdRam97(int type);
int PgmRam97();
// Non-volatile RAM whose first 14 bytes are clock registers.
int RdRam98(int type);
int PgmRam98();

}  // namespace fennick
