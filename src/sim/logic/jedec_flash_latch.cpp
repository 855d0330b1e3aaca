// The word-wide JEDEC flash configuration of the parallel-port programmers:
// the latch bus of the JEDEC flash decoder led to the 48-pin TSOP, with the
// control values of the flash families (our own definition, see the
// decoder); configuration 346 leads the same set to the SO44 of adapter 80:
//   147 power-up and power-down: every line let go
//   211 idle, 221 command and program writes, 213 the erase and protection
//       writes: CE#, OE#, WE# and RESET# high, a register-6 write is a bus
//       write cycle
//   223, 199 and 219 (read, read in the erase mode, read loop): the same
//       lines, a register-6 read is a bus read cycle
//   83  the write-enable pulse: CE# and WE# low while it stands
//   149 the reset pulse: RESET# low while it stands
#include "sim/logic/jedec_latch_bus.h"

namespace fennick::sim {
namespace {

using L = LatchLine;

constexpr JedecControl kFlashControls[] = {
    {147, L::Float, L::Float, L::Float, L::Float, false, false, false},
    {211, L::High, L::High, L::High, L::High, true, true, false},
    {221, L::High, L::High, L::High, L::High, true, true, false},
    {213, L::High, L::High, L::High, L::High, true, true, false},
    {223, L::High, L::High, L::High, L::High, true, false, true},
    {199, L::High, L::High, L::High, L::High, true, false, true},
    {219, L::High, L::High, L::High, L::High, true, false, true},
    {83, L::Low, L::High, L::Low, L::High, true, false, false},
    {149, L::High, L::High, L::High, L::Low, true, false, false},
};
// Register 9: 1 the widened-address and 5 V option, 6 a maker's option,
// 13 and 11 the first and second die of a two-die part.
constexpr std::uint8_t kFlashOptions[] = {1, 6, 11, 13};

const JedecCodeSet kWordFlash{
    "word-wide JEDEC flash latch bus", kFlashControls, &kLatchTsop48Word, kFlashOptions, 0x5555, 0x2AAA};

// The bus-register frame's word-wide set (281): 147 power, 211 idle, 221
// command writes (a read samples too: the identifier reads), 223 status,
// 199 and 219 array reads, 157 the reset pulse. Register 9 takes the die and
// acceleration options 3, 5, 6 and 7; register 3 selects the die (here the
// one chip answers while bit 0 is clear).
constexpr JedecControl kFrameWordControls[] = {
    {147, L::Float, L::Float, L::Float, L::Float, false, false, false},
    {211, L::High, L::High, L::High, L::High, true, true, true},
    {221, L::High, L::High, L::High, L::High, true, true, true},
    {223, L::High, L::High, L::High, L::High, true, false, true},
    {199, L::High, L::High, L::High, L::High, true, false, true},
    {219, L::High, L::High, L::High, L::High, true, false, true},
    {157, L::High, L::High, L::High, L::Low, true, false, false},
};
constexpr std::uint8_t kFrameWordOptions[] = {3, 5, 6, 7};
const JedecCodeSet kFrameWord{"word-wide JEDEC flash bus-register set", kFrameWordControls, &kLatchTsop48Word,
                              kFrameWordOptions, 0x5555, 0x2AAA};

// Configuration 346: the same set led to the 16-bit SO44 on adapter 80
// (package pin n on socket pin n + 2), BYTE# (35) held high for word mode;
// RESET# on 46, DQ15 on 33, VCC 25, ground 15 and 34.
constexpr JedecLatchPins kSo44Word{
    {13, 12, 11, 10, 9, 8, 7, 6, 44, 43, 42, 41, 40, 39, 38, 37, 36, 5, 4, 0, 0, 0, 0, 0},
    {17, 19, 21, 23, 26, 28, 30, 32, 18, 20, 22, 24, 27, 29, 31, 33},
    14,
    16,
    45,
    46,
    35,
    16};
const JedecCodeSet kWordFlashSo44{"word-wide JEDEC flash latch bus (SO44)", kFlashControls, &kSo44Word,
                                  kFlashOptions, 0x5555, 0x2AAA};

const JedecCodeSetRegistrar kRegistrar({46}, kWordFlash);
const JedecCodeSetRegistrar kRegistrarSo44({346}, kWordFlashSo44);
const JedecCodeSetRegistrar kRegFrameWord({281}, kFrameWord);

}  // namespace
}  // namespace fennick::sim
