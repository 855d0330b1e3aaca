// Small-page NAND on the parallel-port programmers that keeps a device
// information structure in block 0 of every gang socket's chip: a list of
// bad blocks and logical block numbers, or a map of where the image's
// blocks lie.
#pragma once

namespace fennick {

void RegisterNandBlock0();

int SetupNand83(int type);
int InitDevNand83(int mode, int socket);
int ScanNand83(int socket);
int RdIdNand83();
int ReadNand83(int type);
int PgmNand83();
int EraNand83();
int ShowBadBlocksNand83();

int SetupNand86(int type);
int InitDevNand86(int mode, int socket);
int ScanNand86(int socket);
int ReadNand86(int type);
int PgmNand86();
int EraNand86();
int ShowBadBlocksNand86();

}  // namespace fennick
