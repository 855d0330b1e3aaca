// The electrically erasable 20-pin PLD whose 36-column array is reached one
// 8-bit cell at a time: record 200 works with the part's own 2696-fuse map,
// record 431 programs the same silicon from a GAL16V8-layout map (2194
// fuses) and reads it back into that layout, each cell translated through
// the mode that the map's M0/M1 fuses select. A write is one 10 ms pulse of
// the high voltage on pin 18 with the complement of the cell's fuse bits on
// the data lines; a read gives the fuse bits as they stand.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "algo/pld/ee_cell_bus.h"

namespace fennick {

int RdEe20_200(int type);
int PgmEe20_200();
int EraEe20_200();
int SecEe20_200();
int RdP16CV8(int type);
int PgmP16CV8_431();
// Sets ModeIdx from the buffer's M0/M1 and writes the mode's fixed cells;
// called by PgmP16CV8_431 with the part powered for programming.
int ProProgram();

// Record 200's cells in walk order (read and program alike).
std::span<const EeSection> Ee20Sections();

// What a record-431 cell carries: array, product-term and signature cells
// hold fuse bits (written complemented), the mode cell bits 6 and 4, a
// macrocell's configuration cell a two-bit code, and the mode-0 copy of the
// AC1 fuses is written uncomplemented.
enum class P16CellKind { Plain, Mode, Config, Direct };
struct P16Cell {
    EeCell cell;
    P16CellKind kind = P16CellKind::Plain;
    int section = 0, macrocell = 0;
};
// The cells of record 431 in a mode (0 simple, 1 complex, 2 registered) in
// walk order, read or program, with the AC1 and XOR fuses of the buffer
// where the layout depends on them; the mode's fixed cells not included.
std::vector<P16Cell> P16CV8Cells(int mode, bool program);
// The mode of the last power-up of record 431 (0 after power-up).
int P16CV8ModeIdx();

void RegisterEe20Pld();

}  // namespace fennick
