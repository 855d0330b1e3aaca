// The algorithm records of the cell-programmed logic families: Read,
// Program and Security of their own, no Erase, ReadId or Option, in the
// main table.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace fennick {

struct CellRecordEntry {
    int algo;
    int (*read)(int type);
    int (*program)();
    int (*security)();
};
void AddCellRecords(std::initializer_list<CellRecordEntry> entries);

// Logs that a fuse of the device's map has no cell: Program (type 1) did not
// write it, a read did not read it, a check did not check it.
void LogFuseWithoutCell(std::uint32_t fuse, int type);

}  // namespace fennick
