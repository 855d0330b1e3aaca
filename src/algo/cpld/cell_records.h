// The algorithm records of the cell-programmed logic families: Read,
// Program and Security of their own, no Erase, ReadId or Option, in the
// main table.
#pragma once

#include <initializer_list>

namespace fennick {

struct CellRecordEntry {
    int algo;
    int (*read)(int type);
    int (*program)();
    int (*security)();
};
void AddCellRecords(std::initializer_list<CellRecordEntry> entries);

}  // namespace fennick
