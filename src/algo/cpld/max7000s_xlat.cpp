#include "algo/cpld/max7000s_xlat.h"

#include <algorithm>
#include <array>

#include "algo/cpld/fuse_step.h"
#include "algo/cpld/max7000_xlat.h"
#include "buffer/device_buffer.h"
#include "core/log.h"
#include "core/result.h"
#include "engine/op_state.h"

namespace fennick {
namespace {

constexpr int kProgram = 1, kSecured = 6;
constexpr int kTerms = 80, kInputs = 88, kFirstTermRow = 2;
constexpr std::uint32_t kLabFuses = 7040;

// Column of the first product term of each LAB (also the base of its
// macrocell columns).
constexpr std::array<int, 2> kLab7032{0, 103};
constexpr std::array<int, 4> kLab7064{80, 0, 200, 280};
constexpr std::array<int, 8> kLab7128{240, 160, 80, 0, 396, 476, 556, 636};

// A field of a fixed list: fuses follow one another from the list's base.
struct Cell {
    int row, column, count, kind;
};

// Two select registers and a feedback switch of each block.
constexpr Cell kFixed7032[] = {{11, 84, 4, 1}, {7, 84, 1, 0},  {18, 84, 4, 0}, {17, 84, 1, 0},
                               {18, 83, 4, 0}, {17, 83, 1, 0}, {12, 84, 4, 0}, {16, 84, 1, 0},
                               {12, 83, 4, 0}, {16, 83, 1, 0}, {5, 84, 4, 1},  {6, 84, 1, 0}};
constexpr Cell kFixed7064[] = {{19, 178, 8, 1}, {11, 178, 1, 0}, {30, 178, 8, 0}, {29, 178, 1, 0},
                               {30, 179, 8, 0}, {29, 179, 1, 0}, {20, 178, 8, 0}, {28, 178, 1, 0},
                               {20, 179, 8, 0}, {28, 179, 1, 0}, {9, 178, 8, 1},  {10, 178, 1, 0}};
constexpr Cell kFixed7128[] = {{29, 356, 13, 1}, {16, 356, 1, 0}, {45, 356, 13, 0}, {44, 356, 1, 0},
                               {45, 357, 13, 0}, {44, 357, 1, 0}, {30, 356, 13, 0}, {43, 356, 1, 0},
                               {30, 357, 13, 0}, {43, 357, 1, 0}, {14, 356, 13, 1}, {15, 356, 1, 0}};
constexpr Cell kTail7032[] = {{2, 83, 3, 0}, {6, 83, 1, 0}, {2, 80, 16, 0}, {2, 81, 16, 0}};
constexpr Cell kTail7064[] = {{2, 179, 3, 0}, {6, 179, 1, 0}, {2, 199, 32, 0}};
constexpr Cell kTail7128[] = {{2, 357, 3, 0}, {6, 357, 1, 0}, {2, 395, 32, 0}};

// The I/O code columns of the 4-LAB B map in its 44-pin package, and the
// row-94 pairs that package programs 0.
constexpr int kIo44[] = {80,  90,  95,  100, 115, 130, 145, 155, 0,   10,  15,  20,  35,  40,  65,  75,
                         200, 210, 215, 220, 235, 240, 265, 275, 280, 290, 295, 300, 315, 320, 345, 355};
constexpr int kClear44[] = {85,  105, 110, 120, 125, 135, 140, 150, 5,   25,  30,  45,  50,  55,  60,  70,
                            205, 225, 230, 245, 250, 255, 260, 270, 285, 305, 310, 325, 330, 335, 340, 350};

struct Builder {
    Max7kSTranslator t;
    explicit Builder(int length) { t.rowLength = length; }
    void Add(std::uint32_t fuse, int row, int column, int count, int kind) {
        t.fields.push_back({fuse, row, column, count, kind});
    }
    // A list whose fuses follow one another from base.
    template <std::size_t N>
    void List(std::uint32_t base, const Cell (&cells)[N]) {
        for (const Cell& c : cells) {
            Add(base, c.row, c.column, c.count, c.kind);
            base += static_cast<std::uint32_t>(c.count);
        }
    }
    // Each product-term column: 88 fuses in rows 2 to 89.
    template <std::size_t N>
    void MainArray(const std::array<int, N>& labs) {
        for (std::size_t k = 0; k < N; ++k)
            for (int j = 0; j < kTerms; ++j)
                Add(kLabFuses * static_cast<std::uint32_t>(k) + static_cast<std::uint32_t>(kInputs * j), kFirstTermRow,
                    labs[k] + j, kInputs, 0);
        t.mainFields = t.fields.size();
    }
    // Macrocells of 14, 13 or 12 fuses in rows 90 to 92.
    template <std::size_t N>
    void Macrocells(std::uint32_t base, const std::array<int, N>& labs, int fuses) {
        for (int m = 0; m < static_cast<int>(N) * 16; ++m) {
            const int d = labs[static_cast<std::size_t>(m / 16)] + 5 * (m % 16);
            const std::uint32_t f = base + static_cast<std::uint32_t>(fuses * m);
            Add(f, 90, d, 5, 2);
            Add(f + 5, 91, d, 5, 2);
            if (fuses == 12) {
                Add(f + 10, 92, d, 1, 2);
                Add(f + 11, 92, d + 1, 1, 4);
            } else {
                Add(f + 10, 92, d, fuses - 10, 2);
            }
        }
    }
    // Select fields of the 2- and 4-LAB parts: group g = (f / 9) mod 4
    // starts at starts[g] (up for the first two, down for the others), the
    // column is columns[f / 36] + 2 (f mod 9). A field of width fuses is
    // direct (kind up/down 0/1) or a one-cold select (kinds up and up + 1).
    template <std::size_t N>
    void Selects(std::uint32_t base, int fields, const std::array<int, 4>& starts, const std::array<int, N>& columns,
                 int fuses, int count, int upKind) {
        for (int f = 0; f < fields; ++f) {
            const int g = (f / 9) % 4;
            const int column = columns[static_cast<std::size_t>(f / 36)] + 2 * (f % 9);
            Add(base + static_cast<std::uint32_t>(fuses * f), starts[static_cast<std::size_t>(g)], column, count,
                g < 2 ? upKind : upKind + 1);
        }
    }
    void Clear(int row, int column) { t.clears.emplace_back(row, column); }
};

constexpr std::array<int, 4> kStarts7032{18, 12, 11, 5}, kStarts7064{30, 20, 19, 9};
constexpr std::array<int, 2> kSel7032{85, 86};
constexpr std::array<int, 4> kSel7064{160, 181, 182, 161};

int Io7032(int m) { return m < 16 ? 1 + 5 * m : 104 + 5 * (m - 16); }

}  // namespace

int Max7kSFieldFuses(const Max7kSField& f) {
    switch (f.kind) {
        case 4:
            return 1;
        case 5:
        case 6:
        case 9:
            return 2;
        case 7:
        case 8:
            return 3;
        default:
            return f.count;
    }
}

std::vector<std::pair<int, int>> Max7kSFieldCells(const Max7kSField& f) {
    std::vector<std::pair<int, int>> cells;
    const int r = f.row, c = f.column;
    switch (f.kind) {
        case 0:
        case 1:
            for (int i = 0; i < f.count; ++i) cells.emplace_back(f.kind == 0 ? r + i : r - i, c);
            break;
        case 2:
        case 3:
            for (int i = 0; i < f.count; ++i) cells.emplace_back(r, f.kind == 2 ? c + i : c - i);
            break;
        case 4:
            cells.emplace_back(r, c);
            break;
        case 5:
        case 6:
        case 7:
        case 8: {
            const int n = f.kind <= 6 ? 4 : 8;
            const bool up = f.kind == 5 || f.kind == 7;
            for (int i = 0; i < n; ++i) cells.emplace_back(up ? r + i : r - i, c);
            break;
        }
        case 9:
            cells = {{r + 1, c + 1}, {r + 1, c}, {r, c + 4}};  // X, Y, Z
            break;
        default:
            break;
    }
    return cells;
}

Max7kSTranslator XlatMax7032S_297(int subAlgo1) {
    Builder b(183);
    b.MainArray(kLab7032);
    b.Macrocells(14080, kLab7032, 14);
    b.Selects(14528, 72, kStarts7032, kSel7032, 4, 4, 0);
    b.List(14816, kFixed7032);
    if (subAlgo1 == 3) {
        // The I/O cells in pairs of macrocells, ten columns a pair.
        for (int half = 0; half < 2; ++half)
            for (int k = 0; k < 8; ++k) {
                const int a = 103 * half + 10 * k;
                const std::uint32_t f = (half ? 14942u : 14846u) + 12u * static_cast<std::uint32_t>(k);
                b.Add(f, 93, a, 1, 2);
                b.Add(f + 1, 93, a + 2, 3, 2);
                b.Add(f + 4, 94, a, 2, 2);
                b.Add(f + 6, 93, a + 5, 1, 2);
                b.Add(f + 7, 93, a + 7, 3, 2);
                b.Add(f + 10, 94, a + 5, 2, 2);
            }
        b.List(15038, kTail7032);
        return b.t;
    }
    for (int m = 0; m < 32; ++m) {
        const int d = kLab7032[static_cast<std::size_t>(m / 16)] + 5 * (m % 16);
        b.Add(14846 + 7u * static_cast<std::uint32_t>(m), 93, d, 5, 2);
        b.Add(14851 + 7u * static_cast<std::uint32_t>(m), 94, d, 2, 2);
    }
    b.List(15070, kTail7032);
    return b.t;
}

Max7kSTranslator XlatMax7032SB_297() {
    Builder b(183);
    b.MainArray(kLab7032);
    b.Macrocells(14080, kLab7032, 12);
    b.Selects(14464, 72, kStarts7032, kSel7032, 2, 1, 5);
    for (int m = 0; m < 32; ++m) b.Add(14608 + 2u * static_cast<std::uint32_t>(m), 94, Io7032(m), 2, 3);
    b.Clear(10, 84);
    b.Clear(19, 84);
    b.Clear(2, 83);
    b.Clear(6, 83);
    for (int l = 0; l < 16; ++l) {
        b.Clear(93, 5 * l);
        b.Clear(93, 103 + 5 * l);
    }
    return b.t;
}

// The C maps of the 2- and 4-LAB parts: the product terms, 13 macrocell
// fuses, the selects, the fixed list, six fuses an I/O cell (output enable
// and the two codes around it) and three tail fields.
struct CMap {
    int rowLength;
    std::uint32_t macrocells, selects;
    int selectFuses;  // fuses of a select field (as many cells)
    std::uint32_t fixed, io, tail;
    int tailRow, lastRow;
};

template <std::size_t L, std::size_t S, std::size_t F>
Max7kSTranslator XlatCMap(const CMap& m, const std::array<int, L>& labs, const std::array<int, 4>& starts,
                          const std::array<int, S>& sel, const Cell (&fixed)[F], int (*io)(int)) {
    Builder b(m.rowLength);
    b.MainArray(labs);
    b.Macrocells(m.macrocells, labs, 13);
    b.Selects(m.selects, static_cast<int>(36 * L), starts, sel, m.selectFuses, m.selectFuses, 0);
    b.List(m.fixed, fixed);
    for (int c = 0; c < static_cast<int>(16 * L); ++c) {
        const int e = io(c);
        const std::uint32_t f = m.io + 6u * static_cast<std::uint32_t>(c);
        b.Add(f, 94, e, 2, 3);
        b.Add(f + 2, 93, e + 3, 1, 2);
        b.Add(f + 3, 93, e - 1, 3, 2);
    }
    b.Add(m.tail, 2, m.tailRow, 3, 0);
    b.Add(m.tail + 10, 6, m.tailRow, 1, 0);
    b.Add(m.tail + 11, 2, m.lastRow, 16, 0);
    return b.t;
}

int Io7064C(int c) {
    constexpr std::array<int, 4> kIoBase{81, 1, 201, 281};
    return kIoBase[static_cast<std::size_t>(c / 16)] + 5 * (c % 16);
}

Max7kSTranslator XlatMax7032SC_297() {
    return XlatCMap({183, 14080, 14496, 4, 14784, 14814, 15006, 83, 80}, kLab7032, kStarts7032, kSel7032, kFixed7032,
                    Io7032);
}

Max7kSTranslator XlatMax7064S_297(int subAlgo1) {
    Builder b(360);
    b.MainArray(kLab7064);
    b.Macrocells(28160, kLab7064, 14);
    b.Selects(29056, 144, kStarts7064, kSel7064, 8, 8, 0);
    b.List(30208, kFixed7064);
    for (int m = 0; m < 64; ++m) {
        const int d = kLab7064[static_cast<std::size_t>(m / 16)] + 5 * (m % 16);
        const auto mu = static_cast<std::uint32_t>(m);
        if (subAlgo1 == 3) {
            b.Add(30262 + 6 * mu, 93, d, 1, 2);
            b.Add(30263 + 6 * mu, 93, d + 2, 3, 2);
            b.Add(30266 + 6 * mu, 94, d, 2, 2);
        } else {
            b.Add(30262 + 7 * mu, 93, d, 5, 2);
            b.Add(30267 + 7 * mu, 94, d, 2, 2);
        }
    }
    b.List(subAlgo1 == 3 ? 30646 : 30710, kTail7064);
    return b.t;
}

Max7kSTranslator XlatMax7064SB_297(int pins) {
    Builder b(360);
    b.MainArray(kLab7064);
    b.Macrocells(28160, kLab7064, 12);
    b.Selects(28928, 144, kStarts7064, kSel7064, 3, 1, 7);
    const bool pins44 = pins == 44;
    for (int m = 0; m < (pins44 ? 32 : 64); ++m) {
        const int c = pins44 ? kIo44[m] : kLab7064[static_cast<std::size_t>(m / 16)] + 5 * (m % 16);
        b.Add(29360 + 2u * static_cast<std::uint32_t>(m), 93, c, 1, 9);
    }
    b.Clear(16, 178);
    b.Clear(34, 179);
    b.Clear(2, 179);
    b.Clear(6, 179);
    for (int l = 0; l < 32; ++l) {
        b.Clear(93, 5 * l);
        b.Clear(93, 200 + 5 * l);
    }
    if (pins44)
        for (int x : kClear44) {
            b.Clear(94, x);
            b.Clear(94, x + 1);
        }
    return b.t;
}

Max7kSTranslator XlatMax7064SC_297() {
    return XlatCMap({360, 28160, 28992, 8, 30144, 30198, 30582, 179, 199}, kLab7064, kStarts7064, kSel7064, kFixed7064,
                    Io7064C);
}

Max7kSTranslator XlatMax7128S_297(int subAlgo1) {
    Builder b(716);
    b.MainArray(kLab7128);
    if (subAlgo1 == 1 || subAlgo1 == 2) return b.t;
    b.Macrocells(56320, kLab7128, 14);
    // Select blocks: 13 fuses up or down a column, then one in a row of its own.
    constexpr int kStart[4] = {45, 30, 29, 14}, kSingle[4] = {44, 43, 16, 15};
    constexpr int kColumn[8] = {320, 338, 359, 377, 378, 360, 339, 321};
    for (int j = 0; j < 32; ++j) {
        const int g = j % 4;
        for (int k = 0; k < 9; ++k) {
            const int column = kColumn[j / 4] + 2 * k;
            const std::uint32_t f = 58112 + 126u * static_cast<std::uint32_t>(j) + 14u * static_cast<std::uint32_t>(k);
            b.Add(f, kStart[g], column, 13, g < 2 ? 0 : 1);
            b.Add(f + 13, kSingle[g], column, 1, 0);
        }
    }
    b.List(62144, kFixed7128);
    if (subAlgo1 == 0) return b.t;
    for (int j = 0; j < 8; ++j) {
        int w = 0;
        for (int k = 0; k < 12; ++k) {
            const int c = kLab7128[static_cast<std::size_t>(j)] + w;
            const std::uint32_t f = 62228 + 72u * static_cast<std::uint32_t>(j) + 6u * static_cast<std::uint32_t>(k);
            b.Add(f, 93, c, 1, 2);
            b.Add(f + 1, 93, c + 2, 3, 2);
            b.Add(f + 4, 94, c, 2, 2);
            w += k == 0 || k == 4 || k == 6 || k == 10 ? 10 : 5;
        }
    }
    b.List(62804, kTail7128);
    return b.t;
}

std::optional<Max7kSTranslator> MakeMax7kSTranslator(int subAlgo, int subAlgo1, int pins) {
    if (subAlgo1 < 0 || subAlgo1 > 3) return std::nullopt;
    switch (subAlgo) {
        case 0:
            return subAlgo1 == 1   ? XlatMax7032SB_297()
                   : subAlgo1 == 2 ? XlatMax7032SC_297()
                                   : XlatMax7032S_297(subAlgo1);
        case 1:
            return subAlgo1 == 1   ? XlatMax7064SB_297(pins)
                   : subAlgo1 == 2 ? XlatMax7064SC_297()
                                   : XlatMax7064S_297(subAlgo1);
        case 2:
            return XlatMax7128S_297(subAlgo1);
        default:
            return std::nullopt;
    }
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> Max7kSUnmapped(const Max7kSTranslator& t, std::uint32_t size) {
    std::vector<bool> held(size, false);
    for (const Max7kSField& f : t.fields)
        for (int s = 0; s < Max7kSFieldFuses(f); ++s)
            if (f.fuse + static_cast<std::uint32_t>(s) < size) held[f.fuse + static_cast<std::uint32_t>(s)] = true;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
    for (std::uint32_t f = 0; f < size; ++f) {
        if (held[f]) continue;
        if (!runs.empty() && runs.back().first + runs.back().second == f)
            ++runs.back().second;
        else
            runs.emplace_back(f, 1);
    }
    return runs;
}

int XlatFuseMax7kS_297(std::uint32_t fuse, std::int64_t image, int type, int rdData) {
    auto& s = OpState;
    s.FailAddr = fuse;
    if (type == kProgram) {
        if (image >= 0) SetBufBit(static_cast<std::uint32_t>(image), GetBufBit(fuse) & 1);
        return kSuccess;
    }
    // The blank value of the step: a plain cell reads erased as the blank
    // value, a select or an inverted cell stands for 0.
    const int blankchar = s.blankchar, secchar = s.secchar;
    const int blank = image == -1 ? 0 : blankchar;
    s.blankchar = s.secchar = blank;
    const int r = CpldFuseRead(fuse, rdData & 1, type);
    s.blankchar = blankchar;
    s.secchar = secchar;
    return r;
}

int XlatFieldMax7kS_297(const Max7kSTranslator& t, const Max7kSField& f, int type) {
    const auto cells = Max7kSFieldCells(f);
    auto bit = [&t](const std::pair<int, int>& cell) {
        return kMax7kSImage + static_cast<std::uint32_t>(cell.first * t.rowLength + cell.second);
    };
    auto fuseBit = [&f](int s) { return GetBufBit(f.fuse + static_cast<std::uint32_t>(s)) & 1; };
    switch (f.kind) {
        case 0:
        case 1:
        case 2:
        case 3:
            for (int i = 0; i < f.count; ++i) {
                const std::uint32_t image = bit(cells[static_cast<std::size_t>(i)]);
                const int r =
                    XlatFuseMax7kS_297(f.fuse + static_cast<std::uint32_t>(i), image, type, GetBufBit(image) & 1);
                if (r != kSuccess) return r;
            }
            return kSuccess;
        case 4: {
            const std::uint32_t image = bit(cells[0]);
            if (type == kProgram) {
                OpState.FailAddr = f.fuse;
                SetBufBit(image, fuseBit(0) ^ 1);
                return kSuccess;
            }
            return XlatFuseMax7kS_297(f.fuse, -1, type, (GetBufBit(image) & 1) ^ 1);
        }
        case 5:
        case 6:
        case 7:
        case 8: {
            const int fuses = Max7kSFieldFuses(f);
            if (type == kProgram) {
                int v = 0;
                for (int s = 0; s < fuses; ++s) v = (v << 1) | fuseBit(s);
                const std::uint32_t mask = OneZeroMask(v);
                for (std::size_t i = 0; i < cells.size(); ++i) SetBufBit(bit(cells[i]), (mask >> i) & 1);
                return kSuccess;
            }
            std::uint32_t bits = 0;
            for (std::size_t i = 0; i < cells.size(); ++i)
                if (GetBufBit(bit(cells[i])) & 1) bits |= 1u << i;
            const int v = LowOnesCount(bits, 8);
            for (int s = 0; s < fuses; ++s) {
                const int r =
                    XlatFuseMax7kS_297(f.fuse + static_cast<std::uint32_t>(s), -1, type, v >> (fuses - 1 - s));
                if (r != kSuccess) return r;
            }
            return kSuccess;
        }
        case 9: {
            constexpr int kPattern[4] = {4, 5, 0, 7};
            if (type == kProgram) {
                const int p = kPattern[fuseBit(0) | (fuseBit(1) << 1)];
                for (std::size_t i = 0; i < 3; ++i) SetBufBit(bit(cells[i]), (p >> i) & 1);
                return kSuccess;
            }
            int p = 0;
            for (std::size_t i = 0; i < 3; ++i) p |= (GetBufBit(bit(cells[i])) & 1) << i;
            const int v = p == 5 ? 1 : p == 0 ? 2 : p == 7 ? 3 : 0;  // 4 and any other pattern: 0
            for (int s = 0; s < 2; ++s) {
                const int r = XlatFuseMax7kS_297(f.fuse + static_cast<std::uint32_t>(s), -2, type, v >> s);
                if (r != kSuccess) return r;
            }
            return kSuccess;
        }
        default:
            return kFailure;
    }
}

int RunMax7kSTranslator(const Max7kSTranslator& t, int type, std::uint32_t size) {
    if (type != kSecured)
        for (const auto& [first, count] : Max7kSUnmapped(t, size))
            LogPrintf(type == kProgram ? "Fuses %u to %u have no cell in this device: they were not written."
                                       : "Fuses %u to %u have no cell in this device: they were not checked.",
                      first, first + count - 1);
    const std::size_t end = type == kSecured ? t.mainFields : t.fields.size();
    for (std::size_t i = 0; i < end; ++i) {
        const int r = XlatFieldMax7kS_297(t, t.fields[i], type);
        if (r != kSuccess) return r;
    }
    if (type == kProgram)
        for (const auto& [row, column] : t.clears)
            SetBufBit(kMax7kSImage + static_cast<std::uint32_t>(row * t.rowLength + column), 0);
    return kSuccess;
}

}  // namespace fennick
