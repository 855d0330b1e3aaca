// Intel 87C196-family (MCS-96) EPROM microcontrollers in their slave
// programming mode (algorithm 144): a 16-bit bus carries the latched address
// and the data words, and the part runs from the programmer's clock output.
#pragma once

#include <cstdint>
#include <optional>

namespace fennick {

inline constexpr int kAlgoMcs96 = 144;

// Last word address of the EPROM by SubAlgo (the EPROM starts at word 1000h).
std::optional<std::uint32_t> Mcs96LastWord(int subAlgo);
// Byte address of the identifier word by SubAlgo.
std::uint32_t Mcs96IdAddress(int subAlgo);

// The control pins by SubAlgo1.
struct Mcs96Pins {
    int md[4];
    int latch, strobe, readMode, fourth;
};
std::optional<Mcs96Pins> Mcs96PinsOf(int subAlgo1);

int RdId87C196xx();
int Rd87C196xx(int type);
int Pgm87C196xx();
int Sec87C196xx();

void RegisterMcs96Eprom();

}  // namespace fennick
