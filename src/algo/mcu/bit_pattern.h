// Small microcontrollers programmed over a clock line and one bidirectional
// data line by command strings that the chip executes (algorithm 363, USB
// models): every string is played one clock a character, then the chip runs
// on the programmer's clock generator until it pulls the data line low.
#pragma once

#include <cstdint>
#include <string_view>

namespace fennick {

inline constexpr int kAlgoBitPattern363 = 363;

// Plays a command string with the address and data arguments; returns
// read_d (on the queued models the samples wait for GetBits_363).
std::uint32_t ExecBits_363(std::string_view bits, std::uint32_t address, std::uint32_t data);
// The queued models' read-back: eight data-line samples, most significant first.
std::uint32_t GetBits_363();
// The execute step: 1, or -1 ("Execute() FAIL") when the chip never signals done.
int WaitDone_363();
int Init_363(int type);
void PowerOff_363();

int RdId_363();
int Rd_363(int type);
int Pgm_363();
int Era_363();

void RegisterBitPattern363();

}  // namespace fennick
