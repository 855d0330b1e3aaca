#include "algo/cpld/cell_records.h"

#include "core/log.h"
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

void LogFuseWithoutCell(std::uint32_t fuse, int type) {
    constexpr int kProgram = 1, kRead = 2;
    const char* what = type == kProgram ? "written" : type == kRead ? "read" : "checked";
    LogPrintf("Fuse %u has no cell in this device: it was not %s.", fuse, what);
}

}  // namespace fennick
