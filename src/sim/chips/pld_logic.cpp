// The output cells of the 16V8, 20V8 and 22V10 classes, as their data sheets
// draw them. The AND array has one row of fuses a product term, a pair of
// columns (true, complement) an input or feedback: fuse term * columns +
// column, 0 connects the column, and a term with no column connected holds.
//
// 16V8 and 20V8: eight cells (pins 19 to 12, or 22 to 15), eight terms each;
// then the XOR fuses (1: active high), the user signature, AC1 a cell, the
// term-disable fuses (0 turns a term off), SYN and AC0.
//  - simple (SYN 1, AC0 0): AC1 1 makes the cell an input, AC1 0 a
//    combinational output of all eight terms, always on; the two middle
//    cells have no feedback;
//  - complex (SYN 1, AC0 1): the first term enables the output, the other
//    seven are ORed; the two outer cells have no feedback, their columns
//    carry pins 1 and 11 (or 13);
//  - registered (SYN 0, AC0 1): pin 1 clocks and pin 11 (or 13), low, enables
//    the registered cells (AC1 0: all eight terms into the register, the pin
//    shows its inverted output, fed back as shown); the others are complex.
// 22V10: the first term resets every register at once, the last one presets
// them at the clock; ten cells on pins 23 to 14 with 8, 10, 12, 14, 16, 16,
// 14, 12, 10 and 8 terms after an output-enable term; S0 (1: active high) and
// S1 (0: registered) a cell from fuse 5808. Registers feed back their
// inverted output whatever the polarity; a combinational cell feeds back its
// pin. Registers come up reset. The 26V12 works alike with twelve cells, and
// so does the 26CV12, whose 122 terms of 52 columns carry S0 and S1 of cell n
// at 6344 + 2n and 6345 + 2n as the 22V10's pairs.
// 16L8: eight combinational cells on pins 19 to 12, active low, the first
// term of each enabling the output and the other seven ORed, the array
// columns as in the 16V8's complex architecture; no other fuses.
// 16R4, 16R6, 16R8: the 16L8's 2048 array fuses and no others. The middle
// four, six or all eight cells are registered: their eight terms ORed into
// the register, clocked by pin 1, the pin showing the inverted output while
// pin 11 is low, fed back as it shows; the outer cells are 16L8 cells. The
// fuse numbering (term = 8 x cell + row, 32 columns a term) is the
// programming layout's; the order of the array columns is the model's own,
// that of the 16V8's registered architecture, which stands in for these parts.
#include "sim/chips/pld_logic.h"

