// Word-wide JEDEC NOR flash with sector lockdown and a protection override
// on the parallel-port programmers: the classic-table record and the
// lockdown routines of its sector-protection dialog.
#pragma once

#include "algo/parallel/jedec_latch.h"

namespace fennick {

void RegisterJedecLockdownFlash();
// The dialog's parallel-port read and write routines by name.
latch::SectorProtRoutines JedecLockdownFlashProtRoutines();

}  // namespace fennick
