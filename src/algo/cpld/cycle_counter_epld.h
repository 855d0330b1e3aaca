// Electrically erasable EPLDs that keep a signature row with a program/erase
// cycle counter and its limit, driven through a mode/command serial port:
// the 16V8-map part with 8-bit cells (algorithm 235), the 20V8-map part with
// a letter identifier (236) and the 22V10-map part with 10-bit cells (237).
// One protocol and one table a part; the entries below are thin.
#pragma once

#include <cstdint>
#include <vector>

namespace fennick {

int Rd_235(int type);
int Pgm_235();
int Era_235();
int Sec_235();

int RdSerEePld_236(int type);
int PgmSerEePld_236();
int EraSerEePld_236();
int SecSerEePld_236();

int Rd_237(int type);
int Pgm_237();
int Era_237();
int Sec_237();

// The per-cell steps of the three parts, for the map tests: the fuse on bit
// i of the cell (kind, row, column), -1 where the bit carries none.
std::vector<std::int32_t> CellFuses_235(int kind, int row, int column);
std::vector<std::int32_t> CellFuses_236(int kind, int row, int column);
std::vector<std::int32_t> CellFuses_237(int kind, int row, int column);
// The column a 236 cell is addressed by.
int ColMap_236(int column);

// Each part's port steps under its own name, thin entries into the shared
// routines (the part's table chosen, its package's pins taken). Power-ups
// give 1 or -1; the cell steps 1, -1 or 3.
std::uint32_t RdByteUsb_235();
// The signature's queued read-back, least significant bit first.
std::uint32_t RdByteUsbLsb_235();
void ClkBit_235(int bit);
void Send_235(int mode, std::uint32_t value, int count, bool lsbFirst);
void SetAddr_235(int row, int column);
std::uint32_t RdByte_235(bool lsbFirst);
int CellStep_235(int row, int column, int kind, int type);
int RdCell_235(int row, int column, int index);
int PgmCell_235(int row, int column, int kind);
int PowerUp_235(int mode);
void PowerDown_235();

int PowerUpSerEePld_236(int op);
void PowerDownSerEePld_236();
void SendSerEePld_236(int mode, std::uint32_t value, int count, bool lsbFirst);
std::uint32_t Rd8SerEePld_236(bool lsbFirst);
int RdSigSerEePld_236();
void CellAddrSerEePld_236(int row, int column);
int FuseMapSerEePld_236(int row, int column, int section, int type);
int PgmCellSerEePld_236(int row, int column, int section);

std::uint32_t RdWordUsb_237();
// The identifier's and signature's queued read-back, least significant bit first.
std::uint32_t RdWordUsbLsb_237();
void ClkBit_237(int bit);
void Send_237(int mode, std::uint32_t value, int count, bool lsbFirst);
void SetAddr_237(int row, int column);
std::uint32_t RdWord_237(bool lsbFirst);
int CellStep_237(int row, int column, int kind, int type);
int RdCell_237(int row, int column, int index);
int PgmCell_237(int row, int column, int kind);
int PowerUp_237(int mode);
void PowerDown_237();

void RegisterCycleCounterEplds();

}  // namespace fennick
