// Byte-wide JEDEC flash whose address the logic takes by a latch sequence
// (catalogue algorithm 94, parallel-port models), with the one-time
// boot-block lockout that its option form reads and activates.
#pragma once

namespace fennick {

void RegisterLatchedAddressFlash();

// The lockout form's routines: the state into the main log, and the
// permanent lockout (the form has asked the user first).
int RdBootLock49LF00x_94();
int ActBootLock49LF00x_94();

}  // namespace fennick
