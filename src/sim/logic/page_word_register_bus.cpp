// The word-wide page-write configuration of the parallel-port programmers'
// memory bus (282), led to the 42-pin 16-bit flash position of the socket
// (pin n on socket pin n + 3, BYTE#/VPP on socket pin 35, which the
// programmer's supply switch raises for the commands). Our own definition,
// on the JEDEC latch decoder:
//   1  the lines driven: CE#, OE# high; a register-6 write is one bus write
//      cycle (CE# is the write strobe: the part has no WE#) of the word of
//      registers 7 and 6, a register-6 read one read cycle;
//   0  the programmer's reset: every line let go.
// Registers 0-2 hold the address; register 5 = 1 steps the counter after
// the high byte (register 7) of each word read. Command cycles carry the
// full address the record writes (no command-cycle mode).
#include "sim/logic/jedec_latch_bus.h"

namespace fennick::sim {
namespace {

using L = LatchLine;

constexpr JedecLatchPins kDip42Word{
    {13, 12, 11, 10, 9, 8, 7, 6, 44, 43, 42, 41, 40, 39, 38, 37, 36, 5, 4, 45, 0, 0, 0, 0},
    {17, 19, 21, 23, 26, 28, 30, 32, 18, 20, 22, 24, 27, 29, 31, 33},
    14,
    16,
    0,
    0,
    0,
    16};

constexpr JedecControl kPageWordControls[] = {
    {1, L::High, L::High, L::High, L::High, true, true, true},
};

const JedecCodeSet kPageWord{"word-wide page-write bus-register set", kPageWordControls, &kDip42Word, {}, 0x5555,
                             0x2AAA};

const JedecCodeSetRegistrar kRegistrar({282}, kPageWord);

}  // namespace
}  // namespace fennick::sim
