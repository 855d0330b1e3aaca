// Large word-wide JEDEC NOR flash with buffered page programming on the
// parallel-port programmers: the classic-table record and the
// sector-protection routines of its dialog.
#pragma once

#include "algo/parallel/jedec_latch.h"

namespace fennick {

void RegisterJedecPageFlash();
// The dialog's parallel-port read and write routines by name.
latch::SectorProtRoutines JedecPageFlashProtRoutines();

}  // namespace fennick
