// Two 68HC05-family algorithms. 145 programs the 68HC705J1 by running its CPU
// from the programmer one clock at a time, answering each opcode fetch with
// the instruction byte it wants executed; 142 loads a 16 KB image into the
// programmer's RAM, which the chip's bootloader then reads as an external
// EPROM while it programs itself.
#pragma once

namespace fennick {

inline constexpr int kAlgoHc705J1 = 145, kAlgoHc705Download = 142;

int RdHC705J1(int type);
int Hc705J1Program();
int Hc705J1Security();
int Hc705DownloadProgram();

void RegisterHc705J1();

}  // namespace fennick
