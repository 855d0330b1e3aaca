// Bit-serial PROMs in the socket's pins 21 to 28 (algorithm 35): one data
// pin carries the eight bits of every byte one after another, a clock pin
// steps to the next bit and a reset pin returns the internal address to 0.
#pragma once

namespace fennick {

// Adds the algorithm record.
void RegisterBitSerialProm();

// The record's operations.
int SerPromRd_35(int type);
int SerPromPgm_35();

}  // namespace fennick
