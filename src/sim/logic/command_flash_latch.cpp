// The 12 V command-flash configurations of the parallel-port programmers:
// the latch bus of the JEDEC flash decoder with the control values of the
// command-flash family (our own definition, see the decoder):
//   159 the set-up rest and 31 idle: CE#, OE# and WE# high
//   157 the command mode: a register-6 write is a bus write cycle
//   143 a read in the command mode, 15 the plain read: a register-6 read is
//       a bus read cycle
// Register 5 is 0 (single reads) or 9 (reads that step the counter).
//
// Both lead to a byte-wide 32-pin part (the 28F010 kind, WE# on package pin
// 31) seated at the bottom of the socket. Configuration 23 serves the parts
// of 1 Mbit and less and holds package pin 30 high (the RP# of the
// boot-block parts; 12 V switched onto it outranks the driver);
// configuration 24 the 2 Mbit parts, with A17 on that pin.
#include "sim/logic/jedec_latch_bus.h"

namespace fennick::sim {
namespace {

using L = LatchLine;

constexpr JedecControl kCommandControls[] = {
    {159, L::High, L::High, L::High, L::High, true, false, false},
    {31, L::High, L::High, L::High, L::High, true, false, false},
    {157, L::High, L::High, L::High, L::High, true, true, false},
    {143, L::High, L::High, L::High, L::High, true, false, true},
    {15, L::High, L::High, L::High, L::High, true, false, true},
};

// Package pin n on socket pin n + 8: A0..A7 on 12..5, A8 27, A9 26, A10 23,
// A11 25, A12 4, A13 28, A14 29, A15 3, A16 2, DQ0..DQ2 13..15, DQ3..DQ7
// 17..21, CE# 22, OE# 24, WE# 31.
#define LOW_LINES 20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36, 37, 11, 10
const JedecLatchPins kDip32Low{{LOW_LINES, 0, 0, 0, 0, 0, 0, 0}, {21, 22, 23, 25, 26, 27, 28, 29}, 30, 32, 39, 38, 0, 8};
const JedecLatchPins kDip32High{{LOW_LINES, 38, 0, 0, 0, 0, 0, 0}, {21, 22, 23, 25, 26, 27, 28, 29}, 30, 32, 39, 0, 0, 8};
#undef LOW_LINES

const JedecCodeSet kCommandLow{"command flash latch bus (1 Mbit)", kCommandControls, &kDip32Low, {}, 0, 0, 9};
const JedecCodeSet kCommandHigh{"command flash latch bus (2 Mbit)", kCommandControls, &kDip32High, {}, 0, 0, 9};

const JedecCodeSetRegistrar kLowReg({23}, kCommandLow);
const JedecCodeSetRegistrar kHighReg({24}, kCommandHigh);

}  // namespace
}  // namespace fennick::sim
