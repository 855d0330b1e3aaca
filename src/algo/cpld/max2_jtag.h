// MAX II CPLDs programmed through their JTAG port on a socket adapter: the
// configuration flash and the two user-flash blocks as 16-bit words, each
// block addressed once at its first word, after the JTAG identifier and the
// silicon identifier text have been checked.
#pragma once

namespace fennick {

inline constexpr int kAlgoMax2 = 461;

void RegisterMax2Jtag();

}  // namespace fennick
