// The byte-wide JEDEC flash configurations of the parallel-port programmers:
// the latch bus of the JEDEC flash decoder led to a byte-wide package, one
// configuration a package (32-pin DIP: 272 and the adapter family's 327;
// 40-pin and 48-pin TSOP: 273, 274; the 48-pin TSOP of word-wide parts in
// byte mode: 320, their SO44 on adapter 80: 321; the TSOP40 in the socket's
// middle: 334; our SO44 of adapter 80: 335; our TSOP48 of adapter 81:
// 336), with the
// control values of the 5 V byte flash family (our own definition, see the
// decoder):
//   147 power-up and power-down: every line let go
//   211 idle: CE#, OE#, WE# high; a register-6 write is a bus write cycle and
//       a read a bus read cycle (the protection procedures verify in it)
//   221, 213 command and program writes; 223, 199, 219 reads (the read
//       loop); 195 the read after a protection pulse
//   83  the write-enable pulse: CE# and WE# low while it stands
//   149 the reset pulse: RESET# low while it stands
//   51  the end of an unprotect procedure: every line high
#include "sim/logic/jedec_latch_bus.h"

namespace fennick::sim {
namespace {

using L = LatchLine;

constexpr JedecControl kByteControls[] = {
    {147, L::Float, L::Float, L::Float, L::Float, false, false, false},
    {211, L::High, L::High, L::High, L::High, true, true, true},
    {221, L::High, L::High, L::High, L::High, true, true, false},
    {213, L::High, L::High, L::High, L::High, true, true, false},
    {223, L::High, L::High, L::High, L::High, true, false, true},
    {199, L::High, L::High, L::High, L::High, true, false, true},
    {219, L::High, L::High, L::High, L::High, true, false, true},
    {195, L::High, L::High, L::High, L::High, true, false, true},
    {83, L::Low, L::High, L::Low, L::High, true, false, false},
    {149, L::High, L::High, L::High, L::Low, true, false, false},
    {51, L::High, L::High, L::High, L::High, true, false, false},
};
// Register 9: 1 the 5 V option, 3 the option of the RESET# procedures.
constexpr std::uint8_t kByteOptions[] = {1, 3};

// The byte-wide 32-pin DIP placed with pin n on socket pin n + 8 (no RESET#).
constexpr JedecLatchPins kDip32{
    {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36, 37, 11, 10, 38, 9, 0, 0, 0, 0, 0},
    {21, 22, 23, 25, 26, 27, 28, 29},
    30,
    32,
    39,
    0,
    0,
    8};
// Byte-wide parts without BYTE# in the 40-pin and 48-pin TSOP, as socket
// pins of their adapters.
constexpr JedecLatchPins kTsop40x8{
    {25, 24, 23, 22, 21, 20, 19, 18, 12, 11, 40, 10, 9, 8, 7, 6, 5, 44, 17, 41, 42, 33, 0, 0},
    {29, 30, 31, 32, 36, 37, 38, 39},
    26,
    28,
    13,
    14,
    0,
    8};
constexpr JedecLatchPins kTsop48x8{
    {27, 22, 21, 20, 19, 18, 17, 16, 10, 9, 42, 8, 7, 6, 5, 4, 3, 46, 15, 43, 44, 35, 2, 0},
    {31, 32, 33, 34, 38, 39, 40, 41},
    28,
    30,
    11,
    12,
    0,
    8};

constexpr JedecCodeSet kDip32Set{"byte-wide JEDEC flash latch bus (32 pins)", kByteControls, &kDip32, kByteOptions,
                                 0x5555, 0x2AAA};
constexpr JedecCodeSet kTsop40Set{"byte-wide JEDEC flash latch bus (40 pins)", kByteControls, &kTsop40x8,
                                  kByteOptions, 0x5555, 0x2AAA};
constexpr JedecCodeSet kTsop48Set{"byte-wide JEDEC flash latch bus (48 pins)", kByteControls, &kTsop48x8,
                                  kByteOptions, 0x5555, 0x2AAA};
// Configuration 336: the byte-wide 48-pin TSOP on adapter 81 for the
// adapter family, whose table gives RESET# 14, A9 17, OE# 43 and WE# 44
// there (our own routing: those lines exchanged with RY/BY#, A6, A19 and
// A20 of the package's pins). CE# stays on 28.
constexpr JedecLatchPins kTsop48Adt81 = SwapPins(kTsop48x8, {{12, 14}, {9, 17}, {30, 43}, {11, 44}});
constexpr JedecCodeSet kTsop48Adt81Set{"byte-wide JEDEC flash latch bus (48 pins, adapter 81)", kByteControls,
                                       &kTsop48Adt81, kByteOptions, 0x5555, 0x2AAA};

// Word-wide parts with BYTE# in the 48-pin TSOP, run in byte mode: BYTE#
// (pin 47) held low, A-1 on DQ15 (pin 45).
constexpr JedecLatchPins kTsop48Byte{
    {45, 25, 24, 23, 22, 21, 20, 19, 18, 8, 7, 6, 5, 4, 3, 2, 1, 48, 17, 16, 9, 10, 13, 0},
    {29, 31, 33, 35, 38, 40, 42, 44},
    26,
    28,
    11,
    12,
    0,
    8,
    47};
// The byte-mode command addresses: AAAh and 555h in the part's decoding.
constexpr JedecCodeSet kTsop48ByteSet{"JEDEC flash latch bus, byte mode (48 pins)", kByteControls, &kTsop48Byte,
                                      kByteOptions, 0xAAAA, 0x5555};

// The control values of the bus-register frame's byte flash (280, the 32-pin
// DIP): 147 power, 211 idle (bus cycles both ways: the protection
// procedures pulse and verify in it), 221 command writes (a read samples too:
// the identifier reads after autoselect), 223 status and 219 array reads,
// 131 the die-id read, 83 the protect pulse, 195 the read after it, 51 the
// end of an unprotect procedure.
constexpr JedecControl kFrameControls[] = {
    {147, L::Float, L::Float, L::Float, L::Float, false, false, false},
    {211, L::High, L::High, L::High, L::High, true, true, true},
    {221, L::High, L::High, L::High, L::High, true, true, true},
    {223, L::High, L::High, L::High, L::High, true, false, true},
    {219, L::High, L::High, L::High, L::High, true, false, true},
    {131, L::High, L::High, L::High, L::High, true, false, true},
    {83, L::Low, L::High, L::Low, L::High, true, false, false},
    {195, L::High, L::High, L::High, L::High, true, false, true},
    {51, L::High, L::High, L::High, L::High, true, false, false},
};
// Register 9: the family options 1, 2 and 5.
constexpr std::uint8_t kFrameOptions[] = {1, 2, 5};
constexpr JedecCodeSet kFrameDip32Set{"JEDEC byte flash bus-register set (32 pins)", kFrameControls, &kDip32,
                                      kFrameOptions, 0x5555, 0x2AAA};

const JedecCodeSetRegistrar kRegDip32({272, 327}, kDip32Set);
const JedecCodeSetRegistrar kRegFrameDip32({280}, kFrameDip32Set);
// The same parts in the SO44 of adapter 80 (package pin n on socket pin
// n + 2), run in byte mode: BYTE# (35) held low, A-1 on DQ15 (33).
constexpr JedecLatchPins kSo44Byte{
    {33, 13, 12, 11, 10, 9, 8, 7, 6, 44, 43, 42, 41, 40, 39, 38, 37, 36, 5, 4, 0, 0, 0, 0},
    {17, 19, 21, 23, 26, 28, 30, 32},
    14,
    16,
    45,
    46,
    0,
    8,
    35};
constexpr JedecCodeSet kSo44ByteSet{"JEDEC flash latch bus, byte mode (SO44)", kByteControls, &kSo44Byte,
                                    kByteOptions, 0xAAAA, 0x5555};

// Configuration 334: byte-wide parts with RESET# in the TSOP40 seated in
// the socket's middle (package pin n on socket pin n + 4: adapter 234, and
// adapter 81 for a 40-pin package), RESET# on 16 held high.
constexpr JedecLatchPins kTsop40Mid{
    {28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 12, 11, 10, 9, 8, 7, 6, 5, 0, 0, 0, 0},
    {29, 30, 31, 32, 36, 37, 38, 39},
    13,
    41,
    42,
    16,
    0,
    8};
// Configuration 335: our own SO44 of the byte-wide parts on adapter 80
// (RESET# 4, A9 7, CE# 45, OE# 31, WE# 32; the other lines as our stand-in
// part has them), RESET# held high.
constexpr JedecLatchPins kSo44Adt80{
    {17, 16, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 33, 35, 36, 37, 38, 39, 40, 41, 0, 0, 0, 0},
    {18, 19, 20, 21, 26, 27, 28, 29},
    45,
    31,
    32,
    4,
    0,
    8};
constexpr JedecCodeSet kSo44Adt80Set{"byte-wide JEDEC flash latch bus (SO44, adapter 80)", kByteControls,
                                     &kSo44Adt80, kByteOptions, 0x5555, 0x2AAA};
constexpr JedecCodeSet kTsop40MidSet{"byte-wide JEDEC flash latch bus (TSOP40, middle)", kByteControls,
                                     &kTsop40Mid, kByteOptions, 0x5555, 0x2AAA};

const JedecCodeSetRegistrar kRegTsop48Byte({320}, kTsop48ByteSet);
const JedecCodeSetRegistrar kRegSo44Byte({321}, kSo44ByteSet);
const JedecCodeSetRegistrar kRegTsop40Mid({334}, kTsop40MidSet);
const JedecCodeSetRegistrar kRegSo44Adt80({335}, kSo44Adt80Set);
const JedecCodeSetRegistrar kRegTsop48Adt81({336}, kTsop48Adt81Set);
const JedecCodeSetRegistrar kRegTsop40({273}, kTsop40Set);
const JedecCodeSetRegistrar kRegTsop48({274}, kTsop48Set);

}  // namespace
}  // namespace fennick::sim
