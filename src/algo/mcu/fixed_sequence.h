// Device driven by a fixed command and data sequence (algorithm 353): its
// Read slot sends a set-up sequence and fills two memory regions of the
// device with fixed patterns; nothing comes back into the buffer. Program
// only powers the device up and down.
#pragma once

namespace fennick {

inline constexpr int kAlgoFixedSequence = 353;

int Rd_353(int type);
int Pgm_353();

void RegisterFixedSequence();

}  // namespace fennick
