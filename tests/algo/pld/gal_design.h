// A small 16V8 design in the complex architecture and its test vectors, as
// a JEDEC file: for the tests that run a file's vectors on the simulated part.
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

}  // namespace fennick::test::gal_design
