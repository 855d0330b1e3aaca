// Small pin-level serial EEPROM families of the classic table: algorithms 44
// (separate input and output clocks), 15 (7-bit addresses, data before the
// address to write), 71 (two-wire framing, address in the command byte) and
// 48 (three-wire commands), and the three-wire memories of algorithms 70
// (16-bit words behind 0xA8/0xA4 commands), 12 (16 x 16 NOVRAM with STORE and
// RECALL) and 17 (address before the instruction, ready/busy pin).
#pragma once

namespace fennick {

void RegisterPinSerial();

int RdSerial_44(int type);
int PgmSerial_44();
int RdSerial_15(int type);
int PgmSerial_15();
int EraSerial_15();
int RdSerial_71(int type);
int PgmSerial_71();
int RdSerial_48(int type);
int PgmSerial_48();
int RdSerial_70(int type);
int PgmSerial_70();
int RdNovram_12(int type);
int PgmNovram_12();
int RdSerial_17(int type);
int PgmSerial_17();
int EraSerial_17();

}  // namespace fennick
