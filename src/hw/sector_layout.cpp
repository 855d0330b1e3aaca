#include "hw/sector_layout.h"

#include <array>
#include <charconv>
#include <string_view>

#include "catalogue/current_device.h"
#include "core/log.h"

namespace fennick {

std::vector<std::uint32_t> SectorStart;
std::vector<std::uint32_t> GroupStart;
int SectorCount = 0;
int GroupCount = 0;

namespace {

// The layouts as the data sheets give them, from address 0 upwards: runs of
// "count x size" (sizes in KB), "as row n" for a row that shares another's.
struct LayoutText {
    const char* rows;  // "2, 12, 19, 21" or "117-149"
    const char* sectors;
    const char* groups;  // empty: the sectors are the groups
};

constexpr LayoutText kLayouts[] = {
    {"0", "16K, 2 x 8K, 32K, 64K", ""},
    {"1", "64K, 32K, 2 x 8K, 16K", ""},
    {"2, 12, 19, 21", "16K, 2 x 8K, 32K, 3 x 64K", ""},
    {"3, 11, 18, 20", "3 x 64K, 32K, 2 x 8K, 16K", ""},
    {"4, 14, 97", "16K, 2 x 8K, 32K, 7 x 64K", ""},
    {"5, 13, 98", "7 x 64K, 32K, 2 x 8K, 16K", ""},
    {"6, 45", "8K, 2 x 4K, 16K, 15 x 32K", ""},
    {"7, 46", "15 x 32K, 16K, 2 x 4K, 8K", ""},
    {"8", "16 x 64K", "8 x 128K"},
    {"9", "32 x 64K", "8 x 256K"},
    {"10, 44", "16 x 128K", ""},
    {"15", "15 x 64K, 32K, 2 x 8K, 16K", ""},
    {"16", "16K, 2 x 8K, 32K, 15 x 64K", ""},
    {"17, 26", "8 x 16K", ""},
    {"22", "8 x 64K", ""},
    {"23, 32", "8K, 2 x 4K, 16K, 31 x 32K", ""},
    {"24, 33", "31 x 32K, 16K, 2 x 4K, 8K", ""},
    {"25", "64 x 64K", "16 x 256K"},
    {"27", "16K, 2 x 8K, 96K, 7 x 128K", ""},
    {"28", "7 x 128K, 96K, 2 x 8K, 16K", ""},
    {"29", "8 x 128K", ""},
    {"30", "4 x 8K, 15 x 32K", ""},
    {"31", "15 x 32K, 4 x 8K", ""},
    {"34", "8K, 2 x 4K, 48K, 7 x 128K", ""},
    {"35", "7 x 128K, 48K, 2 x 4K, 8K", ""},
    {"36, 57", "8K, 2 x 4K, 16K, 32K", ""},
    {"37", "8 x 4K, 2 x 16K, 30 x 32K", ""},
    {"38", "30 x 32K, 2 x 16K, 8 x 4K", ""},
    {"39", "7 x 16K, 2 x 4K, 8K", ""},
    {"40", "8K, 2 x 4K, 7 x 16K", ""},
    {"41, 160", "32 x 64K", ""},
    {"42", "8 x 4K, 31 x 32K", "8 x 4K, 96K, 6 x 128K, 96K, 32K"},
    {"43", "31 x 32K, 8 x 4K", "32K, 96K, 6 x 128K, 96K, 8 x 4K"},
    {"47", "8 x 4K, 63 x 32K", "8 x 4K, 96K, 14 x 128K, 96K, 32K"},
    {"48", "63 x 32K, 8 x 4K", "32K, 96K, 14 x 128K, 96K, 8 x 4K"},
    {"49", "8 x 8K, 9 x 256K", ""},
    {"50", "9 x 256K, 8 x 8K", ""},
    {"51", "8 x 4K, 31 x 32K", ""},
    {"52", "31 x 32K, 8 x 4K", ""},
    {"53", "8K, 16K, 4 x 4K, 16K, 8K, 14 x 32K", ""},
    {"54", "14 x 32K, 8K, 16K, 4 x 4K, 16K, 8K", ""},
    {"55", "8 x 4K, 2 x 16K, 14 x 32K", ""},
    {"56", "14 x 32K, 2 x 16K, 8 x 4K", ""},
    {"58", "32K, 16K, 2 x 4K, 8K", ""},
    {"59, 68", "8K, 2 x 4K, 16K, 3 x 32K", ""},
    {"60, 69", "3 x 32K, 16K, 2 x 4K, 8K", ""},
    {"61, 168", "8K, 2 x 4K, 16K, 7 x 32K", ""},
    {"62, 167", "7 x 32K, 16K, 2 x 4K, 8K", ""},
    {"63", "8K, 16K, 4 x 4K, 16K, 8K, 6 x 32K", ""},
    {"64", "6 x 32K, 8K, 16K, 4 x 4K, 16K, 8K", ""},
    {"65, 117-149", "as row 0", ""},
    {"66", "64 x 64K", "64K, 96K, 14 x 128K, 96K, 64K"},
    {"67", "128 x 64K", "32 x 256K"},
    {"70, 90", "8 x 4K, 63 x 32K", "8 x 4K, 96K, 15 x 128K"},
    {"71, 91", "63 x 32K, 8 x 4K", "15 x 128K, 96K, 8 x 4K"},
    {"72, 152", "16 x 64K", ""},
    {"73", "128 x 32K", "32 x 128K"},
    {"74", "4 x 32K", ""},
    {"75, 164", "8 x 4K, 63 x 32K", ""},
    {"76, 163", "63 x 32K, 8 x 4K", ""},
    {"77", "8K, 2 x 4K, 16K, 63 x 32K", ""},
    {"78", "63 x 32K, 16K, 2 x 4K, 8K", ""},
    {"79, 166", "8 x 4K, 127 x 32K", ""},
    {"80, 165", "127 x 32K, 8 x 4K", ""},
    {"81", "as row 77", ""},
    {"82", "as row 78", ""},
    {"83", "8 x 4K, 126 x 32K, 8 x 4K", "8 x 4K, 96K, 30 x 128K, 96K, 8 x 4K"},
    {"84", "8 x 4K, 96K, 32 x 128K", ""},
    {"85", "32 x 128K, 96K, 8 x 4K", ""},
    {"86", "2 x 32K", ""},
    {"87", "8K, 2 x 4K, 48K, 3 x 64K, 2 x 128K", ""},
    {"88", "8 x 4K, 127 x 32K", "8 x 4K, 96K, 31 x 128K"},
    {"89", "127 x 32K, 8 x 4K", "31 x 128K, 96K, 8 x 4K"},
    {"92", "256 x 32K", "4 x 32K, 62 x 128K, 4 x 32K"},
    {"93", "8 x 4K, 3 x 32K, 14 x 128K, 3 x 32K, 8 x 4K", ""},
    {"94", "512 x 32K", "4 x 32K, 126 x 128K, 4 x 32K"},
    {"95", "8K, 2 x 4K, 2 x 8K, 32K, 64K", ""},
    {"96", "64K, 32K, 2 x 8K, 2 x 4K, 8K", ""},
    {"99", "16 x 4K, 30 x 64K, 32K, 2 x 8K, 16K", ""},
    {"100", "128 x 32K", "4 x 32K, 30 x 128K, 4 x 32K"},
    {"101", "8 x 4K, 255 x 32K", "8 x 4K, 96K, 63 x 128K"},
    {"102", "255 x 32K, 8 x 4K", "63 x 128K, 96K, 8 x 4K"},
    {"103", "8 x 4K, 15 x 32K", ""},
    {"104", "15 x 32K, 8 x 4K", ""},
    {"105", "64 x 32K", "4 x 32K, 14 x 128K, 4 x 32K"},
    {"106", "128 x 64K", ""},
    {"107", "256 x 64K", ""},
    {"108", "512 x 64K", ""},
    {"109", "1024 x 64K", ""},
    {"110", "8 x 4K, 31 x 32K", "8 x 4K, 96K, 7 x 128K"},
    {"111", "31 x 32K, 8 x 4K", "7 x 128K, 96K, 8 x 4K"},
    {"112", "64 x 64K", "64K, 192K, 14 x 256K, 192K, 64K"},
    {"113", "8 x 4K, 30 x 32K, 8 x 4K", "8 x 4K, 3 x 32K, 6 x 128K, 3 x 32K, 8 x 4K"},
    {"114", "8 x 4K, 62 x 32K, 8 x 4K", "8 x 4K, 3 x 32K, 14 x 128K, 3 x 32K, 8 x 4K"},
    {"115", "8 x 4K, 126 x 32K, 8 x 4K", "8 x 4K, 3 x 32K, 30 x 128K, 3 x 32K, 8 x 4K"},
    {"116", "8 x 4K, 126 x 32K, 16 x 4K, 126 x 32K, 8 x 4K",
     "8 x 4K, 3 x 32K, 30 x 128K, 3 x 32K, 16 x 4K, 3 x 32K, 30 x 128K, 3 x 32K, 8 x 4K"},
    {"150", "2 x 448K", ""},
    {"151", "2 x 960K", ""},
    {"153", "2 x 1984K", ""},
    {"154", "16K", ""},
    {"155", "1008K", ""},
    {"156", "8K", ""},
    {"157", "504K", ""},
    {"158", "2 x 992K", ""},
    {"159", "64 x 64K", ""},
    {"161", "128 x 32K", ""},
    {"162", "64 x 32K", ""},
    {"169", "8 x 4K, 254 x 32K, 8 x 4K", ""},
    {"170", "4 x 32K, 126 x 128K, 4 x 32K", ""},
};

std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::uint32_t Number(std::string_view s) {
    std::uint32_t v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// "16K, 2 x 8K" -> {1, 16384}, {2, 8192}; "as row 77" -> the alias pair {0, 77}.
std::vector<SectorRun> ParseRuns(std::string_view text) {
    std::vector<SectorRun> runs;
    text = Trim(text);
    if (text.starts_with("as row ")) {
        runs.push_back({0, Number(text.substr(7))});
        return runs;
    }
    while (!text.empty()) {
        const auto comma = text.find(',');
        std::string_view item = Trim(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        std::uint32_t count = 1;
        if (const auto x = item.find(" x "); x != std::string_view::npos) {
            count = Number(item.substr(0, x));
            item = item.substr(x + 3);
        }
        runs.push_back({count, Number(item) * 1024});
    }
    return runs;
}

using Table = std::array<SectorLayout, kSectorLayoutRows>;

Table Build() {
    Table t{};
    for (const auto& l : kLayouts) {
        SectorLayout layout{ParseRuns(l.sectors), ParseRuns(l.groups)};
        std::string_view rows = l.rows;
        while (!rows.empty()) {
            const auto comma = rows.find(',');
            std::string_view item = Trim(rows.substr(0, comma));
            rows = comma == std::string_view::npos ? std::string_view() : rows.substr(comma + 1);
            const auto dash = item.find('-');
            const std::uint32_t first = Number(item.substr(0, dash));
            const std::uint32_t last = dash == std::string_view::npos ? first : Number(item.substr(dash + 1));
            for (std::uint32_t r = first; r <= last && r < kSectorLayoutRows; ++r) t[r] = layout;
        }
    }
    return t;
}

const Table& Layouts() {
    static const Table table = Build();
    return table;
}

// A row without runs, or whose first count is 0, stands for the row its first
// size names (one step only).
const SectorLayout& Resolve(int row) {
    const SectorLayout& l = Layouts()[static_cast<std::size_t>(row)];
    if (!l.sectors.empty() && l.sectors[0].count != 0) return l;
    const std::uint32_t target = l.sectors.empty() ? 0 : (l.sectors[0].size & 0xFF);
    return Layouts()[target < kSectorLayoutRows ? target : 0];
}

void Accumulate(const std::vector<SectorRun>& runs, std::vector<std::uint32_t>& starts, int& count) {
    starts.assign(1, 0);
    count = 0;
    std::uint32_t sum = 0;
    for (const auto& r : runs) {
        if (r.count == 0) break;
        count += static_cast<int>(r.count);
        for (std::uint32_t i = 0; i < r.count; ++i) starts.push_back(sum += r.size);
    }
}

}  // namespace

const SectorLayout* SectorLayoutOf(int subAlgo) {
    if (subAlgo < 0 || subAlgo >= static_cast<int>(kSectorLayoutRows)) return nullptr;
    return &Resolve(subAlgo);
}

std::int64_t SectorSizeAt(std::uint32_t address) {
    const SectorLayout* l = SectorLayoutOf(SubAlgo);
    if (!l) return -1;
    std::uint64_t sum = 0;
    for (const auto& r : l->sectors) {
        if (r.count == 0) break;
        for (std::uint32_t i = 0; i < r.count; ++i) {
            sum += r.size;
            if (address < sum) return r.size;
        }
    }
    return -1;
}

int BuildSectorTables() {
    SectorStart.clear();
    GroupStart.clear();
    SectorCount = GroupCount = 0;
    const SectorLayout* l = SectorLayoutOf(SubAlgo);
    if (!l) {
        LogPrintfRed("Sub-algorithm %d has no sector layout.", static_cast<int>(SubAlgo));
        return -1;
    }
    Accumulate(l->sectors, SectorStart, SectorCount);
    if (l->groups.empty() || l->groups[0].count == 0) {
        GroupStart = SectorStart;
        GroupCount = SectorCount;
    } else {
        Accumulate(l->groups, GroupStart, GroupCount);
    }
    return 1;
}

}  // namespace fennick
