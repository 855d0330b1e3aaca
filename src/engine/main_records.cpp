#include "engine/main_records.h"

#include "engine/algo_registry.h"

namespace fennick {

void AddMainRecords(std::initializer_list<MainRecordEntry> entries) {
    for (const MainRecordEntry& e : entries) {
        AlgoRecord r;
        r.Read = e.read;
        r.Program = e.program;
        r.Erase = e.erase;
        r.Security = e.security;
        if (e.option) r.Option = e.option;
        AddAlgoRecord(AlgoTableId::Main, e.algo, std::move(r));
    }
}

}  // namespace fennick
