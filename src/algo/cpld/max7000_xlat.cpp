#include "algo/cpld/max7000_xlat.h"

#include <array>
#include <span>

#include "algo/cpld/fuse_step.h"
#include "buffer/device_buffer.h"
#include "core/log.h"
#include "core/result.h"
#include "engine/op_state.h"

namespace fennick {

std::uint32_t RevBits(std::uint32_t value, int n) {
    std::uint32_t r = 0;
    for (int i = 0; i < n && i < 32; ++i)
        if (value & (1u << i)) r |= 1u << (n - 1 - i);
    return r;
}

int LowOnesCount(std::uint32_t value, int n) {
    int i = 0;
    while (i < n && i < 32 && (value & (1u << i))) ++i;
    return i;
}

std::uint32_t OneZeroMask(int v) { return ~(1u << (static_cast<unsigned>(v) & 31u)); }

namespace {

constexpr int kProgram = 1, kBlank = 0, kRead = 2, kVerify = 3, kSecured = 6;
constexpr std::uint32_t kRow = kMax7kColumns;  // image bits between two rows of a LAB

using List = std::span<const int>;

// Image coordinates of a record: LAB stride of the main image, of the second.
struct Image {
    std::uint32_t main = 0, second = 0;
    std::uint32_t Main(int lab, int row, int column) const {
        return kMax7kMainBase + main * static_cast<std::uint32_t>(lab) + kRow * static_cast<std::uint32_t>(row) +
               static_cast<std::uint32_t>(column);
    }
    std::uint32_t Second(int lab, int row, int column) const {
        return kMax7kSecondBase + second * static_cast<std::uint32_t>(lab) + kRow * static_cast<std::uint32_t>(row) +
               static_cast<std::uint32_t>(column);
    }
};

struct Builder {
    Translator t;
    void Direct(std::uint32_t fuse, std::uint32_t bit, bool inverted = false) {
        XlatField f;
        f.fuse = fuse;
        f.bit = bit;
        f.inverted = inverted;
        t.fields.push_back(f);
    }
    void OneCold(std::uint32_t fuse, int w, int n, std::uint32_t bit, bool reversed, bool rawBlank) {
        XlatField f;
        f.kind = XlatKind::OneCold;
        f.w = static_cast<std::uint8_t>(w);
        f.n = static_cast<std::uint8_t>(n);
        f.fuse = fuse;
        f.bit = bit;
        f.reversed = reversed;
        f.rawBlank = rawBlank;
        t.fields.push_back(f);
    }
    // I/O entries past the end of a LAB's column list have no cell.
    void NoCell(std::uint32_t labBase, int count, std::size_t listed, int bits) {
        const int have = static_cast<int>(listed);
        if (have < count)
            t.unmapped.emplace_back(labBase + static_cast<std::uint32_t>(bits * have),
                                    static_cast<std::uint32_t>(bits * (count - have)));
    }
    void Code23(std::uint32_t fuse, std::uint32_t bit) {
        XlatField f;
        f.kind = XlatKind::Code23;
        f.w = 2;
        f.n = 3;
        f.fuse = fuse;
        f.bit = bit;
        t.fields.push_back(f);
    }
};

// Select columns (multiplied by 5), by field index mod 9.
constexpr int kC9[] = {15, 14, 12, 10, 8, 6, 4, 2, 0};
constexpr int kM12[] = {98, 91, 88, 89, 90, 96, 93, 92, 95, 99, 94, 97};
constexpr int kC16[] = {0, 9, 10, 19, 20, 29, 30, 39, 40, 49, 50, 59, 60, 69, 70, 79};
constexpr int kM14[] = {96, 92, 90, 94, 91, 100, 89, 99, 95, 93, 101, 98, 97, 102};
constexpr int kE12[] = {0, 2, 3, 4, 5, 7, 8, 10, 11, 12, 13, 15};

// I/O column lists: entries are macrocell numbers.
constexpr int kIo4List0Lab0[] = {0, 2, 3, 4, 7, 10, 13, 15};
constexpr int kIo4List0[] = {0, 2, 3, 4, 7, 8, 13, 15};
constexpr int kIo4List1[] = {0, 2, 3, 4, 5, 7, 8, 10, 11, 12, 13, 15};
constexpr int kIo4List2Row[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 8, 10, 11, 12, 13, 14, 15};
constexpr int kIo4List2Ordered[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr int kIo6List0Outer[] = {0, 3, 5, 7, 8, 11, 13, 15};
constexpr int kIo6List0Inner[] = {0, 2, 4, 7, 8, 10, 12, 15};
constexpr int kIo6List1Outer[] = {0, 2, 3, 5, 7, 8, 10, 11, 13, 15};
constexpr int kIo6List1Mid[] = {0, 2, 4, 5, 7, 8, 10, 11, 12, 15};
constexpr int kIo6List1Inner[] = {0, 2, 4, 5, 7, 8, 10, 12, 13, 15};
constexpr int kIo6List2[] = {0, 2, 3, 4, 5, 7, 8, 10, 11, 12, 13, 15};
constexpr int kIo8List0A[] = {2, 4, 5, 7, 10, 12, 13, 15};
constexpr int kIo8List0B[] = {0, 2, 4, 7, 8, 10, 12, 15};
constexpr int kIo8List1[] = {0, 2, 4, 5, 7, 8, 10, 12, 13, 15};

// The list of a 4-LAB device; the row-address record's list 2 swaps 8 and 9.
std::optional<List> Io4(int list, int lab, bool rowAddress) {
    switch (list) {
        case 0:
            return lab == 0 ? List(kIo4List0Lab0) : List(kIo4List0);
        case 1:
            return List(kIo4List1);
        case 2:
            return rowAddress ? List(kIo4List2Row) : List(kIo4List2Ordered);
        default:
            return std::nullopt;
    }
}

std::optional<List> Io6(int list, int lab) {
    const bool outer = lab == 0 || lab == 5;
    switch (list) {
        case 0:
            return outer ? List(kIo6List0Outer) : List(kIo6List0Inner);
        case 1:
            return outer ? List(kIo6List1Outer) : lab == 1 || lab == 4 ? List(kIo6List1Mid) : List(kIo6List1Inner);
        case 2:
            return List(kIo6List2);
        default:
            return std::nullopt;
    }
}

std::optional<List> Io8(int list, int lab) {
    switch (list) {
        case 0:
            return lab == 0 || lab == 2 || lab == 5 || lab == 7 ? List(kIo8List0A) : List(kIo8List0B);
        case 1:
            return List(kIo8List1);
        default:
            return std::nullopt;
    }
}

// I/O entries per LAB by package pin count.
int CountOf(std::initializer_list<std::pair<int, int>> rows, int pins) {
    for (const auto& [p, n] : rows)
        if (p == pins) return n;
    return -1;
}

void MainArray(Builder& b, int labs, auto image) {
    for (int k = 0; k < labs; ++k)
        for (int j = 0; j < 80; ++j)
            for (int i = 0; i < 88; ++i) b.Direct(static_cast<std::uint32_t>(7040 * k + 88 * j + i), image(k, i, j));
}

// The columns 5m of rows r0 and r0+1 programmed 0 in the listed LABs.
void ClearPair(Builder& b, const Image& im, int r0, std::initializer_list<int> ms, std::initializer_list<int> labs) {
    for (int k : labs)
        for (int m : ms) {
            b.t.clears.push_back(im.Main(k, r0, 5 * m));
            b.t.clears.push_back(im.Main(k, r0 + 1, 5 * m));
        }
}

void ClearSecond(Builder& b, const Image& im, std::initializer_list<std::pair<int, int>> cells) {
    for (const auto& [lab, row] : cells) b.t.clears.push_back(im.Second(lab, row, 5));
}

// One-hot row register modules with two arrays.
constexpr int kSel296[3][4] = {{17, 11, 7, 1}, {29, 19, 11, 1}, {44, 29, 16, 1}};

std::optional<Translator> XlatMax7032V_296() {
    Builder b;
    const Image im{8640, 80 * 21};
    MainArray(b, 2, [&](int k, int i, int j) { return im.Main(k, i + 1, j); });
    constexpr int kR5[4][5] = {{17, 18, 19, 20, 16}, {11, 12, 13, 14, 15}, {10, 9, 8, 7, 6}, {4, 3, 2, 1, 5}};
    constexpr int kG[] = {2, 0, 0, 1, 1, 3}, kL[] = {0, 0, 1, 0, 1, 0};
    for (int k = 0; k < 2; ++k)
        for (int m = 0; m < 16; ++m)
            for (int x = 0; x < 13; ++x)
                b.Direct(static_cast<std::uint32_t>(14080 + 208 * k + 13 * m + x), im.Main(k, 89 + x, 5 * m));
    for (int k = 0; k < 2; ++k)
        for (int f = 0; f < 36; ++f)
            for (int x = 0; x < 4; ++x)
                b.Direct(static_cast<std::uint32_t>(14496 + 144 * k + 4 * f + x),
                         im.Second(k, kR5[f / 9][x], 5 * kC9[f % 9]));
    for (int g = 0; g < 6; ++g)
        for (int x = 0; x < 5; ++x)
            b.Direct(static_cast<std::uint32_t>(14784 + 5 * g + x), im.Second(kL[g], kR5[kG[g]][x], 5));
    for (int k = 0; k < 2; ++k)
        for (int m = 0; m < 16; ++m)
            for (int x = 0; x < 6; ++x)
                b.Direct(static_cast<std::uint32_t>(14814 + 96 * k + 6 * m + x), im.Main(k, 102 + x, 5 * m));
    for (int x = 0; x < 3; ++x) b.Direct(static_cast<std::uint32_t>(15006 + x), im.Second(1, 6 + x, 5));
    b.Direct(15016, im.Second(1, 9, 5));
    for (int x = 0; x < 16; ++x) b.Direct(static_cast<std::uint32_t>(15017 + x), im.Second(1, 1 + x, 15));
    for (std::uint32_t f = 15009; f <= 15015; ++f) b.t.readOnes.push_back(f);
    return b.t;
}

std::optional<Translator> XlatMax7064V_296() {
    Builder b;
    const Image im{8640, 80 * 37};
    MainArray(b, 4, [&](int k, int i, int j) { return im.Main(k, i + 1, j); });
    constexpr int kR9[4][9] = {{29, 30, 31, 32, 33, 34, 35, 36, 28},
                               {19, 20, 21, 22, 23, 24, 25, 26, 27},
                               {18, 17, 16, 15, 14, 13, 12, 11, 10},
                               {8, 7, 6, 5, 4, 3, 2, 1, 9}};
    constexpr int kG[] = {2, 0, 0, 1, 1, 3}, kL[] = {0, 0, 3, 0, 3, 0};
    for (int k = 0; k < 4; ++k)
        for (int m = 0; m < 16; ++m)
            for (int x = 0; x < 13; ++x)
                b.Direct(static_cast<std::uint32_t>(28160 + 208 * k + 13 * m + x), im.Main(k, 89 + x, 5 * m));
    for (int k = 0; k < 4; ++k)
        for (int m = 0; m < 16; ++m)
            for (int x = 0; x < 6; ++x)
                b.Direct(static_cast<std::uint32_t>(30198 + 96 * k + 6 * m + x), im.Main(k, 102 + x, 5 * m));
    for (int k = 0; k < 4; ++k)
        for (int f = 0; f < 36; ++f)
            for (int x = 0; x < 8; ++x)
                b.Direct(static_cast<std::uint32_t>(28992 + 288 * k + 8 * f + x),
                         im.Second(k, kR9[f / 9][x], 5 * kC9[f % 9]));
    for (int g = 0; g < 6; ++g)
        for (int x = 0; x < 9; ++x)
            b.Direct(static_cast<std::uint32_t>(30144 + 9 * g + x), im.Second(kL[g], kR9[kG[g]][x], 5));
    for (int x = 0; x < 3; ++x) b.Direct(static_cast<std::uint32_t>(30582 + x), im.Second(3, 6 + x, 5));
    b.Direct(30592, im.Second(3, 11, 5));
    for (int x = 0; x < 16; ++x) b.Direct(static_cast<std::uint32_t>(30593 + x), im.Second(3, 1 + x, 15));
    for (std::uint32_t f = 30585; f <= 30591; ++f) b.t.readOnes.push_back(f);
    return b.t;
}

std::optional<Translator> XlatMax7128S_296() {
    Builder b;
    const Image im{8640, 80 * 57};
    MainArray(b, 8, [&](int k, int i, int j) { return im.Main(k, i + 1, j); });
    int r14[4][14];
    for (int x = 0; x < 13; ++x) r14[0][x] = 44 + x;
    r14[0][13] = 43;
    for (int x = 0; x < 14; ++x) r14[1][x] = 29 + x;
    for (int x = 0; x < 14; ++x) r14[2][x] = 28 - x;
    for (int x = 0; x < 13; ++x) r14[3][x] = 13 - x;
    r14[3][13] = 14;
    constexpr int kG[] = {2, 0, 0, 1, 1, 3}, kL[] = {1, 1, 6, 1, 6, 1};
    for (int k = 0; k < 8; ++k)
        for (int m = 0; m < 16; ++m)
            for (int x = 0; x < 13; ++x)
                b.Direct(static_cast<std::uint32_t>(56320 + 208 * k + 13 * m + x), im.Main(k, 89 + x, 5 * m));
    for (int k = 0; k < 8; ++k)
        for (int e = 0; e < 12; ++e)
            for (int x = 0; x < 6; ++x)
                b.Direct(static_cast<std::uint32_t>(62100 + 72 * k + 6 * e + x), im.Main(k, 102 + x, 5 * kE12[e]));
    for (int k = 0; k < 8; ++k)
        for (int f = 0; f < 36; ++f)
            for (int x = 0; x < 14; ++x)
                b.Direct(static_cast<std::uint32_t>(57984 + 504 * k + 14 * f + x),
                         im.Second(k, r14[f / 9][x], 5 * kC9[f % 9]));
    for (int g = 0; g < 6; ++g)
        for (int x = 0; x < 14; ++x)
            b.Direct(static_cast<std::uint32_t>(62016 + 14 * g + x), im.Second(kL[g], r14[kG[g]][x], 5));
    for (int x = 0; x < 4; ++x) b.Direct(static_cast<std::uint32_t>(62676 + x), im.Second(6, 6 + x, 5));
    b.Direct(62680, im.Second(6, 1, 5));
    b.Direct(62681, im.Second(6, 2, 5));
    b.Direct(62682, im.Second(6, 5, 5));
    b.Direct(62683, im.Second(6, 10, 5));
    b.Direct(62684, im.Second(6, 22, 5));
    b.Direct(62685, im.Second(6, 23, 5));
    b.Direct(62686, im.Second(6, 27, 5));
    for (int x = 0; x < 16; ++x) b.Direct(static_cast<std::uint32_t>(62687 + x), im.Second(6, 6 + x, 15));
    return b.t;
}

// The array translator of record 296 for its three sizes (index 0, 1, 2).
std::optional<Translator> Xlat296Array(const XlatDevice& d, int index) {
    constexpr int kLabs[] = {2, 4, 8}, kR2[] = {21, 37, 57};
    const int labs = kLabs[index];
    const Image im{8640, static_cast<std::uint32_t>(80 * kR2[index])};
    const int* sel = kSel296[index];
    Builder b;
    MainArray(b, labs, [&](int k, int i, int j) { return im.Main(k, i + 1, j); });
    const std::uint32_t macro = index == 0 ? 14080 : index == 1 ? 28160 : 56320;
    for (int k = 0; k < labs; ++k)
        for (int m = 0; m < 16; ++m)
            for (int x = 0; x < 12; ++x)
                b.Direct(macro + static_cast<std::uint32_t>(192 * k + 12 * m + x), im.Main(k, 89 + x, 5 * m),
                         89 + x == 100);
    if (index == 0) {
        for (int k = 0; k < 2; ++k)
            for (int m = 0; m < 16; ++m)
                for (int x = 0; x < 2; ++x)
                    b.Direct(static_cast<std::uint32_t>(14608 + 32 * k + 2 * m + x), im.Main(k, 102 + x, 5 * m));
        for (int k = 0; k < 2; ++k)
            for (int f = 0; f < 36; ++f)
                b.OneCold(static_cast<std::uint32_t>(14464 + 72 * k + 2 * f), 2, 4,
                          im.Second(k, sel[f / 9], 5 * kC9[f % 9]), f / 9 >= 2, false);
        for (int k = 0; k < 2; ++k)
            for (int m = 0; m < 16; ++m) b.t.clears.push_back(im.Main(k, 105, 5 * m));
        ClearSecond(b, im, {{0, 3}, {1, 6}, {0, 9}, {1, 9}, {0, 12}, {1, 12}, {0, 18}, {1, 18}});
        return b.t;
    }
    if (index == 1) {
        const int count = CountOf({{44, 8}, {68, 12}, {84, 16}}, d.pins);
        if (count < 0) return std::nullopt;
        for (int k = 0; k < 4; ++k) {
            const auto list = Io4(d.subAlgo1, k, false);
            if (!list) return std::nullopt;
            b.NoCell(static_cast<std::uint32_t>(29360 + 2 * count * k), count, list->size(), 2);
            for (int e = 0; e < count && e < static_cast<int>(list->size()); ++e)
                b.Code23(static_cast<std::uint32_t>(29360 + 2 * count * k + 2 * e), im.Main(k, 102, 5 * (*list)[e]));
        }
        for (int k = 0; k < 4; ++k)
            for (int f = 0; f < 36; ++f)
                b.OneCold(static_cast<std::uint32_t>(28928 + 108 * k + 3 * f), 3, 8,
                          im.Second(k, sel[f / 9], 5 * kC9[f % 9]), f / 9 >= 2, false);
        if (d.pins == 44) {
            ClearPair(b, im, 102, {1, 5, 6, 9, 11, 12, 14}, {0, 1, 2, 3});
            ClearPair(b, im, 102, {8}, {0});
            ClearPair(b, im, 102, {10}, {1, 2, 3});
        } else if (d.pins == 68) {
            ClearPair(b, im, 102, {1, 6, 9, 14}, {0, 1, 2, 3});
        }
        for (int k = 0; k < 4; ++k)
            for (int m = 0; m < 16; ++m) b.t.clears.push_back(im.Main(k, 105, 5 * m));
        ClearSecond(b, im, {{0, 15}, {3, 33}, {3, 6}, {3, 11}});
        return b.t;
    }
    const int count = CountOf({{84, 8}, {100, 10}, {160, 12}}, d.pins);
    if (count < 0) return std::nullopt;
    for (int k = 0; k < 8; ++k) {
        const auto list = Io8(d.subAlgo1, k);
        if (!list) return std::nullopt;
        b.NoCell(static_cast<std::uint32_t>(59008 + 2 * count * k), count, list->size(), 2);
        for (int e = 0; e < count && e < static_cast<int>(list->size()); ++e)
            for (int x = 0; x < 2; ++x)
                b.Direct(static_cast<std::uint32_t>(59008 + 2 * count * k + 2 * e + x),
                         im.Main(k, 102 + x, 5 * (*list)[e]));
    }
    for (int k = 0; k < 8; ++k)
        for (int f = 0; f < 36; ++f)
            b.OneCold(static_cast<std::uint32_t>(57856 + 144 * k + 4 * f), 4, 13,
                      im.Second(k, sel[f / 9], 5 * kC9[f % 9]), f / 9 >= 2, true);
    if (d.pins == 100) ClearPair(b, im, 102, {3, 11}, {0, 1, 2, 3, 4, 5, 6, 7});
    for (int k = 0; k < 8; ++k)
        for (int m = 0; m < 16; ++m)
            if (m != 1 && m != 6 && m != 9 && m != 14) b.t.clears.push_back(im.Main(k, 105, 5 * m));
    ClearSecond(b, im, {{1, 5}, {1, 20}, {1, 37}, {6, 37}, {1, 52}, {6, 52}, {6, 6}, {6, 27}});
    return b.t;
}

std::optional<Translator> XlatMax7032_296(const XlatDevice& d) { return Xlat296Array(d, 0); }
std::optional<Translator> XlatMax7064_296(const XlatDevice& d) { return Xlat296Array(d, 1); }
std::optional<Translator> XlatMax7128_296(const XlatDevice& d) { return Xlat296Array(d, 2); }

std::optional<Translator> Xlat296(const XlatDevice& d) {
    switch (d.subAlgo) {
        case 0: return d.size == 15033 ? XlatMax7032V_296() : XlatMax7032_296(d);
        case 1: return d.size == 30609 ? XlatMax7064V_296() : XlatMax7064_296(d);
        case 3: return d.name == "EPM7128S" ? XlatMax7128S_296() : XlatMax7128_296(d);
        default: return std::nullopt;
    }
}

std::optional<Translator> XlatMax7128_299(const XlatDevice& d) {
    const Image im{8480, 6160};
    const int count = CountOf({{84, 8}, {100, 10}, {160, 12}}, d.pins);
    const std::uint32_t three = d.pins == 84 ? 59774 : d.pins == 100 ? 59822 : 59870;
    if (count < 0) return std::nullopt;
    Builder b;
    MainArray(b, 8, [&](int k, int i, int j) { return im.Main(k, i + 1, j); });
    for (int k = 0; k < 8; ++k)
        for (int m = 0; m < 16; ++m)
            for (int x = 0; x < 14; ++x)
                b.Direct(static_cast<std::uint32_t>(56320 + 224 * k + 14 * m + x), im.Main(k, kM14[x], 5 * m),
                         kM14[x] == 98);
    for (int k = 0; k < 8; ++k) {
        const auto list = Io8(d.subAlgo1, k);
        if (!list) return std::nullopt;
        b.NoCell(static_cast<std::uint32_t>(59582 + 3 * count * k), count, list->size(), 3);
        for (int e = 0; e < count && e < static_cast<int>(list->size()); ++e)
            for (int x = 0; x < 3; ++x)
                b.Direct(static_cast<std::uint32_t>(59582 + 3 * count * k + 3 * e + x),
                         im.Main(k, 103 + x, 5 * (*list)[e]));
    }
    for (int x = 0; x < 3; ++x) b.Direct(three + static_cast<std::uint32_t>(x), im.Second(6, 6 + x, 5));
    constexpr int kSingleRows[] = {43, 42, 15, 14};
    for (int k = 0; k < 8; ++k)
        for (int f = 0; f < 36; ++f)
            b.Direct(static_cast<std::uint32_t>(58116 + 180 * k + 5 * f),
                     im.Second(k, kSingleRows[f / 9], 5 * kC9[f % 9]));
    constexpr std::pair<int, int> kSingles[] = {{1, 15}, {1, 43}, {6, 43}, {1, 42}, {6, 42}, {1, 14}};
    for (int s = 0; s < 6; ++s)
        b.Direct(static_cast<std::uint32_t>(59556 + 5 * s), im.Second(kSingles[s].first, kSingles[s].second, 5));
    for (int x = 0; x < 4; ++x) {
        b.Direct(static_cast<std::uint32_t>(59552 + x), im.Second(1, 28 - x, 5));
        b.Direct(static_cast<std::uint32_t>(59557 + x), im.Second(1, 44 + x, 5));
        b.Direct(static_cast<std::uint32_t>(59562 + x), im.Second(6, 44 + x, 5));
        b.Direct(static_cast<std::uint32_t>(59567 + x), im.Second(1, 29 + x, 5));
        b.Direct(static_cast<std::uint32_t>(59572 + x), im.Second(6, 29 + x, 5));
        b.Direct(static_cast<std::uint32_t>(59577 + x), im.Second(1, 13 - x, 5));
    }
    constexpr int kSel[] = {44, 29, 16, 1};
    for (int k = 0; k < 8; ++k)
        for (int f = 0; f < 36; ++f)
            b.OneCold(static_cast<std::uint32_t>(58112 + 180 * k + 5 * f), 4, 13,
                      im.Second(k, kSel[f / 9], 5 * kC9[f % 9]), f / 9 >= 2, true);
    if (d.pins == 84) {
        ClearPair(b, im, 103, {0, 8}, {0, 2, 5, 7});
        ClearPair(b, im, 103, {3, 11}, {0, 1, 2, 3, 4, 5, 6, 7});
        ClearPair(b, im, 103, {5, 13}, {1, 3, 4, 6});
    } else if (d.pins == 100) {
        ClearPair(b, im, 103, {3, 11}, {0, 1, 2, 3, 4, 5, 6, 7});
    }
    return b.t;
}

// Pair lists of the 2-LAB row-address device: (row, column) of bit b.
constexpr std::pair<int, int> kPairs295[2][72] = {
    {{105, 9},  {101, 9},  {102, 9},  {101, 19}, {102, 19}, {105, 19}, {102, 29}, {105, 29}, {102, 39},
     {105, 39}, {105, 49}, {101, 49}, {105, 59}, {101, 59}, {105, 69}, {101, 69}, {105, 79}, {101, 79},
     {100, 9},  {104, 9},  {100, 19}, {104, 19}, {100, 29}, {104, 29}, {100, 39}, {101, 29}, {104, 39},
     {101, 39}, {100, 49}, {104, 49}, {100, 59}, {104, 59}, {100, 69}, {104, 69}, {100, 79}, {104, 79},
     {100, 0},  {104, 0},  {100, 10}, {104, 10}, {100, 20}, {104, 20}, {100, 30}, {101, 20}, {104, 30},
     {101, 30}, {100, 40}, {104, 40}, {100, 50}, {104, 50}, {100, 60}, {104, 60}, {100, 70}, {104, 70},
     {105, 0},  {101, 0},  {102, 0},  {101, 10}, {102, 10}, {105, 10}, {102, 20}, {105, 20}, {102, 30},
     {105, 30}, {105, 40}, {101, 40}, {105, 50}, {101, 50}, {105, 60}, {101, 60}, {105, 70}, {101, 70}},
    {{105, 9},  {101, 9},  {105, 19}, {101, 19}, {105, 29}, {101, 29}, {105, 39}, {101, 39}, {102, 49},
     {105, 49}, {102, 59}, {105, 59}, {102, 69}, {105, 69}, {102, 79}, {101, 69}, {101, 79}, {105, 79},
     {100, 9},  {104, 9},  {100, 19}, {104, 19}, {100, 29}, {104, 29}, {100, 39}, {104, 39}, {104, 49},
     {101, 49}, {100, 49}, {101, 59}, {100, 59}, {104, 59}, {100, 69}, {104, 69}, {100, 79}, {104, 79},
     {100, 0},  {104, 0},  {100, 10}, {104, 10}, {100, 20}, {104, 20}, {100, 30}, {104, 30}, {104, 40},
     {101, 40}, {100, 40}, {101, 50}, {100, 50}, {104, 50}, {100, 60}, {104, 60}, {100, 70}, {104, 70},
     {105, 0},  {101, 0},  {105, 10}, {101, 10}, {105, 20}, {101, 20}, {105, 30}, {101, 30}, {102, 40},
     {105, 40}, {102, 50}, {105, 50}, {102, 60}, {105, 60}, {102, 70}, {101, 60}, {101, 70}, {105, 70}},
};

std::optional<Translator> Xlat295(const XlatDevice& d) {
    const Image im{19200, 0};
    Builder b;
    constexpr std::uint32_t kSel[] = {128, 160, 192, 224};
    switch (d.subAlgo) {
        case 0: {
            MainArray(b, 2, [&](int k, int i, int j) {
                const int g = j / 10, r = j % 10;
                return im.Main(k, i, r < 5 ? 10 * g + r : 10 * g + 14 - r);
            });
            for (int k = 0; k < 2; ++k)
                for (int m = 0; m < 16; ++m)
                    for (int x = 0; x < 12; ++x)
                        b.Direct(static_cast<std::uint32_t>(14080 + 192 * k + 12 * m + x), im.Main(k, kM12[x], kC16[m]),
                                 kM12[x] == 97);
            for (int k = 0; k < 2; ++k)
                for (int x = 0; x < 72; ++x)
                    b.Direct(static_cast<std::uint32_t>(14464 + 72 * k + x),
                             im.Main(k, kPairs295[k][x].first, kPairs295[k][x].second));
            for (int k = 0; k < 2; ++k)
                for (int x = 0; x < 32; ++x)
                    b.Direct(static_cast<std::uint32_t>(14608 + 32 * k + x),
                             im.Main(k, x % 2 == 0 ? 112 : 113, kC16[x / 2]));
            return b.t;
        }
        case 1:
        case 2: {
            const bool four = d.subAlgo == 1;
            const int labs = four ? 4 : 6;
            const int count =
                four ? CountOf({{44, 8}, {68, 12}, {84, 16}}, d.pins) : CountOf({{68, 8}, {84, 10}, {100, 12}}, d.pins);
            if (count < 0) return std::nullopt;
            MainArray(b, labs, [&](int k, int i, int j) { return im.Main(k, i, j); });
            const std::uint32_t macro = four ? 28160 : 42240, io = four ? 29360 : 44256, sel = four ? 28928 : 43392;
            for (int k = 0; k < labs; ++k)
                for (int m = 0; m < 16; ++m)
                    for (int x = 0; x < 12; ++x)
                        b.Direct(macro + static_cast<std::uint32_t>(192 * k + 12 * m + x), im.Main(k, kM12[x], 5 * m),
                                 kM12[x] == 97);
            for (int k = 0; k < labs; ++k) {
                const auto list = four ? Io4(d.subAlgo1, k, true) : Io6(d.subAlgo1, k);
                if (!list) return std::nullopt;
                b.NoCell(io + static_cast<std::uint32_t>(2 * count * k), count, list->size(), 2);
                for (int e = 0; e < count && e < static_cast<int>(list->size()); ++e)
                    for (int x = 0; x < 2; ++x)
                        b.Direct(io + static_cast<std::uint32_t>(2 * count * k + 2 * e + x),
                                 im.Main(k, 112 + x, 5 * (*list)[e]));
            }
            const int w = four ? 3 : 4, n = four ? 8 : 10, stride = four ? 108 : 144;
            for (int k = 0; k < labs; ++k)
                for (int f = 0; f < 36; ++f)
                    b.OneCold(sel + static_cast<std::uint32_t>(stride * k + w * f), w, n,
                              im.Main(k, static_cast<int>(kSel[f / 9]), 5 * kC9[f % 9]), false, !four);
            if (four) {
                if (d.subAlgo1 == 0) {
                    ClearPair(b, im, 112, {1, 5, 6, 9, 11, 12, 14}, {0, 1, 2, 3});
                    ClearPair(b, im, 112, {8}, {0});
                    ClearPair(b, im, 112, {10}, {1, 2, 3});
                } else if (d.subAlgo1 == 1) {
                    ClearPair(b, im, 112, {1, 6, 9, 14}, {0, 1, 2, 3});
                }
            } else if (d.pins == 68) {
                ClearPair(b, im, 112, {2, 4, 10, 12}, {0, 5});
                ClearPair(b, im, 112, {3, 5, 11, 13}, {1, 2, 3, 4});
            } else if (d.pins == 84) {
                ClearPair(b, im, 112, {3}, {1, 2, 3, 4});
                ClearPair(b, im, 112, {4, 12}, {0, 5});
                ClearPair(b, im, 112, {11}, {2, 3});
                ClearPair(b, im, 112, {13}, {1, 4});
            }
            return b.t;
        }
        case 3:
            MainArray(b, 8, [&](int k, int i, int j) { return im.Main(k, i, j); });
            // The macrocell, I/O and select fuses of this device have no cell
            // in the image: they are kept out, and the operations say so.
            if (d.size > 56320) b.t.unmapped.emplace_back(56320, d.size - 56320);
            return b.t;
        default:
            return std::nullopt;
    }
}

// One fuse through the per-fuse step, with the blank value of its kind.
int Step(std::uint32_t fuse, int bit, int type, int blank) {
    auto& s = OpState;
    const int blankchar = s.blankchar, secchar = s.secchar;
    s.blankchar = s.secchar = blank;
    const int r = CpldFuseRead(fuse, bit, type);
    s.blankchar = blankchar;
    s.secchar = secchar;
    return r;
}

std::uint32_t Gather(const XlatField& f) {
    std::uint32_t bits = 0;
    for (int i = 0; i < f.n; ++i)
        if (GetBufBit(f.bit + kRow * static_cast<std::uint32_t>(i)) & 1) bits |= 1u << i;
    return bits;
}

void Scatter(const XlatField& f, std::uint32_t bits) {
    for (int i = 0; i < f.n; ++i)
        SetBufBit(f.bit + kRow * static_cast<std::uint32_t>(i), static_cast<int>((bits >> i) & 1));
}

constexpr std::uint32_t kCodePattern[4] = {4, 5, 0, 7};

int ReadField(const XlatField& f, int type) {
    switch (f.kind) {
        case XlatKind::Direct: {
            const int raw = GetBufBit(f.bit) & 1;
            const bool blankType = type == kBlank || type == kSecured;
            return Step(f.fuse, blankType || !f.inverted ? raw : raw ^ 1, type, 1);
        }
        case XlatKind::OneCold: {
            std::uint32_t bits = Gather(f);
            const std::uint32_t all = (1u << f.n) - 1;
            if (type == kBlank && f.rawBlank) {
                // An erased select decodes to no valid value: the field is
                // compared as it stands, every bit 1.
                const int bit = bits == all ? 1 : 0;
                for (int s = 0; s < f.w; ++s) {
                    const int r = Step(f.fuse + static_cast<std::uint32_t>(s), bit, type, 1);
                    if (r != kSuccess) {
                        OpState.FailAddr = f.fuse;
                        return r;
                    }
                }
                return kSuccess;
            }
            if (f.reversed) bits = RevBits(bits, f.n);
            const int v = LowOnesCount(bits, f.n);
            for (int s = 0; s < f.w; ++s) {
                const int r = Step(f.fuse + static_cast<std::uint32_t>(s), (v >> (f.w - 1 - s)) & 1, type, 0);
                if (r != kSuccess) return r;
            }
            return kSuccess;
        }
        case XlatKind::Code23: {
            const std::uint32_t pattern = Gather(f);
            int v = -1;
            for (int c = 0; c < 4; ++c)
                if (kCodePattern[c] == pattern) v = c;
            for (int s = 0; s < 2; ++s) {
                const std::uint32_t fuse = f.fuse + static_cast<std::uint32_t>(s);
                // A pattern that is no code reads as erased and never matches
                // a compare.
                int bit = v < 0 ? 1 : (v >> s) & 1;
                if (v < 0 && type != kRead) bit = type == kBlank || type == kSecured ? 0 : (GetBufBit(fuse) & 1) ^ 1;
                const int r = Step(fuse, bit, type, 1);
                if (r != kSuccess) return r;
            }
            return kSuccess;
        }
    }
    return kSuccess;
}

void WriteField(const XlatField& f) {
    switch (f.kind) {
        case XlatKind::Direct:
            SetBufBit(f.bit, (GetBufBit(f.fuse) & 1) ^ (f.inverted ? 1 : 0));
            return;
        case XlatKind::OneCold: {
            int v = 0;
            for (int s = 0; s < f.w; ++s) v = (v << 1) | (GetBufBit(f.fuse + static_cast<std::uint32_t>(s)) & 1);
            std::uint32_t bits = OneZeroMask(v) & ((1u << f.n) - 1);
            if (f.reversed) bits = RevBits(bits, f.n);
            Scatter(f, bits);
            return;
        }
        case XlatKind::Code23: {
            const int v = (GetBufBit(f.fuse) & 1) | ((GetBufBit(f.fuse + 1) & 1) << 1);
            Scatter(f, kCodePattern[v]);
            return;
        }
    }
}

}  // namespace

std::optional<Translator> MakeMax7kTranslator(const XlatDevice& dev) {
    switch (dev.algo) {
        case 295:
            return Xlat295(dev);
        case 296:
            return Xlat296(dev);
        case 299:
            return XlatMax7128_299(dev);
        default:
            return std::nullopt;
    }
}

int RunTranslator(const Translator& t, int type) {
    for (const auto& [first, count] : t.unmapped) {
        const std::uint32_t last = first + count - 1;
        if (type == kProgram)
            LogPrintf("Fuses %u to %u have no cell in this device: they were not written.", first, last);
        else
            LogPrintf("Fuses %u to %u have no cell in this device: they were not checked.", first, last);
    }
    if (type == kProgram) {
        for (const XlatField& f : t.fields) WriteField(f);
        for (std::uint32_t bit : t.clears) SetBufBit(bit, 0);
        return kSuccess;
    }
    for (const XlatField& f : t.fields) {
        const int r = ReadField(f, type);
        if (r != kSuccess) return r;
    }
    if (type == kRead)
        for (std::uint32_t fuse : t.readOnes) SetBufBit(fuse, 1);
    return kSuccess;
}

}  // namespace fennick
