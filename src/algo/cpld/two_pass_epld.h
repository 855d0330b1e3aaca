// A large EPROM-cell logic device with a twelve-bit data bus, programmed in
// two passes: the first gives every cell short verified pulses and keeps the
// largest count any cell needed, the second re-reads each cell and gives one
// that fell back a long pulse scaled by that count. A programmed security
// cell makes the device refuse itself. Pins move with the socket adapter.
#pragma once

#include <cstdint>
#include <vector>

namespace fennick {

int RdTwoPassEpld_245(int type);
int PgmTwoPassEpld_245();
int SecTwoPassEpld_245();

int PowerUpTwoPassEpld_245(int op);
void PowerDownTwoPassEpld_245();
void CellAddrTwoPassEpld_245(int row, int column, int section);
int FuseMapTwoPassEpld_245(int row, int column, int section, int type);
int PgmCellTwoPassEpld_245(int row, int column, int section);
int PgmAllTwoPassEpld_245();
void PgmPulseTwoPassEpld_245(std::uint32_t us);

// Module state: the programming pass and the largest 0-based pulse index of
// pass 0.
extern int Pass_245, MaxPulse_245;

// The fuse lane L of a cell holds (with the current SubAlgo1), -1 none.
int TwoPassEpldFuse(int section, int row, int column, int lane);

// Every lane of the walk: the cell, the code on the address group (entries
// 0-3 row bits, 4 the page pin, 5-11 column bits 0-6), the select pins at the
// high voltage (bit 0 the row-bit-3 pin, bit 1 the column-bit-6 pin) and the
// fuse.
struct TwoPassEpldLane {
    int section, row, column, lane;
    std::uint32_t address;
    unsigned selects;
    int fuse;
};
std::vector<TwoPassEpldLane> TwoPassEpldLanes();

void RegisterTwoPassEpld();

}  // namespace fennick
