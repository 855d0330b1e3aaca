// Byte-wide 5 V and 3 V flash with a boot block on the parallel-port
// programmers (models 0, 1 and 3), algorithm 40 of the classic table:
// JEDEC-command parts, parts with software data protection that program by
// 10h and erase by 30h/30h, and parts whose boot block is locked by a command
// or by 12 V on three pins. The block-protection dialog reads and sets the
// lockout through the routines chosen by maker.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace fennick {

void RegisterJedecBootLatch();

// The status and write routines of the block-protection dialog, by name;
// a write routine is registered once per flag ("<name>_0", "<name>_1").
std::vector<std::pair<const char*, std::function<int()>>> JedecBootLatchOptionRoutines();

int ShowBlockProt_40();
int PgmBlockProt_40(int flag);
int ShowBootBlockProt_40();
int PgmBootBlockProt_40(int flag);
int ShowBootBlockLock_40();
int PgmBootBlockLock_40(int flag);
int ShowBootBlockLock2_40();
int PgmBootBlockLock2_40(int flag);

}  // namespace fennick
