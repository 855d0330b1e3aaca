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
// pin. Registers come up reset.
// 16L8: eight combinational cells on pins 19 to 12, active low, the first
// term of each enabling the output and the other seven ORed, the array
// columns as in the 16V8's complex architecture; no other fuses.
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

constexpr int k22Cells = 10, k22Pairs = 22, k22ModeFuse = 5808, k22PresetTerm = 131;
constexpr int k22Terms[k22Cells] = {8, 10, 12, 14, 16, 16, 14, 12, 10, 8};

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

PldLogic::Setup PldLogic::Configure(const FuseFn& fuse) const {
    Setup st;
    if (kind_ == PldLogicKind::Cells22V10) {
        st.columnPins = k22Columns;
        st.pairs = k22Pairs;
        st.clockPin = 1;
        st.arTerm = 0;
        st.spTerm = k22PresetTerm;
        int term = 1;
        for (int n = 0; n < k22Cells; ++n) {
            Cell c;
            c.pin = 23 - n;
            c.oeTerm = term;
            c.enable = Enable::Term;
            c.firstTerm = term + 1;
            c.terms = k22Terms[n];
            c.activeHigh = fuse(k22ModeFuse + 2 * n);
            c.registered = !fuse(k22ModeFuse + 2 * n + 1);
            st.cells.push_back(c);
            term += k22Terms[n] + 1;
        }
        return st;
    }
    if (kind_ == PldLogicKind::Cells16L8) {
        st.columnPins = k16Columns;
        st.pairs = 16;
        st.clockPin = 1;
        for (int n = 0; n < kCellTerms; ++n) {
            Cell c;
            c.pin = 19 - n;
            c.enable = Enable::Term;
            c.oeTerm = n * kCellTerms;
            c.firstTerm = c.oeTerm + 1;
            c.terms = kCellTerms - 1;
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
        // The 16V8 and 20V8 cells show the register's inverted output.
        if (kind_ != PldLogicKind::Cells22V10) return q_[k] ? 0 : 1;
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
            if (kind_ == PldLogicKind::Cells22V10) d[k] = preset || sum;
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
        const int first = kind_ == PldLogicKind::Cells22V10 ? 23 : kind_ == PldLogicKind::Cells20V8 ? 22 : 19;
        const int count = kind_ == PldLogicKind::Cells22V10 ? k22Cells : kCellTerms;
        for (int n = 0; n < count; ++n) drive(first - n, -1);
    }
    driving_ = false;
    q_.fill(0);
    lastClock_ = -1;
}

}  // namespace fennick::sim
