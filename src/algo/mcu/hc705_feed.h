// 68HC705 parts whose own bootloader ROM programs them: the programmer plays
// the external memory the bootloader reads, one byte an address on an 8-bit
// port, and steps the bootloader's address counter with a clock pulse
// (algorithms 133, 134, 135, 147), or presents each byte with a strobe and
// waits for the chip's acknowledge, reading the result from its program and
// verify indicator outputs (algorithm 143). Nothing is uploaded.
#pragma once

namespace fennick {

inline constexpr int kAlgoHc705Feed133 = 133, kAlgoHc705Feed134 = 134, kAlgoHc705Feed135 = 135,
                     kAlgoHc705Feed147 = 147, kAlgoHc705Port143 = 143;

// Counter-fed members on the parallel-port models.
int Hc705FeedRead(int algo, int type);
int Hc705FeedProgram(int algo);
// Algorithm 134 on the USB models.
int Hc705FeedUsbRead(int type);
int Hc705FeedUsbProgram();
// Algorithm 143: parallel-port models, and the USB models.
int Hc705PortRead(int type);
int Hc705PortProgram();
int Hc705PortUsbRead(int type);
int Hc705PortUsbProgram();

void RegisterHc705Feed();

}  // namespace fennick
