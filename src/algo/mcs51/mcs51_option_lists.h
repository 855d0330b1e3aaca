// Option values of 8051 parts that last for the program run and are never
// saved in the settings: the option dialogs edit them, the records read them.
#pragma once

#include <array>
#include <cstddef>

namespace fennick {

template <std::size_t N>
constexpr std::array<int, N> FilledRow(int value) {
    std::array<int, N> a{};
    for (auto& v : a) v = value;
    return a;
}

// Byte-wide AT89LP parts: the fuse row (fuse bytes 00h..12h) and the three
// program-lock bytes, one int a byte, 00h programmed or FFh unprogrammed. A
// read replaces them with the chip's bytes, Program writes them.
inline constexpr int kLpFuseCount_416 = 19;
inline constexpr int kLpLockCount_416 = 3;
inline std::array<int, kLpFuseCount_416> LpFuseData_416 = FilledRow<kLpFuseCount_416>(0xFF);
inline std::array<int, kLpLockCount_416> LpLockData_416 = FilledRow<kLpLockCount_416>(0xFF);

// 89C5xRC flash parts: the option list. Entries 2..6 secure pages 0..4, 7
// disable external IAP, 8 disable external boot, 9 disable external MOVC, 10
// disable external host commands, 11 enable clock double, 12 boot from the
// user vector, 13 boot from zero (0 clear, 1 set); 14 the boot vector.
inline constexpr int kOptList89CSSTRCSize = 15;
inline constexpr int kOptListFirstFlag = 2, kOptListBootVector = 14;
inline std::array<int, kOptList89CSSTRCSize> OptList89CSSTRC = [] {
    auto a = FilledRow<kOptList89CSSTRCSize>(0);
    a[kOptListBootVector] = 0xFF;
    return a;
}();

}  // namespace fennick
