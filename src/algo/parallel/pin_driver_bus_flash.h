// Pin-driven flash parts whose bus is not a plain address/data bus: the
// four-bit firmware-hub and LPC bus, a serial bus of six-byte command frames,
// and the 16-bit register interface of a NAND array with an on-chip buffer
// RAM. Every bus cycle is made pin by pin.
#pragma once

#include <cstdint>

namespace fennick {

// Adds the records to the table that the parallel-port models use.
void RegisterPinDriverBusFlash();

int IdFwh401();
int RdFwh401(int type);
int PgmFwh401();
int EraFwh401();

int IdSer95();
int RdSer95(int type);
int PgmSer95();
int EraSer95();

int IdReg410();
int RdPage410(int type);
int PgmPage410();

}  // namespace fennick
