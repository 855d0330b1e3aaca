// Flash disks with a 16-bit data bus that hide a NAND array behind a window
// of control registers (catalogue algorithms 370 and 391, two generations):
// the socket drives the chip's address and data lines pin by pin, and the
// NAND commands, address bytes and data go through the registers. Program,
// read and erase work one fixed block.
#pragma once

#include <cstdint>

namespace fennick {

void RegisterRegisterWindowDisk();

// The records' routines (t: 1 program or erase, 2 read and identification,
// else the read type).
int SetupDisk370(int t);
int SetupDisk391(int t);
void PowerDownDisk370();
void PowerDownDisk391();
void RegWriteDisk370(std::uint32_t reg, std::uint32_t value);
std::uint32_t RegReadDisk370(std::uint32_t reg);
int ReadyDisk370();
int PageReadDisk370(std::uint32_t address);
int SparePgmDisk370(std::uint32_t address, const std::uint16_t (&words)[16]);
int EraBlockDisk370(std::uint32_t address);
int RdIdDisk370();
int RdIdDisk391();
int ReadDisk370(int type);
int ReadDisk391(int type);
int PgmDisk370();
int PgmDisk391();
int EraDisk370();
int EraDisk391();

}  // namespace fennick
