#include "engine/sector_map.h"

namespace fennick {

CSectorMap secmap;

namespace {

// Rows as the data sheets give them: sectors, then (count, KB) runs from
// address 0 upwards. Rows not listed have no sectors.
struct MapRow {
    int map;
    SectorMapRow row;
};

// clang-format off
constexpr MapRow kMaps[] = {
    {1,  {4,    4, 64}},
    {2,  {11,   7, 64, 1, 32, 2, 8, 1, 16}},
    {3,  {16,   16, 64}},
    {4,  {19,   15, 64, 1, 16, 2, 8, 1, 32}},
    {5,  {32,   32, 64}},
    {6,  {16,   16, 128}},
    {7,  {64,   64, 64}},
    {8,  {128,  128, 64}},
    {10, {62,   16, 4, 30, 64, 16, 4}},
    {11, {94,   16, 4, 62, 64, 16, 4}},
    {12, {158,  16, 4, 126, 64, 16, 4}},
    {13, {286,  16, 4, 254, 64, 16, 4}},
    {14, {542,  16, 4, 510, 64, 16, 4}},
    {15, {1024, 1024, 64}},
    {16, {512,  512, 64}},
    {17, {2078, 16, 4, 2046, 64, 16, 4}},
    {18, {4126, 16, 4, 4094, 64, 16, 4}},
    {19, {256,  256, 64}},
    {20, {128,  128, 64}},
    {21, {1054, 16, 4, 1022, 64, 16, 4}},
    {22, {2048, 2048, 64}},
    {23, {512,  512, 64}},
    {30, {128,  128, 256}},
    {31, {160,  32, 4, 1, 128, 127, 256}},
    {32, {160,  127, 256, 1, 128, 32, 4}},
    {33, {160,  16, 4, 1, 192, 126, 256, 1, 192, 16, 4}},
    {34, {256,  256, 256}},
    {35, {288,  32, 4, 1, 128, 255, 256}},
    {36, {288,  255, 256, 1, 128, 32, 4}},
    {37, {288,  16, 4, 1, 192, 254, 256, 1, 192, 16, 4}},
    {38, {512,  512, 256}},
    {39, {544,  32, 4, 1, 128, 511, 256}},
    {40, {544,  511, 256, 1, 128, 32, 4}},
    {41, {544,  16, 4, 1, 192, 510, 256, 1, 192, 16, 4}},
    {50, {158,  32, 4, 126, 64}},
    {51, {158,  126, 64, 32, 4}},
};
// clang-format on

constexpr std::array<SectorMapRow, kSectorMaps> BuildTable() {
    std::array<SectorMapRow, kSectorMaps> t{};
    for (const auto& m : kMaps) t[static_cast<std::size_t>(m.map)] = m.row;
    return t;
}

}  // namespace

const std::array<SectorMapRow, kSectorMaps> SectorMapTbl = BuildTable();

std::vector<SectorRun> SectorMapRuns(int map) {
    std::vector<SectorRun> runs;
    if (map < 0 || map >= kSectorMaps) return runs;
    const SectorMapRow& row = SectorMapTbl[static_cast<std::size_t>(map)];
    for (std::size_t i = 1; i + 1 < row.size(); i += 2)
        if (row[i] != 0) runs.push_back({row[i], row[i + 1] * 1024u});
    return runs;
}

int SectorMapCount(int map) {
    return map >= 0 && map < kSectorMaps ? SectorMapTbl[static_cast<std::size_t>(map)][0] : 0;
}

void CSectorMap::Begin(int map) {
    runs_ = SectorMapRuns(map);
    MapNo = map;
    RunPos = 1;
    RunDone = 0;
    Addr = 0;
    Size = 0;
    Count = static_cast<std::uint32_t>(SectorMapCount(map));
}

void CSectorMap::Begin(std::span<const SectorRun> runs) {
    runs_.assign(runs.begin(), runs.end());
    MapNo = -1;
    RunPos = 1;
    RunDone = 0;
    Addr = 0;
    Size = 0;
    Count = 0;
    for (const auto& r : runs_) Count += r.count;
}

std::uint32_t CSectorMap::Next() {
    Addr += Size;
    const auto run = static_cast<std::size_t>((RunPos - 1) / 2);
    if (run >= runs_.size()) {
        Size = 0;  // past the last run
        return Addr;
    }
    Size = runs_[run].size;
    if (++RunDone >= runs_[run].count) {
        RunPos += 2;
        RunDone = 0;
    }
    return Addr;
}

int CSectorMap::Walk(const CallbackOp& fn, int op) {
    Next();
    for (Sector = 0; Sector < Count; ++Sector) {
        if (fn(static_cast<int>(Sector), *this, op) != 1) return -1;
        Next();
    }
    return 1;
}

int CSectorMap::ForEach(int map, const Callback& fn) {
    Begin(map);
    return Walk([&](int s, const CSectorMap& w, int) { return fn(s, w); }, 0);
}

int CSectorMap::ForEachOp(int map, const CallbackOp& fn, int op) {
    Begin(map);
    return Walk(fn, op);
}

int CSectorMap::ForEach(std::span<const SectorRun> runs, const Callback& fn) {
    Begin(runs);
    return Walk([&](int s, const CSectorMap& w, int) { return fn(s, w); }, 0);
}

}  // namespace fennick
