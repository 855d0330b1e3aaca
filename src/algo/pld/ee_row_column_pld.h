// Electrically erasable PLDs reached one 8-bit cell at a time through an
// 11-bit address group of column and row codes: records 201, 202 and 203.
// The programming voltage stays on one pin for the whole operation and each
// cell is written with one 10 ms strobe pulse; verification is the
// sequencer's read.
#pragma once

#include <span>

#include "algo/pld/ee_cell_bus.h"

namespace fennick {

int RdEePld_201(int type);
int RdEePld_202(int type);
int RdEePld_203(int type);
int PgmEePld_201();
int PgmEePld_202();
int PgmEePld_203();
int EraEePld_201();
int EraEePld_202();
int EraEePld_203();
int SecEePld_201();
int SecEePld_202();
int SecEePld_203();

// The cell geometry of a record in walk order (record 202 by its
// configuration depth, subAlgo1); empty for another record.
std::span<const EeSection> EeRowColumnSections(int algo, int subAlgo1);

void RegisterEeRowColumnPlds();

}  // namespace fennick
