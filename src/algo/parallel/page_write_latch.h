// Page-write EEPROMs and 5 V flash with software data protection on the
// parallel-port models 0 and 3: byte-wide (record 1) and word-wide (record
// 5) parts written a page at a time through the programmer's write FIFO,
// and the boot-block lockout of the byte-wide flash.
#pragma once

namespace fennick {

// Installs the Read, Program and Erase routines of records 1 and 5 for
// models 0 and 3.
void RegisterPageWriteLatch();

// The boot-block lockout state of both blocks to the main log.
void ShowBootBlockLock_1();
// 2 locks the lower boot block, 3 the upper one, any other kind sends the
// unlock form of the command. The result of the power-down (1).
int ProtectBootBlock_1(int kind);

}  // namespace fennick
