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

// Configurations 347-350: the same set led to the word-wide parts on the
// adapters whose high-voltage lines lie elsewhere (our own routing: the
// 48-pin TSOP's lines with the pins of those lines exchanged, so that A9,
// OE#, ACC and RESET# sit where each adapter has them):
//   347 adapters 92, 120, 140: RESET# on 11, WE# on 12
//   348 adapters 150, 151, 198: as 347, and ACC on 31 with DQ8 on 14
//   349 adapter 107: A9 on 33 (DQ2 on 7), ACC on 18 (A7 on 14), RESET# on 26
//       (CE# on 12)
//   350 adapters 162, 197: A9 on 35 (DQ3 on 7), ACC on 5 (A11 on 14), RESET#
//       on 2 (A14 on 12)
constexpr JedecLatchPins kAdt92 = SwapPins(kLatchTsop48Word, {{11, 12}});
constexpr JedecLatchPins kAdt150 = SwapPins(kLatchTsop48Word, {{11, 12}, {14, 31}});
constexpr JedecLatchPins kAdt107 = SwapPins(kLatchTsop48Word, {{7, 33}, {14, 18}, {12, 26}});
constexpr JedecLatchPins kAdt162 = SwapPins(kLatchTsop48Word, {{7, 35}, {14, 5}, {12, 2}});
const JedecCodeSet kWordFlash92{"word-wide JEDEC flash latch bus (adapter 92)", kFlashControls, &kAdt92, kFlashOptions,
                                0x5555, 0x2AAA};
const JedecCodeSet kWordFlash150{"word-wide JEDEC flash latch bus (adapter 150)", kFlashControls, &kAdt150,
                                 kFlashOptions, 0x5555, 0x2AAA};
const JedecCodeSet kWordFlash107{"word-wide JEDEC flash latch bus (adapter 107)", kFlashControls, &kAdt107,
                                 kFlashOptions, 0x5555, 0x2AAA};
const JedecCodeSet kWordFlash162{"word-wide JEDEC flash latch bus (adapter 162)", kFlashControls, &kAdt162,
                                 kFlashOptions, 0x5555, 0x2AAA};

const JedecCodeSetRegistrar kRegistrar({46}, kWordFlash);
const JedecCodeSetRegistrar kRegistrar92({347}, kWordFlash92);
const JedecCodeSetRegistrar kRegistrar150({348}, kWordFlash150);
const JedecCodeSetRegistrar kRegistrar107({349}, kWordFlash107);
const JedecCodeSetRegistrar kRegistrar162({350}, kWordFlash162);
const JedecCodeSetRegistrar kRegistrarSo44({346}, kWordFlashSo44);
const JedecCodeSetRegistrar kRegFrameWord({281}, kFrameWord);

}  // namespace
}  // namespace fennick::sim
