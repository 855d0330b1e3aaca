// The block-erase flash configuration of the parallel-port programmers: the
// latch bus of the JEDEC flash decoder with the control values of the
// block-erase (status-polling) flash families (our own definition, see the
// decoder):
//   147 power-up and rest: every line let go
//   211 idle: the bus driven, CE#, OE# and WE# high
//   221 the write mode: a register-6 write is a bus write cycle
//   223 the status read, 219 and 195 the read loop: a register-6 read is a
//       bus read cycle
// Register 5 is 2 at set-up (single reads) and 3 for the counting read loop.
// RESET# (RP#) is held high; 12 V switched onto it outranks the driver.
//
// Configuration 25 leads to the 8 Mbit boot-block part in SOP44 on its
// adapter, held in byte mode: BYTE# low, the byte address's bit 0 on
// DQ15/A-1 (socket pin 33), A0..A18 on the word address lines. 314 leads to
// the byte-wide TSOP40 seated in the socket's middle (package pin n on
// socket pin n + 4; adapter 234), 315 to the TSOP56 of the uniform-block
// parts in byte mode (adapter 72, the bus engine's TSOP56 lines). The
// TSOP40's RP# (socket pin 16) is held high: the record's reset pin on that
// adapter is another, which its rows leave alone.
#include "sim/logic/jedec_latch_bus.h"

namespace fennick::sim {
namespace {

using L = LatchLine;

constexpr JedecControl kStatusControls[] = {
    {147, L::Float, L::Float, L::Float, L::Float, false, false, false},
    {211, L::High, L::High, L::High, L::High, true, false, false},
    {221, L::High, L::High, L::High, L::High, true, true, false},
    {223, L::High, L::High, L::High, L::High, true, false, true},
    {219, L::High, L::High, L::High, L::High, true, false, true},
    {195, L::High, L::High, L::High, L::High, true, false, true},
};
// Register 9: 1 for the 4 Mbit boot-block layouts.
constexpr std::uint8_t kStatusOptions[] = {1};

const JedecLatchPins kSop44ByteMode{
    {33, 13, 12, 11, 10, 9, 8, 7, 6, 44, 43, 42, 41, 40, 39, 38, 37, 36, 5, 4, 0, 0, 0, 0},
    {17, 19, 21, 23, 26, 28, 30, 32, 0, 0, 0, 0, 0, 0, 0, 0},
    14,
    16,
    45,
    46,
    0,
    8,
    35,
};

const JedecLatchPins kTsop40Byte{
    {28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 12, 11, 10, 9, 8, 7, 6, 5, 0, 0, 0, 0},
    {29, 30, 31, 32, 36, 37, 38, 39, 0, 0, 0, 0, 0, 0, 0, 0},
    13,
    41,
    42,
    16,
    0,
    8,
};

const JedecLatchPins kTsop56Byte{
    {25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 14, 13, 12, 11, 0, 0, 0},
    {23, 22, 21, 20, 19, 18, 17, 16, 0, 0, 0, 0, 0, 0, 0, 0},
    6,
    24,
    43,
    0,
    0,
    8,
};

const JedecCodeSet kStatusFlash{"block-erase flash latch bus", kStatusControls, &kSop44ByteMode, kStatusOptions, 0,
                                0, 3, 2};
const JedecCodeSet kStatusFlashTsop40{"block-erase flash latch bus (TSOP40)",
                                      kStatusControls,
                                      &kTsop40Byte,
                                      kStatusOptions,
                                      0,
                                      0,
                                      3,
                                      2};
const JedecCodeSet kStatusFlashTsop56{"block-erase flash latch bus (TSOP56)",
                                      kStatusControls,
                                      &kTsop56Byte,
                                      kStatusOptions,
                                      0,
                                      0,
                                      3,
                                      2};

const JedecCodeSetRegistrar kRegistrar({25}, kStatusFlash);
const JedecCodeSetRegistrar kRegistrarTsop40({314}, kStatusFlashTsop40);
const JedecCodeSetRegistrar kRegistrarTsop56({315}, kStatusFlashTsop56);

}  // namespace
}  // namespace fennick::sim
