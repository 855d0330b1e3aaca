#include "engine/algo_registry.h"

#include <array>
#include <map>

#include "core/result.h"
#include "core/services.h"

namespace fennick {

namespace {

std::array<std::map<int, AlgoRecord>, 4> records;
std::array<std::vector<AlgoRecord>, 4> built;
std::vector<std::pair<AlgoTableId, int>> replaced;

std::map<int, AlgoRecord>& Table(AlgoTableId t) { return records[static_cast<std::size_t>(t)]; }

}  // namespace

void AddAlgoRecord(AlgoTableId table, int algo, AlgoRecord record) {
    if (algo < 0) return;
    auto [it, added] = Table(table).insert_or_assign(algo, std::move(record));
    if (!added) replaced.emplace_back(table, algo);
}

const AlgoRecord* FindAlgoRecord(AlgoTableId table, int algo) {
    auto& t = Table(table);
    auto it = t.find(algo);
    return it == t.end() ? nullptr : &it->second;
}

std::vector<std::pair<AlgoTableId, int>> RegisteredAlgos() {
    std::vector<std::pair<AlgoTableId, int>> out;
    for (std::size_t i = 0; i < records.size(); ++i)
        for (const auto& [algo, rec] : records[i]) out.emplace_back(static_cast<AlgoTableId>(i), algo);
    return out;
}

std::vector<std::pair<AlgoTableId, int>> ReplacedAlgos() { return replaced; }

int ShowDevOptionOf(int algo) { return Svc().ShowDevOption ? Svc().ShowDevOption(algo) : kNotAvailable; }

std::function<int()> DevOptionRoutine(int algo) {
    return [algo] { return ShowDevOptionOf(algo); };
}

void InstallAlgoTables() {
    for (std::size_t i = 0; i < records.size(); ++i) {
        auto& v = built[i];
        v.clear();
        if (!records[i].empty()) v.resize(static_cast<std::size_t>(records[i].rbegin()->first) + 1);
        // The USB table marks a number without a record by kind 0xFF.
        if (static_cast<AlgoTableId>(i) == AlgoTableId::Usb)
            for (auto& r : v) r.Kind = 0xFF;
        for (const auto& [algo, rec] : records[i]) v[static_cast<std::size_t>(algo)] = rec;
    }
    SetAlgoTables({built[0], built[1], built[2], built[3]});
}

void ClearAlgoRecords() {
    for (auto& t : records) t.clear();
    replaced.clear();
    InstallAlgoTables();
}

}  // namespace fennick
