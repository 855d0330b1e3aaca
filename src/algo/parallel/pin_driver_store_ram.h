// Pin-driven memories that are not programmed by pulses, on every model:
// a non-volatile SRAM written like RAM and then told to store, a clock chip
// with battery-backed RAM on a multiplexed address/data bus, and read-only
// parts that can only be read.
#pragma once

namespace fennick {

// Adds the records to the table that every model falls back to.
void RegisterPinDriverStoreRam();

int RdNvs371(int type);
int PgmNvs371();
int RdRtc428(int type);
int PgmRtc428();
int RdRom429(int type);

}  // namespace fennick
