#include "algo/cpld/cell_records.h"

#include "engine/algo_registry.h"

namespace fennick {

void AddCellRecords(std::initializer_list<CellRecordEntry> entries) {
    for (const CellRecordEntry& e : entries) {
        AlgoRecord r;
        r.Group = 99;
        r.Read = e.read;
        r.Program = e.program;
        r.Security = e.security;
        r.Erase = OpNotAvail;
        r.ReadId = OpNotAvail;
        r.Option = OpNotAvail;
        AddAlgoRecord(AlgoTableId::Main, e.algo, r);
    }
}

}  // namespace fennick
