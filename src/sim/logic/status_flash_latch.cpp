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
// adapter is another, which its rows leave alone. 316 leads to the
// boot-block part in TSOP48 (adapter 81) in byte mode: BYTE# (47) low, the
// byte address's bit 0 on DQ15/A-1 (45), RP# on 12. 317 leads to the
// byte-wide TSOP40 of the bus engine's 40-pin flash map (no adapter), RP#
// on 35.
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

const JedecLatchPins kTsop48ByteMode{
    {45, 25, 24, 23, 22, 21, 20, 19, 18, 8, 7, 6, 5, 4, 3, 2, 1, 48, 17, 16, 0, 0, 0, 0},
    {29, 31, 33, 35, 38, 40, 42, 44, 0, 0, 0, 0, 0, 0, 0, 0},
    26,
    28,
    11,
    12,
    0,
    8,
    47,
};

const JedecLatchPins kTsop40Map{
    {7, 43, 42, 41, 40, 39, 38, 37, 33, 32, 21, 31, 30, 29, 28, 27, 26, 23, 0, 0, 0, 0, 0, 0},
    {11, 12, 13, 14, 17, 18, 19, 20, 0, 0, 0, 0, 0, 0, 0, 0},
    8,
    10,
    34,
    35,
    0,
    8,
};

// The code set led to one package's pins.
constexpr JedecCodeSet StatusFlash(const char* name, const JedecLatchPins* pins) {
    return {name, kStatusControls, pins, kStatusOptions, 0, 0, 3, 2};
}

const JedecCodeSet kStatusFlash = StatusFlash("block-erase flash latch bus", &kSop44ByteMode);
const JedecCodeSet kStatusFlashTsop40 = StatusFlash("block-erase flash latch bus (TSOP40)", &kTsop40Byte);
const JedecCodeSet kStatusFlashTsop56 = StatusFlash("block-erase flash latch bus (TSOP56)", &kTsop56Byte);
const JedecCodeSet kStatusFlashTsop48 = StatusFlash("block-erase flash latch bus (TSOP48 in byte mode)", &kTsop48ByteMode);
const JedecCodeSet kStatusFlashTsop40Map = StatusFlash("block-erase flash latch bus (40-pin flash map)", &kTsop40Map);

const JedecCodeSetRegistrar kRegistrar({25}, kStatusFlash);
const JedecCodeSetRegistrar kRegistrarTsop40({314}, kStatusFlashTsop40);
const JedecCodeSetRegistrar kRegistrarTsop56({315}, kStatusFlashTsop56);
const JedecCodeSetRegistrar kRegistrarTsop48({316}, kStatusFlashTsop48);
const JedecCodeSetRegistrar kRegistrarTsop40Map({317}, kStatusFlashTsop40Map);

}  // namespace
}  // namespace fennick::sim
