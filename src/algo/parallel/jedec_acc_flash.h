// Word-wide JEDEC NOR flash with an accelerated-programming (ACC) pin and
// high-voltage sector protection on the parallel-port programmers: the
// classic-table record, and the sector-protection routines its dialog runs.
#pragma once

#include "algo/parallel/jedec_latch.h"

namespace fennick {

void RegisterJedecAccFlash();
// The dialog's parallel-port read and write routines by name.
latch::SectorProtRoutines JedecAccFlashProtRoutines();

}  // namespace fennick
