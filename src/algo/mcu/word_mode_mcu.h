// Word-organised microcontroller with mode lines and a ready pin (algorithm
// 155): 16-bit program words written a 128-word page at a time, and a
// byte-wide extra area behind them. Every byte on the bus is latched with a
// mode (0 address, 1 data, 2 command); a start pulse launches an internal
// operation and the ready pin reports its end.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace fennick {

inline constexpr int kAlgoWordMode = 155;

// The module record: identifier bytes and configuration word as the last
// ReadId found them, page and extra-area size.
struct WordMode155 {
    std::array<std::uint8_t, 3> id{};
    std::uint16_t config = 0;
    int pageWords = 128;
    int extraBytes = 0;
};
extern WordMode155 Mod155;

// The extra-area size of a SubAlgo1 (0 for 10: none), or nothing for a
// value without one.
std::optional<int> ExtraSize155(int subAlgo1);

int RdId_155();
int Rd_155(int type);
int Pgm_155();
int Era_155();
int Sec_155();
int Opt_155();

void RegisterWordModeMcu();

}  // namespace fennick
