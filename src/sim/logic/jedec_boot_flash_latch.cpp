// The boot-block and lockdown flash configurations of the parallel-port
// programmers, on the JEDEC flash decoder (control values are our own
// definition, see the decoder):
// - 40, byte-wide parts in the 32-pin position: 211 idle, 221 command and
//   program writes, 223 read and 219 the read loop (a register-6 read is a
//   bus read cycle), 147 the power-up pulse of the parts that ask for it
//   (lines let go), 199 a read cycle while it stands (the software data
//   protection's reads), 215 its rest, 131 the rest of the high-voltage
//   lockout and 3 its write pulse (CE# and WE# low);
// - 41, word-wide parts in the 40-pin position of the 27C1024 pinout: 146
//   the power-up (lines let go), 147 the rest, 157 writes, 159 read and 155
//   the read loop, 25 the high-voltage write pulse (CE# and WE# low) and
//   153 its rest;
// - 55, word-wide parts in the 48-pin TSOP that give the high byte first:
//   210 the power-up (lines let go), 211 idle, 221 writes, 223 read and 219
//   the read loop.
#include "sim/logic/jedec_latch_bus.h"

namespace fennick::sim {
namespace {

using L = LatchLine;

// The 32-pin DIP placed with pin n on socket pin n + 8 (A18 on pin 1).
const JedecLatchPins kLatchDip32Byte{
    {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36, 37, 11, 10, 38, 9, 0, 0, 0, 0, 0},
    {21, 22, 23, 25, 26, 27, 28, 29, 0, 0, 0, 0, 0, 0, 0, 0},
    30,
    32,
    39,
    0,
    0,
    8};
// The 27C1024 pinout of the 40-pin position, pin n on socket pin n + 4.
const JedecLatchPins kLatchDip40Word{
    {25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 0, 0, 0, 0, 0, 0, 0},
    {23, 22, 21, 20, 19, 18, 17, 16, 14, 13, 12, 11, 10, 9, 8, 7},
    6,
    24,
    43,
    0,
    0,
    16};

constexpr JedecControl kByteBootControls[] = {
    {147, L::Float, L::Float, L::Float, L::Float, false, false, false},
    {211, L::High, L::High, L::High, L::High, true, true, false},
    {221, L::High, L::High, L::High, L::High, true, true, false},
    {223, L::High, L::High, L::High, L::High, true, false, true},
    {219, L::High, L::High, L::High, L::High, true, false, true},
    {199, L::Low, L::Low, L::High, L::High, true, false, false},
    {215, L::High, L::High, L::High, L::High, true, false, false},
    {131, L::High, L::High, L::High, L::High, true, false, false},
    {3, L::Low, L::High, L::Low, L::High, true, false, false},
};
constexpr std::uint8_t kByteBootOptions[] = {1};
const JedecCodeSet kByteBoot{"byte-wide boot-block flash latch bus", kByteBootControls, &kLatchDip32Byte,
                             kByteBootOptions, 0x5555, 0x2AAA};

constexpr JedecControl kWordBootControls[] = {
    {146, L::Float, L::Float, L::Float, L::Float, false, false, false},
    {147, L::High, L::High, L::High, L::High, true, false, false},
    {157, L::High, L::High, L::High, L::High, true, true, false},
    {159, L::High, L::High, L::High, L::High, true, false, true},
    {155, L::High, L::High, L::High, L::High, true, false, true},
    {25, L::Low, L::High, L::Low, L::High, true, false, false},
    {153, L::High, L::High, L::High, L::High, true, false, false},
};
const JedecCodeSet kWordBoot{"word-wide boot-block flash latch bus", kWordBootControls, &kLatchDip40Word, {},
                             0x5555, 0x2AAA};

constexpr JedecControl kLockdownControls[] = {
    {210, L::Float, L::Float, L::Float, L::Float, false, false, false},
    {211, L::High, L::High, L::High, L::High, true, true, false},
    {221, L::High, L::High, L::High, L::High, true, true, false},
    {223, L::High, L::High, L::High, L::High, true, false, true},
    {219, L::High, L::High, L::High, L::High, true, false, true},
};

const JedecCodeSet kLockdown{"word-wide lockdown flash latch bus", kLockdownControls, &kLatchTsop48Word, {},
                             0x5555, 0x2AAA, 0, 0, true};

const JedecCodeSetRegistrar kByteBootRegistrar({40}, kByteBoot);
const JedecCodeSetRegistrar kWordBootRegistrar({41}, kWordBoot);
const JedecCodeSetRegistrar kLockdownRegistrar({55}, kLockdown);

}  // namespace
}  // namespace fennick::sim
