// EPROM-cell logic devices with a ten-bit data bus: an address group carries
// a short row number and a column number, the data pins carry the ten fuses
// of one cell (a programmed fuse pulls its pin low, so reads are inverted),
// pin 25 strobes reads and carries the programming pulse, and single address
// pins lifted to a high voltage reach the device's extra rows. The edge
// lanes of the bus have fewer rows than the middle ones (the 22V10 shape).
#pragma once

#include <cstdint>
#include <vector>

namespace fennick {

int RdWideEpld_246(int type);
int PgmWideEpld_246();
int SecWideEpld_246();
int RdWideEpld_244(int type);
int PgmWideEpld_244();
int SecWideEpld_244();
int RdWideEpld_238(int type);
int PgmWideEpld_238();
int SecWideEpld_238();
int RdWideEpld_239(int type);
int PgmWideEpld_239();
int SecWideEpld_239();

// The module steps of record 246 (the others' are the same steps with their
// own rows of the member table).
int PowerUpWideEpld_246(int op);
void PowerDownWideEpld_246();
int RdCellWideEpld_246(int row, int column, int section, int type, int index);
int FuseMapWideEpld_246(int row, int column, int section, int type);
int PgmCellWideEpld_246(int row, int column, int section);
void PgmPulseWideEpld_246(std::uint32_t us);
int PgmCellWideEpld_244(int row, int column, int section);

// The fuse that lane L of a cell holds in a record's map (with the current
// SubAlgo and maker), -1 when the lane holds none there.
int WideEpldFuse(int algo, int section, int row, int column, int lane);

// Every lane the record's walk reads, in walk order: the cell, the address
// code on pins 14-23 (pin 14 bit 0), the select pins at the high voltage
// (bit 0 pin 17, bit 1 pin 23) and the fuse.
struct WideEpldLane {
    int section, row, column, lane;
    std::uint32_t address;
    unsigned selects;
    int fuse;
};
std::vector<WideEpldLane> WideEpldLanes(int algo);

void RegisterWideEpld();

}  // namespace fennick
