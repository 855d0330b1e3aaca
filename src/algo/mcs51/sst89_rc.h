// SST89 RC-type flash 8051 parts in their 44-pin parallel mode: the 32 KB
// first block and the 2 KB second block (image F800h..FFFFh), a four-line
// operation code, PROG pulses, a ready output and a read enable. On the
// eight-socket programmer a write reaches every socket and each socket is
// read through the socket-select register.
#pragma once

#include <cstdint>

namespace fennick {

inline constexpr int kAlgoSst89Rc = 131;

// The option form's choices, kept while the program runs (not in the
// settings file) in OptList89CSSTRC: twelve flags in the order of its check
// boxes (bit i = flag i) and the boot vector. All clear and FFh at start.
std::uint16_t SstRcOptBits();
std::uint8_t SstRcBootVector();

void RegisterSst89Rc();

}  // namespace fennick
