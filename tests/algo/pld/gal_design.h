// Small designs and their test vectors, as JEDEC files: for the tests that
// run a file's vectors on the simulated part.
#pragma once

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fennick::test::gal_design {

inline constexpr int kFuses = 2194, kColumns = 32;

// A complex-architecture design: pin 19 = 2 AND 3, pin 18 = 4 OR 5, pin 17
// = pin 6 while pin 7 is high (else off), pin 16 = NOT pin 18 through the
// feedback; pins 15 to 12 off.
inline std::vector<int> DesignFuses() {
    std::vector<int> f(kFuses, 0);  // every column connected: a term that never holds
    auto term = [&](int t, std::vector<int> columns) {
        for (int c = 0; c < kColumns; ++c) f[static_cast<std::size_t>(t * kColumns + c)] = 1;
        for (int c : columns) f[static_cast<std::size_t>(t * kColumns + c)] = 0;
    };
    term(0, {});                                                            // pin 19 always on
    term(1, {0, 4});                                                        // pin 2 and pin 3
    term(8, {});                                                            // pin 18 always on
    term(9, {8});                                                           // pin 4
    term(10, {12});                                                         // pin 5
    term(16, {20});                                                         // pin 17 on while pin 7 is high
    term(17, {16});                                                         // pin 6
    term(24, {});                                                           // pin 16 always on
    term(25, {7});                                                          // NOT pin 18
    for (int n = 0; n < 8; ++n) f[static_cast<std::size_t>(2048 + n)] = 1;  // active high
    for (int n = 2120; n < 2194; ++n) f[static_cast<std::size_t>(n)] = 1;   // AC1, PTD, SYN, AC0
    return f;
}

// Pins 1..20: X a b c d e f 0 0 G 0 Z Z Z Z nor buf or and V.
inline std::string Vector(const char* inputs) {
    auto in = [&](int k) { return inputs[k] == '1'; };
    const bool orOut = in(2) || in(3);
    std::string v = std::string("X") + inputs + "00G0ZZZZ";
    v += orOut ? 'L' : 'H';
    v += in(5) ? (in(4) ? 'H' : 'L') : 'Z';
    v += orOut ? 'H' : 'L';
    v += in(0) && in(1) ? 'H' : 'L';
    return v + "V";
}

// The four vectors that the design passes.
inline std::vector<std::string> Vectors() {
    return {Vector("000001"), Vector("010111"), Vector("101010"), Vector("111100")};
}

// The JEDEC text of the design with the given vectors.
inline std::string Jedec(const std::vector<std::string>& vectors) {
    const auto f = DesignFuses();
    std::ostringstream t;
    t << "\x02\nQP20*\nQF" << kFuses << "*\nQV" << vectors.size() << "*\nF0*\n";
    for (int row = 0; row < kFuses; row += kColumns) {
        t << "L" << row << " ";
        for (int k = row; k < std::min(row + kColumns, kFuses); ++k) t << f[static_cast<std::size_t>(k)];
        t << "*\n";
    }
    for (std::size_t i = 0; i < vectors.size(); ++i) t << "V" << (i + 1) << " " << vectors[i] << "*\n";
    t << "\x03";
    return t.str();
}

// A design in the registered architecture of a 16V8-, 20V8- or 22V10-class
// part, with registered, combinational and three-state outputs. On the 16V8
// (pins 19 to 16; the 20V8's 22 to 19 alike):
//   pin 19 registered, active high: 2 AND 3;
//   pin 18 registered, active low: NOT 4;
//   pin 17 combinational: 5 OR 6;
//   pin 16 three-state: NOT pin 19 through the feedback, on while pin 7 is high;
//   pin 11 low enables the registered outputs; the other outputs are off.
// On the 22V10 (pins 23 to 20) the same, every output enabled by its own term,
// and pin 8 high resets both registers. Its registers feed back their
// inverted output whatever the polarity, so pin 20 uses the true column of
// pin 23 where the 16V8 uses the complement of pin 19. The 26V12 (pins 27 to
// 24) is the 22V10 design with pin 8 for pin 7 and pin 9 the reset (pin 7 is
// its VCC). The 26CV12 runs the 26V12's design on its own term counts and
// architecture pairs.
enum class Cells { V16, V20, V22V10, V26V12, V26CV12 };

struct Design {
    int pins = 0;
    std::vector<int> fuses;
    std::vector<std::string> vectors;
};

namespace detail {

inline int ColumnPair(Cells c, int pin) {
    static const std::vector<int> v16 = {2, 19, 3, 18, 4, 17, 5, 16, 6, 15, 7, 14, 8, 13, 9, 12};
    static const std::vector<int> v20 = {2, 22, 3, 23, 4, 21, 5, 20, 6, 19, 7, 18, 8, 17, 9, 16, 10, 14, 11, 15};
    static const std::vector<int> v22 = {1, 23, 2, 22, 3, 21, 4, 20, 5, 19, 6, 18, 7, 17, 8, 16, 9, 15, 10, 14, 11, 13};
    static const std::vector<int> v26 = {1,  27, 2,  26, 3,  25, 4,  24, 5,  23, 6,  22, 8,
                                         20, 9,  19, 10, 18, 11, 17, 12, 16, 13, 15, 14, 28};
    const auto& l = c == Cells::V16 ? v16 : c == Cells::V20 ? v20 : c == Cells::V22V10 ? v22 : v26;
    return static_cast<int>(std::find(l.begin(), l.end(), pin) - l.begin());
}

// One step: inputs of pins 2 to 7, the control (output enable, or the
// 22V10's reset on pin 8), and whether the clock pulses.
struct Step {
    const char* in;
    bool clock;
};

}  // namespace detail

// The pin of the first output cell.
inline int FirstOutput(Cells c) {
    return c == Cells::V16 ? 19 : c == Cells::V20 ? 22 : c == Cells::V22V10 ? 23 : 27;
}

inline Design RegisteredDesign(Cells cells, int mapFuses) {
    const bool cv26 = cells == Cells::V26CV12, v26 = cells == Cells::V26V12 || cv26,
               v22 = cells == Cells::V22V10 || v26;
    const int columns = cells == Cells::V16 ? 32 : cells == Cells::V20 ? 40 : v26 ? 52 : 44;
    const int first = FirstOutput(cells);
    // The six inputs a, b, c, d, e, f and the 22V10 kinds' reset.
    const std::vector<int> in = v26 ? std::vector<int>{2, 3, 4, 5, 6, 8} : std::vector<int>{2, 3, 4, 5, 6, 7};
    const int reset = v26 ? 9 : 8;
    Design d;
    d.pins = cells == Cells::V16 ? 20 : v26 ? 28 : 24;
    d.fuses.assign(static_cast<std::size_t>(mapFuses), 1);
    const int arrayEnd = (cv26 ? 122 : v26 ? 150 : v22 ? 132 : 64) * columns;
    std::fill(d.fuses.begin(), d.fuses.begin() + arrayEnd, 0);  // no term holds
    auto column = [&](int pin, bool complement) { return 2 * detail::ColumnPair(cells, pin) + (complement ? 1 : 0); };
    // A term of the given columns (pin, complement); "always" connects none.
    auto term = [&](int t, std::vector<std::pair<int, bool>> on) {
        for (int c = 0; c < columns; ++c) d.fuses[static_cast<std::size_t>(t * columns + c)] = 1;
        for (auto [pin, inv] : on) d.fuses[static_cast<std::size_t>(t * columns + column(pin, inv))] = 0;
    };
    auto always = [&](int t) { term(t, {}); };
    if (v22) {
        // The enable term of each of the first four cells.
        const int oe[] = {1, 10, v26 ? 19 : 21, cv26 ? 28 : v26 ? 30 : 34};
        term(0, {{reset, false}});                           // reset
        always(oe[0]), term(oe[0] + 1, {{2, false}, {3, false}});  // first cell
        always(oe[1]), term(oe[1] + 1, {{4, false}});                // second
        always(oe[2]), term(oe[2] + 1, {{5, false}}), term(oe[2] + 2, {{6, false}});  // third
        term(oe[3], {{in[5], false}}), term(oe[3] + 1, {{first, false}});  // fourth: the register's inverted output
        // S0 and S1 of each cell: pairs from 5808 on the 22V10 and from 6344
        // on the 26CV12, on the 26V12 S0 from 7800 and S1 from 7812.
        const int s0[] = {1, 0, 1, 1}, s1[] = {0, 0, 1, 1};
        const int pairs = cv26 ? 6344 : 5808;
        for (int n = 0; n < 4; ++n) {
            const bool split = v26 && !cv26;
            d.fuses[static_cast<std::size_t>(split ? 7800 + n : pairs + 2 * n)] = s0[n];
            d.fuses[static_cast<std::size_t>(split ? 7812 + n : pairs + 1 + 2 * n)] = s1[n];
        }
    } else {
        const int xorFuse = 64 * columns, ac1 = xorFuse + 72, syn = xorFuse + 144;
        term(0, {{2, false}, {3, false}});                // pin 19: register
        term(8, {{4, false}});                            // pin 18: register
        always(16), term(17, {{5, false}}), term(18, {{6, false}});  // pin 17
        term(24, {{7, false}}), term(25, {{first, true}});  // pin 16: NOT pin 19
        d.fuses[static_cast<std::size_t>(xorFuse + 1)] = 0;  // pin 18 active low
        d.fuses[static_cast<std::size_t>(ac1)] = 0, d.fuses[static_cast<std::size_t>(ac1 + 1)] = 0;
        d.fuses[static_cast<std::size_t>(syn)] = 0;  // registered (AC0 stays 1)
    }
    // The steps and what the outputs show after each.
    const std::vector<detail::Step> steps = {
        {"1100010", true}, {"0111010", true}, {"1110111", true}, {"0010000", true}, {"1100110", false}};
    int q0 = 0, q1 = 0;  // the registers as the outputs show them: first cell, second cell inverted
    for (const auto& st : steps) {
        auto on = [&](int k) { return st.in[k] == '1'; };
        const bool control = on(6);
        if (st.clock) q0 = on(0) && on(1), q1 = !on(2);
        if (v22 && control) q0 = 0, q1 = 1;  // reset: the second cell is active low
        const bool regOn = v22 || !control;
        const bool comb = on(3) || on(4);
        std::string v(static_cast<std::size_t>(d.pins), '0');
        auto set = [&](int pin, char c) { v[static_cast<std::size_t>(pin - 1)] = c; };
        set(1, st.clock ? 'C' : '0');
        for (int k = 0; k < 6; ++k) set(in[static_cast<std::size_t>(k)], st.in[k]);
        set(v26 ? 7 : d.pins, 'V');
        set(v26 ? 21 : d.pins / 2, 'G');
        if (v22) set(reset, st.in[6]);
        else set(cells == Cells::V16 ? 11 : 13, st.in[6]);
        const int outputs = v26 ? 13 : v22 ? 10 : 8;
        for (int n = 0; n < outputs; ++n)
            if (first - n != 21) set(first - n, 'Z');
        set(first, regOn ? (q0 ? 'H' : 'L') : 'Z');
        set(first - 1, regOn ? (q1 ? 'H' : 'L') : 'Z');
        set(first - 2, comb ? 'H' : 'L');
        set(first - 3, on(5) ? (q0 ? 'L' : 'H') : 'Z');
        d.vectors.push_back(v);
    }
    return d;
}

// The JEDEC text of a design with the given vectors.
inline std::string JedecOf(const Design& d, const std::vector<std::string>& vectors) {
    const int n = static_cast<int>(d.fuses.size());
    std::ostringstream t;
    t << "\x02\nQP" << d.pins << "*\nQF" << n << "*\nQV" << vectors.size() << "*\nF0*\n";
    for (int row = 0; row < n; row += kColumns) {
        t << "L" << row << " ";
        for (int k = row; k < std::min(row + kColumns, n); ++k) t << d.fuses[static_cast<std::size_t>(k)];
        t << "*\n";
    }
    for (std::size_t i = 0; i < vectors.size(); ++i) t << "V" << (i + 1) << " " << vectors[i] << "*\n";
    t << "\x03";
    return t.str();
}

}  // namespace fennick::test::gal_design
