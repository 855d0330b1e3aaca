// Flash 8051 parts of the 89C51Rx2 kind on the eight-socket programmer: a
// four-line mode code on P3.0, P3.1, P3.7 and P2.6, each chip's P2.7 on its
// socket-select line, program pulses on ALE/PROG with the programming
// voltage on EA/VPP, a security byte whose bits 1..3 are the lock bits, and
// the status, boot vector and clock bytes that Read reports.
#pragma once

#include "core/sv_fields.h"

namespace fennick {

inline constexpr int kAlgoRx2Gang = 192;

// The security level this record programs: the single-socket record's field
// (0 lock bit 1, 1 bits 1-2, 2 bits 1-3, 3 none), under this record's name.
inline constexpr auto svRx2SecMode = svRxSecMode;

void RegisterRx2Gang();

}  // namespace fennick
