// The byte-serial FlashFile configurations of the parallel-port programmers:
// the latch bus of the JEDEC flash decoder with the control values of the
// word-wide FlashFile records, whose parts run in byte mode and take each
// word as two bytes on register 6 (our own definition, see the decoder):
//   10 power-up and rest: every line let go
//   11 the read loop and the identifier read: a register-6 read is a bus
//      read cycle
//   9 the identifier command, 13 the write mode: a register-6 write is a
//      bus write cycle
//   15 the status read: a register-6 read is a bus read cycle
// Register 5: 4 at set-up and 6 in the write mode read singly; 7 steps the
// byte select after each read, and the word address after the high byte.
// Configuration 27 adds 15, the page stream: each register-6 write is a
// write cycle that then steps the counter the same way, so that a page of
// bytes goes to consecutive addresses after one address.
//
// Both lead to the 16 Mbit parts in TSOP56 on the adapter lines of the
// word-wide parts: the word address (A1 and up) on the lines of that
// adapter, BYTE# held low on socket pin 15, the byte select A0 on 46, DQ0-7
// the data. Bit 4 of register 2 (the records' high-address flag, and the
// half of the two-die part) leads to socket pin 47, where the 16 Mbit parts
// have no line.
#include "sim/logic/jedec_latch_bus.h"

namespace fennick::sim {
namespace {

using L = LatchLine;

constexpr JedecControl kFlashFileControls[] = {
    {10, L::Float, L::Float, L::Float, L::Float, false, false, false},
    {11, L::High, L::High, L::High, L::High, true, false, true},
    {9, L::High, L::High, L::High, L::High, true, true, false},
    {13, L::High, L::High, L::High, L::High, true, true, false},
    {15, L::High, L::High, L::High, L::High, true, false, true},
};
constexpr std::uint8_t kPlainModes[] = {4};

const JedecLatchPins kTsop56ByteSerial{
    {25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 4, 3, 2, 47, 0, 0, 0},
    {23, 22, 21, 20, 19, 18, 17, 16, 0, 0, 0, 0, 0, 0, 0, 0},
    6,
    24,
    43,
    0,
    0,
    8,
    15,
    46,
};

JedecCodeSet FlashFileSet(const char* name, std::uint8_t stream) {
    JedecCodeSet s{name, kFlashFileControls, &kTsop56ByteSerial, {}, 0, 0, 7, 6};
    s.plainModes = kPlainModes;
    s.streamMode = stream;
    return s;
}

const JedecCodeSet kWordSerial = FlashFileSet("byte-serial FlashFile latch bus", 0);
const JedecCodeSet kWordPage = FlashFileSet("byte-serial FlashFile latch bus with page stream", 15);

const JedecCodeSetRegistrar kWordSerialReg({26}, kWordSerial);
const JedecCodeSetRegistrar kWordPageReg({27}, kWordPage);

}  // namespace
}  // namespace fennick::sim
