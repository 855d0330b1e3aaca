#include "options/forms/opt25xxx_lists.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

namespace fennick {
namespace {

constexpr std::uint32_t K = 1024, M = 1024 * 1024;
constexpr int kAmic = 86, kMacronix = 30, kSpansion = 100, kSt = 49;

// An address-range list: fraction (or "All"), padded to w, "Protect ", then
// the first and last protected address in d hex digits.
struct RangeList {
    int number;
    bool top;
    std::uint32_t size;
    int w, d;
    std::initializer_list<const char*> items;
};

const RangeList kRangeLists[] = {
    {6, true, 128 * K, 6, 5, {"1/32", "1/16", "1/8", "1/4", "1/2", "All", "All"}},
    {7, false, 128 * K, 6, 5, {"1/32", "1/16", "1/8", "1/4", "1/2", "All", "All"}},
    {9, true, 256 * K, 6, 5, {"1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "All"}},
    {10, false, 256 * K, 6, 5, {"1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "All"}},
    {11, true, 512 * K, 4, 5, {"1/8", "1/4", "1/2", "All"}},
    {12, true, 512 * K, 5, 5, {"1/32", "1/16", "1/8", "1/4", "1/2", "All"}},
    {13, false, 512 * K, 5, 5, {"1/32", "1/16", "1/8", "1/4", "1/2", "All"}},
    {14, true, 512 * K, 6, 5, {"1/128", "1/64", "1/32", "1/16", "1/8", "1/2", "All"}},
    {15, false, 512 * K, 6, 5, {"1/128", "1/64", "1/32", "1/16", "1/8", "1/2", "All"}},
    {16, true, 1 * M, 5, 5, {"1/16", "1/8", "1/4", "1/2", "All"}},
    {17, true, 1 * M, 6, 5, {"1/256", "1/128", "1/64", "1/32", "1/16", "1/2", "All"}},
    {18, false, 1 * M, 6, 5, {"1/256", "1/128", "1/64", "1/32", "1/16", "1/2", "All"}},
    {19, true, 2 * M, 5, 6, {"1/32", "1/16", "1/8", "1/4", "1/2", "All"}},
    {20, true, 2 * M, 6, 6, {"1/512", "1/256", "1/128", "1/64", "1/32", "1/2", "All"}},
    {21, false, 2 * M, 6, 6, {"1/512", "1/256", "1/128", "1/64", "1/32", "1/2", "All"}},
    {22, true, 4 * M, 5, 6, {"1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "All"}},
    {23, true, 8 * M, 6, 6, {"1/128", "1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "All"}},
    {24, true, 8 * M, 6, 6, {"1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "All"}},
    {25, true, 16 * M, 6, 6, {"1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "All"}},
    {26, true, 16 * M, 6, 6, {"1/128", "1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "All"}},
    {32, true, 2 * M, 5, 6, {"1/32", "1/16", "1/8", "1/4", "1/2", "All"}},
    {33, false, 256 * K, 6, 5, {"1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "All"}},
    {36, false, 512 * K, 4, 5, {"1/8", "1/4", "1/2", "All"}},
    {38, true, 4 * M, 7, 6, {"1/1024", "1/512", "1/256", "1/128", "1/64", "1/2", "All"}},
    {39, false, 4 * M, 7, 6, {"1/1024", "1/512", "1/256", "1/128", "1/64", "1/2", "All"}},
    {40, true, 8 * M, 8, 6, {"1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "ALL"}},
    {41, true, 128 * K, 6, 5, {"1/32", "1/16", "1/8", "1/4", "1/2", "All"}},
};

std::string Hex(std::uint32_t v, int digits) {
    char b[16];
    std::snprintf(b, sizeof b, "%0*X", digits, v);
    return b;
}

// "1/64  Protect 3F000h-3FFFFh"; "All" and "ALL" cover the whole array. A
// fraction "n/m" protects n/m of the array.
std::string RangeItem(const char* fraction, bool top, std::uint32_t size, int w, int d) {
    std::uint64_t len = size;
    const std::string f = fraction;
    if (f != "All" && f != "ALL") {
        const auto slash = f.find('/');
        const std::uint64_t num = std::stoul(f.substr(0, slash)), den = std::stoul(f.substr(slash + 1));
        len = size * num / den;
    }
    const std::uint32_t first = top ? static_cast<std::uint32_t>(size - len) : 0;
    const std::uint32_t last = top ? size - 1 : static_cast<std::uint32_t>(len - 1);
    std::string label = f;
    if (static_cast<int>(label.size()) < w) label.append(static_cast<std::size_t>(w) - label.size(), ' ');
    return label + "Protect " + Hex(first, d) + "h-" + Hex(last, d) + "h";
}

void Add(std::vector<std::string>& v, std::initializer_list<const char*> items) {
    for (const char* i : items) v.emplace_back(i);
}

}  // namespace

int Opt25xxxListNumber(int s, std::uint32_t size, int maker, const std::string& name) {
    auto bySize = [size](std::initializer_list<std::pair<std::uint32_t, int>> rows) {
        for (auto [sz, list] : rows)
            if (sz == size) return list;
        return -1;
    };
    switch (s) {
        case 0:
        case 1: return 0;
        case 2: return 1;
        case 3: return 2;
        case 4:
            if (size == 128 * K || size == 256 * K)
                return maker == kAmic ? 3 : size == 128 * K ? 4 : 8;
            if (size == 16 * M) return maker == kSt ? 25 : 26;
            return bySize({{64 * K, 3}, {512 * K, 11}, {1 * M, 16}, {2 * M, 19}, {4 * M, 22}, {8 * M, 23}});
        case 5: return 12;
        case 6: return 13;
        case 7: return bySize({{128 * K, 5}, {512 * K, 11}, {2 * M, 19}, {8 * M, 24}});
        case 8: return 14;
        case 9: return 15;
        case 10: return 9;
        case 11: return 10;
        case 12: return 6;
        case 13: return 7;
        case 16: return 17;
        case 17: return 18;
        case 18: return 20;
        case 19: return 21;
        case 20: return 11;
        case 21: return 27;
        case 22: return 28;
        case 23: return 29;
        case 24: return 30;
        case 25: return 31;
        case 26: return 32;
        case 27: return name == "S25FL129PIF" ? 42 : 33;
        case 28: return 34;
        case 29: return 35;
        case 30: return 37;
        case 36:
        case 38:
        case 39:
        case 40:
        case 41:
        case 100:
        case 101: return s;
        case 42: return 40;
        default: return -1;
    }
}

std::vector<std::string> Opt25xxxProtectItems(int list) {
    std::vector<std::string> v{"None"};
    for (const RangeList& r : kRangeLists)
        if (r.number == list) {
            for (const char* f : r.items) v.push_back(RangeItem(f, r.top, r.size, r.w, r.d));
            return v;
        }
    switch (list) {
        case 0: Add(v, {"Protect 1/4", "Protect 1/2", "Protect All"}); break;
        case 1:
            Add(v, {"Protect Q1", "Protect Q2", "Protect Q3", "Protect Q4", "Protect H1", "Protect S0", "Protect SN"});
            break;
        case 2: Add(v, {"Protect 3000h-3FFFh", "Protect 2000h-3FFFh", "Protect 0000h-3FFFh"}); break;
        case 3: Add(v, {"All"}); break;
        case 4: Add(v, {"Block1", "All"}); break;
        case 5:
            // Levels 1 to 3 of a 128 KB part protect its upper quarter, half and
            // three quarters.
            Add(v, {"1/4 Protect 18000h-1FFFFh", "1/2 Protect 10000h-1FFFFh", "3/4 Protect 08000h-1FFFFh",
                    "All Protect 00000h-1FFFFh"});
            break;
        case 8:
            Add(v, {"1/4 Protect 30000h-3FFFFh", "1/2 Protect 20000h-3FFFFh", "All Protect 00000h-3FFFFh"});
            break;
        case 27: Add(v, {"1/2 Protect", "All Protect"}); break;
        case 28: Add(v, {"1/4 Protect", "1/2 Protect", "All Protect"}); break;
        case 29: Add(v, {"1/8 Protect", "1/4 Protect", "1/2 Protect", "All Protect"}); break;
        case 30: Add(v, {"1/16 Protect", "1/8  Protect", "1/4  Protect", "1/2  Protect", "All  Protect"}); break;
        case 42:
            Add(v, {"1/64 Protect", "1/32 Protect", "1/16 Protect", "1/8  Protect", "1/4  Protect", "1/2  Protect",
                    "All  Protect"});
            break;
        case 31:
            for (int i = 0; i < 7; ++i) v.emplace_back("All   Protect 000000h-FFFFFFh");
            for (const char* f : {"1/2", "1/4", "1/8", "1/16", "1/32", "1/64", "1/128", "1/256"})
                v.push_back(RangeItem(f, true, 16 * M, 6, 6));
            v.emplace_back("None");
            break;
        case 34:
            for (const char* f : {"1/32", "1/16", "1/8", "1/4", "1/2", "All"}) v.push_back(RangeItem(f, true, 2 * M, 7, 6));
            for (int i = 0; i < 3; ++i) v.emplace_back("All    Protect 000000h-1FFFFFh");
            Add(v, {"1/2    Protect 000000h-0FFFFFh", "3/4    Protect 000000h-17FFFFh", "7/8    Protect 000000h-1BFFFFh",
                    "15/16  Protect 000000h-1DFFFFh", "31/32  Protect 000000h-1EFFFFh"});
            break;
        case 35:
            for (const char* f : {"1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "All"})
                v.push_back(RangeItem(f, true, 4 * M, 7, 6));
            Add(v, {"All    Protect 000000h-3FFFFFh", "1/2    Protect 000000h-1FFFFFh", "3/4    Protect 000000h-2FFFFFh",
                    "7/8    Protect 000000h-37FFFFh", "15/16  Protect 000000h-3BFFFFh", "31/32  Protect 000000h-3DFFFFh",
                    "63/64  Protect 000000h-3EFFFFh"});
            break;
        case 37:
            Add(v, {"Upper 256th     Protect   1 sectors : 255       ", "Upper 128th     Protect   2 sectors : 254 to 255",
                    "Upper 64th      Protect   4 sectors : 252 to 255", "Upper 32nd      Protect   8 sectors : 248 to 255",
                    "Upper sixteenth Protect  16 sectors : 240 to 255", "Upper eighth    Protect  32 sectors : 224 to 255",
                    "Upper quarter   Protect  64 sectors : 192 to 255", "Upper half      Protect 128 sectors : 128 to 255",
                    "All   Protect                                   "});
            break;
        case 100:
        case 101:
            if (list == 100) v.emplace_back("1/128 Protect 0h-FDFFFFh");
            Add(v, {"1/64  Protect 0h-FBFFFFh", "1/32  Protect 0h-F7FFFFh", "1/16  Protect 0h-EFFFFFh",
                    "1/8   Protect 0h-DFFFFFh", "1/4   Protect 0h-BFFFFFh", "1/2   Protect 0h-7FFFFFh",
                    "All   Protect 0h-FFFFFFh"});
            break;
        default: break;
    }
    return v;
}

int N25QProtectCode(std::uint8_t st) { return ((st >> 5) & 1) << 4 | ((st >> 6) & 1) << 3 | ((st >> 2) & 7); }

std::uint8_t N25QStatusOfCode(int c) {
    return static_cast<std::uint8_t>(((c >> 4) & 1) << 5 | ((c >> 3) & 1) << 6 | (c & 7) << 2);
}

int N25QItemOfCode(int c, bool part64) {
    if (c == 0 || c == 16) return 0;
    if (part64) {
        if (c >= 1 && c <= 7) return c;
        if (c >= 17 && c <= 23) return c - 9;
        return 15;
    }
    if (c >= 1 && c <= 9) return c;
    if (c >= 17 && c <= 25) return c - 7;
    return 19;
}

int N25QCodeOfItem(int item, bool part64) {
    if (item <= 0) return 0;
    if (part64) {
        if (item <= 7) return item;
        if (item <= 14) return item + 9;
        return 24;
    }
    if (item <= 9) return item;
    if (item <= 18) return item + 7;
    return 31;
}

}  // namespace fennick
