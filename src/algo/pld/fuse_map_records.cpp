#include "algo/pld/fuse_map_records.h"

#include "engine/algo_registry.h"

namespace fennick {

void AddFuseMapRecords(std::span<const FuseMapRecord> records, AlgoTableId table) {
    for (const FuseMapRecord& e : records) {
        AlgoRecord r;
        r.Group = 99;
        r.Read = e.read;
        r.Program = e.program;
        if (e.erase) r.Erase = e.erase;
        if (e.security) r.Security = e.security;
        AddAlgoRecord(table, e.algo, r);
    }
}

void AddOneTimeRecords(std::span<const OneTimeRecord> records) {
    for (const OneTimeRecord& e : records) {
        AlgoRecord r;
        r.Group = 99;
        r.Read = e.read;
        r.Program = e.program;
        if (e.security)
            r.Security = e.security;
        else
            r.Security = OpNotAvail;
        r.Erase = OpNotAvail;
        r.ReadId = OpNotAvail;
        r.Option = OpNotAvail;
        AddAlgoRecord(AlgoTableId::Main, e.algo, r);
    }
}

}  // namespace fennick
