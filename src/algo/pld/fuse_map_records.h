// Adding the records of fuse-map parts from a table of their routines.
#pragma once

#include <span>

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

// Each added to the main table.
void AddFuseMapRecords(std::span<const FuseMapRecord> records);
void AddOneTimeRecords(std::span<const OneTimeRecord> records);

}  // namespace fennick