namespace fennick::sim {
namespace {

constexpr int kCellTerms = 8;
constexpr int k16Columns[] = {2, 1, 3, 18, 4, 17, 5, 16, 6, 15, 7, 14, 8, 13, 9, 11};
constexpr int k16Registered[] = {2, 19, 3, 18, 4, 17, 5, 16, 6, 15, 7, 14, 8, 13, 9, 12};
constexpr int k16Simple[] = {2, 1, 3, 19, 4, 18, 5, 17, 6, 14, 7, 13, 8, 12, 9, 11};
constexpr int k20Columns[] = {2, 1, 3, 23, 4, 21, 5, 20, 6, 19, 7, 18, 8, 17, 9, 16, 10, 14, 11, 13};
constexpr int k20Registered[] = {2, 22, 3, 23, 4, 21, 5, 20, 6, 19, 7, 18, 8, 17, 9, 16, 10, 14, 11, 15};
constexpr int k20Simple[] = {2, 1, 3, 23, 4, 22, 5, 21, 6, 20, 7, 17, 8, 16, 9, 15, 10, 14, 11, 13};
constexpr int k22Columns[] = {1, 23, 2, 22, 3, 21, 4, 20, 5, 19, 6, 18, 7, 17, 8, 16, 9, 15, 10, 14, 11, 13};

constexpr int k22Terms[] = {8, 10, 12, 14, 16, 16, 14, 12, 10, 8};
constexpr int k22Pins[] = {23, 22, 21, 20, 19, 18, 17, 16, 15, 14};
constexpr int k26Columns[] = {1,  27, 2,  26, 3,  25, 4,  24, 5,  23, 6,  22, 8,
                              20, 9,  19, 10, 18, 11, 17, 12, 16, 13, 15, 14, 28};
constexpr int k26Terms[] = {8, 8, 10, 12, 14, 16, 16, 14, 12, 10, 8, 8};
constexpr int k26Pins[] = {27, 26, 25, 24, 23, 22, 20, 19, 18, 17, 16, 15};
constexpr int k26CVTerms[] = {8, 8, 8, 8, 10, 12, 12, 10, 8, 8, 8, 8};

// The output cells of the 22V10 kinds: the array's columns, the cells in term
// order (pin, ORed terms after the enable term), where each cell's S0 and S1
// are, and the preset term after the last cell.
struct WideCells {
    const int* columns;
    int pairs;
    const int* pins;
    const int* terms;
    int cells;
    int s0, s1, step;  // S0 of cell n at s0 + step n, S1 at s1 + step n
    int presetTerm;
};
constexpr WideCells k22V10{k22Columns, 22, k22Pins, k22Terms, 10, 5808, 5809, 2, 131};
// The 26V12: 150 terms of 52 columns, with the term counts of its output
// blocks; four fuses a cell from 7800 (cell n: 7800 + n, 7812 + n, 7824 + n,
// 7836 + n). That the first two are S0 and S1 as on the 22V10 (the other two
// left unused), the order of the columns and the pin of each cell are the
// model's own.
constexpr WideCells k26V12{k26Columns, 26, k26Pins, k26Terms, 12, 7800, 7812, 1, 149};
// The 26CV12: 122 terms of 52 columns, the architecture pairs from 6344.
// Its pinout is the 26V12's; how its 108 ORed terms spread over the twelve
// cells (above), with the reset term first and the preset term last, is the
// model's own.
constexpr WideCells k26CV12{k26Columns, 26, k26Pins, k26CVTerms, 12, 6344, 6345, 2, 121};

const WideCells* WideCellsOf(PldLogicKind kind) {
    switch (kind) {
        case PldLogicKind::Cells22V10:
            return &k22V10;
        case PldLogicKind::Cells26V12:
            return &k26V12;
        case PldLogicKind::Cells26CV12:
            return &k26CV12;
        default:
            return nullptr;
    }
}

// The cells (0 at pin 19) that a registered PAL kind clocks.
int RegisteredCells(PldLogicKind kind) {
    switch (kind) {
        case PldLogicKind::Cells16R4:
            return 0x3C;
        case PldLogicKind::Cells16R6:
            return 0x7E;
        case PldLogicKind::Cells16R8:
            return 0xFF;
        default:
            return 0;
    }
}

}  // namespace

PldLogicKind PldLogicKindOfMap(int fuses) {
    switch (fuses) {
        case 2194:
        case 2195:
            return PldLogicKind::Cells16V8;
        case 2706:
        case 2707:
            return PldLogicKind::Cells20V8;
        case 5892:
        case 5893:
            return PldLogicKind::Cells22V10;
        default:
            return PldLogicKind::None;
    }
}

int PldLogicPinCount(PldLogicKind kind) {
    switch (kind) {
        case PldLogicKind::Cells20V8:
        case PldLogicKind::Cells22V10:
            return 24;
        case PldLogicKind::Cells26V12:
        case PldLogicKind::Cells26CV12:
            return 28;
        default:
            return 20;
    }
}

PldLogic::Setup PldLogic::Configure(const FuseFn& fuse) const {
    Setup st;
    if (const WideCells* w = WideCellsOf(kind_)) {
        st.columnPins = w->columns;
        st.pairs = w->pairs;
        st.clockPin = 1;
        st.arTerm = 0;
        st.spTerm = w->presetTerm;
        int term = 1;
        for (int n = 0; n < w->cells; ++n) {
            Cell c;
            c.pin = w->pins[n];
            c.oeTerm = term;
            c.enable = Enable::Term;
            c.firstTerm = term + 1;
            c.terms = w->terms[n];
            c.activeHigh = fuse(w->s0 + w->step * n);
            c.registered = !fuse(w->s1 + w->step * n);
            st.cells.push_back(c);
            term += w->terms[n] + 1;
        }
        return st;
    }
    if (const int clocked = RegisteredCells(kind_); kind_ == PldLogicKind::Cells16L8 || clocked) {
        st.columnPins = clocked ? k16Registered : k16Columns;
        st.pairs = 16;
        st.clockPin = 1;
        st.oePin = 11;
        for (int n = 0; n < kCellTerms; ++n) {
            Cell c;
            c.pin = 19 - n;
            if ((clocked >> n) & 1) {
                c.enable = Enable::OePin;
                c.registered = true;
                c.firstTerm = n * kCellTerms;
                c.terms = kCellTerms;
            } else {
                c.enable = Enable::Term;
                c.oeTerm = n * kCellTerms;
                c.firstTerm = c.oeTerm + 1;
                c.terms = kCellTerms - 1;
            }
            st.cells.push_back(c);
        }
        return st;
    }
    const bool v16 = kind_ == PldLogicKind::Cells16V8;
    const int columns = v16 ? 32 : 40;
    const int xorFuse = 64 * columns, ac1 = xorFuse + 72, syn = xorFuse + 144, ac0 = syn + 1;
    st.pairs = columns / 2;
    st.clockPin = 1;
    st.oePin = v16 ? 11 : 13;
    st.ptdFirst = xorFuse + 80;
    const bool simple = fuse(syn) && !fuse(ac0), complex = fuse(syn) && fuse(ac0), registered = !fuse(syn) && fuse(ac0);
    st.columnPins = simple ? (v16 ? k16Simple : k20Simple)
                           : registered ? (v16 ? k16Registered : k20Registered) : (v16 ? k16Columns : k20Columns);
    for (int n = 0; n < kCellTerms; ++n) {
        Cell c;
        c.pin = (v16 ? 19 : 22) - n;
        c.activeHigh = fuse(xorFuse + n);
        const int base = n * kCellTerms;
        const bool a1 = fuse(ac1 + n);
        c.firstTerm = base + 1;
        c.terms = kCellTerms - 1;
        if (simple) {
            c.enable = a1 ? Enable::Never : Enable::Always;
            c.firstTerm = base, c.terms = kCellTerms;
        } else if (complex || (registered && a1)) {
            c.enable = a1 ? Enable::Term : Enable::Always;
            c.oeTerm = base;
        } else if (registered) {
            c.enable = Enable::OePin;
            c.registered = true;
            c.firstTerm = base, c.terms = kCellTerms;
        }
        st.cells.push_back(c);
    }
    return st;
}

bool PldLogic::Term(const FuseFn& fuse, const Setup& st, int t, const std::vector<int>& columns) const {
    if (st.ptdFirst >= 0 && !fuse(st.ptdFirst + t)) return false;
    const int width = 2 * st.pairs;
    for (int c = 0; c < width; ++c) {
        if (fuse(t * width + c)) continue;
        const int v = columns[static_cast<std::size_t>(c / 2)];
        if ((c % 2 ? !v : v) == 0) return false;
    }
    return true;
}

bool PldLogic::Sum(const FuseFn& fuse, const Setup& st, const Cell& c, const std::vector<int>& columns) const {
    for (int t = c.firstTerm; t < c.firstTerm + c.terms; ++t)
        if (Term(fuse, st, t, columns)) return true;
    return false;
}

void PldLogic::Run(const FuseFn& fuse, const LevelFn& level, const DriveFn& drive) {
    if (kind_ == PldLogicKind::None) return;
    const Setup st = Configure(fuse);
    const std::size_t cells = st.cells.size();
    auto outside = [&](int pin) {
        const int l = level(pin);
        return l < 0 ? 1 : l;  // inputs float high
    };
    std::vector<int> out(cells, -1), columns(static_cast<std::size_t>(st.pairs));
    auto fillColumns = [&] {
        for (int p = 0; p < st.pairs; ++p) {
            const int pin = st.columnPins[p];
            int v = -1;
            for (std::size_t k = 0; k < cells; ++k) {
                if (st.cells[k].pin != pin) continue;
                if (st.cells[k].registered) v = !q_[k];
                else v = out[k];
            }
            columns[static_cast<std::size_t>(p)] = v < 0 ? outside(pin) : v;
        }
    };
    auto registerPin = [&](std::size_t k) {
        // The 16V8, 20V8 and 16R cells show the register's inverted output.
        if (!WideCellsOf(kind_)) return q_[k] ? 0 : 1;
        return st.cells[k].activeHigh ? q_[k] : !q_[k];
    };
    auto settle = [&] {
        // Feedback settles within a few passes for any design without a loop.
        for (std::size_t pass = 0; pass < cells + 2; ++pass) {
            fillColumns();
            std::vector<int> next(cells, -1);
            for (std::size_t k = 0; k < cells; ++k) {
                const Cell& c = st.cells[k];
                bool on = false;
                switch (c.enable) {
                    case Enable::Never:
                        break;
                    case Enable::Always:
                        on = true;
                        break;
                    case Enable::Term:
                        on = Term(fuse, st, c.oeTerm, columns);
                        break;
                    case Enable::OePin:
                        on = outside(st.oePin) == 0;
                        break;
                }
                if (!on) continue;
                if (c.registered) next[k] = registerPin(k);
                else next[k] = Sum(fuse, st, c, columns) == c.activeHigh ? 1 : 0;
            }
            if (next == out) break;
            out = next;
        }
    };

    settle();
    const int clock = outside(st.clockPin);
    if (lastClock_ == 0 && clock == 1) {
        fillColumns();
        const bool preset = st.spTerm >= 0 && Term(fuse, st, st.spTerm, columns);
        std::array<int, kMaxCells> d = q_;
        for (std::size_t k = 0; k < cells; ++k) {
            const Cell& c = st.cells[k];
            if (!c.registered) continue;
            const bool sum = Sum(fuse, st, c, columns);
            if (WideCellsOf(kind_)) d[k] = preset || sum;
            else d[k] = c.activeHigh ? !sum : sum;
        }
        q_ = d;
        settle();
    }
    lastClock_ = clock;
    if (st.arTerm >= 0) {
        fillColumns();
        if (Term(fuse, st, st.arTerm, columns)) {
            q_.fill(0);
            settle();
        }
    }
    for (std::size_t k = 0; k < cells; ++k) drive(st.cells[k].pin, out[k]);
    driving_ = true;
}

void PldLogic::Stop(const DriveFn& drive) {
    if (driving_) {
        if (const WideCells* w = WideCellsOf(kind_)) {
            for (int n = 0; n < w->cells; ++n) drive(w->pins[n], -1);
        } else {
            const int first = kind_ == PldLogicKind::Cells20V8 ? 22 : 19;
            for (int n = 0; n < kCellTerms; ++n) drive(first - n, -1);
        }
    }
    driving_ = false;
    q_.fill(0);
    lastClock_ = -1;
}

}  // namespace fennick::sim
