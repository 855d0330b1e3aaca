// Page-write flash and EEPROM with software data protection and boot-block
// lockout on the USB programmers without the bus engine (models 4 to 7).
#pragma once

namespace fennick {

// Through the register logic (socket scheme, address and data registers,
// hardware data polling).
inline constexpr int kAlgoPageWriteRegisters = 1;
// Every chip pin driven through pin groups (module 28xxx1Y2).
inline constexpr int kAlgoPageWritePins = 502;

// The lockout state bytes read in identifier mode, logged in the main log;
// 1, or -1 when the read failed or the device has no pin positions.
int ShowBootBlockLockout();
// Lockout command of a type: 2 the lower (first) boot block, 3 the upper
// (last), 4 unlock; another type logs "Wrong setting!!!". 1 or -1.
int PgmBootBlockLockout(int type);

// Adds the family's records to the USB table.
void RegisterPageWriteUsb();

}  // namespace fennick
