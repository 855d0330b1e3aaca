// Small-page NAND on the parallel-port programmers in up to eight gang
// sockets at once: every socket receives the same buffer data at its own
// physical address, shifted past its own bad blocks.
#pragma once

namespace fennick {

void RegisterNandGang();

int SetupNand77(int type);
void PowerDownNand77();
int ScanNand77(int socket);
int RdIdNand77();
int ReadNand77(int type);
int PgmNand77();
int EraNand77();
int ShowBadBlocksNand77();

}  // namespace fennick
