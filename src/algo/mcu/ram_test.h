// The RAM pattern test (algorithm 304, USB models): dynamic RAMs organised by
// 1 or 4 bits with a multiplexed row and column address, and static RAMs by
// 8 bits. Program writes two complementary patterns into every cell and reads
// each back at once; there is nothing to read into the buffer.
#pragma once

namespace fennick {

inline constexpr int kAlgoRamTest = 304;

int RamTest_304();

void RegisterRamTest();

}  // namespace fennick
