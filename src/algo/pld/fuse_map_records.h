// Adding the records of fuse-map parts from a table of their routines.
#pragma once

#include <span>

#include "engine/algo_registry.h"

namespace fennick {

// An erasable part: a null routine is an operation it lacks.
struct FuseMapRecord {
    int algo;
    int (*read)(int);
    int (*program)();
    int (*erase)();
    int (*security)();
};

// A one-time fuse array: a blown fuse stays blown, so it has no erase, no
// identifier to read and no option dialog. A part without a security fuse
// has no security either.
struct OneTimeRecord {
    int algo;
    int (*read)(int);
    int (*program)();
    int (*security)();  // null: the part has no security fuse
};

// Added to the main table, or to the table given.
void AddFuseMapRecords(std::span<const FuseMapRecord> records, AlgoTableId table = AlgoTableId::Main);
// Added to the main table.
void AddOneTimeRecords(std::span<const OneTimeRecord> records);

}  // namespace fennick
