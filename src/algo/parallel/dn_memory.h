// The memory-bus algorithms of the Dunmere (model 1): page-write memories
// with software data protection, byte-wide (record 1) and word-wide (record
// 5), the word-wide boot-block flash with a separate programming supply and
// block erase (record 80), and the boot-block lockout commands that the
// "Data Protection Mode" dialog gives on this programmer.
#pragma once

namespace fennick {

// Puts records 1, 5 and 80 into the main table, the model-1 routines of
// records 1 and 5 into their binding.
void RegisterDnMemory();

// Locks the lower (2) or the upper (3) boot block; any other type sends the
// unlock form of the command.
void ActBootLockoutDn(int type);
// Logs the lockout state of both boot blocks.
void RdBootLockoutDn();

}  // namespace fennick
