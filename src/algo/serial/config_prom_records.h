// The three algorithm records of the AT17-type configuration PROMs: one die,
// two dies (each with an option form of its own algorithm), and the
// flash-based parts with a bulk erase. The parallel-port engine and the USB
// models' routines register the same records, each into its own table.
#pragma once

#include "engine/algo_registry.h"

namespace fennick {

// A one-time-programmable kind: its option fuses are its security routine.
struct ConfigPromOtp {
    int algo;
    int (*id)();
    int (*read)(int type);
    int (*program)();
    int (*security)();
};

struct ConfigPromFlash {
    int algo;
    int (*id)();
    int (*read)(int type);
    int (*program)();
    int (*erase)();
};

// Adds the one-die and two-die records (group 4, with their option forms)
// and the flash record (group 9).
void AddConfigPromRecords(AlgoTableId table, const ConfigPromOtp& oneDie, const ConfigPromOtp& twoDies,
                          const ConfigPromFlash& flash);

}  // namespace fennick
