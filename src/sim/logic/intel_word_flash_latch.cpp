// The word-wide Intel-command flash configurations of the parallel-port
// programmers: the latch bus of the JEDEC flash decoder with the control
// values of the 16-bit command-flash families (our own definition, see the
// decoder). Every set drives the bus and holds RP# high; a control value
// either strobes (a data write is a bus write cycle) or samples (a register-6
// read is a bus read cycle), or neither.
//
// Configuration 85, the 12 V word-wide parts of the first generation in the
// 40-pin DIP (package pin n on socket pin n + 4):
//   159 set-up, 31 idle; 153 and 157 the command modes (a word goes out when
//   register 7 is written, register 6 holding its low byte); 143 a read in
//   the command mode and 15 the plain read. Register 5: 0 or 9 (counting).
// Configuration 86, the boot-block parts in TSOP48 (WP# held high):
//   255 set-up and 253 the command mode (register 7 first, the cycle on
//   register 6); 127 a read in it; 31 idle. Register 5: 0 or 3 (counting).
// Configuration 87, the FlashFile parts of 64 KB blocks in TSOP56 on their
// adapter: the control values of 85, register 8 = 1 or 2 and register 9 = 1
// the adapter's supply switches.
// Configuration 88, the DIP40 parts in the other command-flash logic: 146
// rest, 145 the command mode (the cycle on register 7 as in 85), 147 a read.
// Register 5: 8 or 9 (counting).
// Configuration 89, the TSOP56 parts with their commands on the low byte
// alone: 10 rest, 11 idle, 9 the command mode (register 7 first, the cycle on
// register 6), 3 a read, whose cycle is the read of register 7 (the high
// byte first). Register 5: 4 or 5 (counting).
// Configuration 90, the status-register boot-block parts in TSOP48 (WP#
// held high): 2 power-up, 9 the command mode (register 7 first, the cycle on
// register 6), 3 a data or status read, 11 the read loop and rest. Register
// 5: 0 or 3 (counting); register 8 = 1, 2 or 3 the supply switches of the
// adapters.
// Configuration 630, the packages of two status-register boot-block dies in
// TSOP56 (the pins of 87, the dies' CE# on socket pins 6 and 46): the
// control values and register-8 values of 90; register 3 selects the dies (2
// the lower, 1 the upper, 3 neither).
// Configuration 97, the 64 Mbit status-register boot-block parts in TSOP48
// of the 135-block record: 10 power-up, 11 idle and the read loop, 9 the
// command mode (register 7 first, the cycle on register 6), 3 a data or
// status read. Register 5: 0 or 3 (counting); register 8 = 2 the page mode
// of the parts that program by pages.
// Configuration 93, the write-buffer parts in TSOP56: the control values
// of 85 with the cycle on register 6 (register 7 written first), register 8
// = 1 or 2 and register 9 = 1 as in 87.
// Configuration 92, the same control values for the boot-block parts of
// TSOP56 and the 64-ball package on the adapter that also feeds their core
// supply.
// Configurations 291 and 292, the block-programmed parts: 11 rest and the
// read loop, 10 a power-up value that drives nothing new, 9 the command mode
// (register 7 first, the cycle on register 6), in which a register-6 read is
// a read cycle too, and 3 a data or status read. Register 5: 0 or 3
// (counting). 291 on the adapter of the boot-block parts with their own core
// supply (register 8 = 2 its supply switch), 292 in TSOP56 on its adapter,
// where register 3 selects the dies of the two-die package (CE# of the first
// on socket pin 6, of the second on 46) instead of gating the sockets.
#include "sim/logic/jedec_latch_bus.h"

namespace fennick::sim {
namespace {

using L = LatchLine;

constexpr JedecControl kPulseControls[] = {
    {159, L::High, L::High, L::High, L::High, true, false, false},
    {31, L::High, L::High, L::High, L::High, true, false, false},
    {153, L::High, L::High, L::High, L::High, true, true, false},
    {157, L::High, L::High, L::High, L::High, true, true, false},
    {143, L::High, L::High, L::High, L::High, true, false, true},
    {15, L::High, L::High, L::High, L::High, true, false, true},
};

constexpr JedecControl kBootControls[] = {
    {255, L::High, L::High, L::High, L::High, true, true, false},
    {31, L::High, L::High, L::High, L::High, true, false, false},
    {253, L::High, L::High, L::High, L::High, true, true, false},
    {127, L::High, L::High, L::High, L::High, true, false, true},
};

constexpr JedecControl kSectorControls[] = {
    {146, L::High, L::High, L::High, L::High, true, false, false},
    {145, L::High, L::High, L::High, L::High, true, true, false},
    {147, L::High, L::High, L::High, L::High, true, false, true},
};

constexpr JedecControl kLowByteControls[] = {
    {10, L::High, L::High, L::High, L::High, true, false, false},
    {11, L::High, L::High, L::High, L::High, true, false, false},
    {9, L::High, L::High, L::High, L::High, true, true, false},
    {3, L::High, L::High, L::High, L::High, true, false, true},
};

constexpr JedecControl kStatusControls[] = {
    {2, L::High, L::High, L::High, L::High, true, false, false},
    {9, L::High, L::High, L::High, L::High, true, true, false},
    {3, L::High, L::High, L::High, L::High, true, false, true},
    {11, L::High, L::High, L::High, L::High, true, false, true},
};
constexpr std::uint8_t kStatusModes[] = {1, 2, 3};

constexpr JedecControl kBlockControls[] = {
    {11, L::High, L::High, L::High, L::High, true, false, true},
    {10, L::High, L::High, L::High, L::High, true, false, false},
    {9, L::High, L::High, L::High, L::High, true, true, true},
    {3, L::High, L::High, L::High, L::High, true, false, true},
};
constexpr std::uint8_t kBlockModes[] = {2};
constexpr JedecControl kBoot135Controls[] = {
    {10, L::High, L::High, L::High, L::High, true, false, false},
    {11, L::High, L::High, L::High, L::High, true, false, true},
    {9, L::High, L::High, L::High, L::High, true, true, false},
    {3, L::High, L::High, L::High, L::High, true, false, true},
};
constexpr std::uint8_t kBoot135Modes[] = {2};

// The 40-pin word-wide DIP: VPP 1, CE# 2, DQ15..DQ8 3..10, DQ7..DQ0 12..19,
// OE# 20, A0..A8 21..29, A9..A16 31..38, WE# 39.
constexpr std::uint8_t D40(int pin) { return static_cast<std::uint8_t>(pin + 4); }
const JedecLatchPins kDip40Word{
    {D40(21), D40(22), D40(23), D40(24), D40(25), D40(26), D40(27), D40(28), D40(29), D40(31), D40(32), D40(33),
     D40(34), D40(35), D40(36), D40(37), D40(38), 0, 0, 0, 0, 0, 0, 0},
    {D40(19), D40(18), D40(17), D40(16), D40(15), D40(14), D40(13), D40(12), D40(10), D40(9), D40(8), D40(7), D40(6),
     D40(5), D40(4), D40(3)},
    D40(2),
    D40(20),
    D40(39),
    0,
    0,
    16,
};

// TSOP48 of the boot-block parts: A0..A7 25..18, A8..A15 8..1, A16 48, A17
// 17, A18 16; DQ0..DQ15 29..45; CE# 26, OE# 28, WE# 11, RP# 12, WP# 14.
const JedecLatchPins kTsop48Boot{
    {25, 24, 23, 22, 21, 20, 19, 18, 8, 7, 6, 5, 4, 3, 2, 1, 48, 17, 16, 15, 10, 9, 0, 0},
    {29, 31, 33, 35, 38, 40, 42, 44, 30, 32, 34, 36, 39, 41, 43, 45},
    26,
    28,
    11,
    12,
    14,
    16,
};

// TSOP56 on its adapter: A0..A8 25..33, A9..A16 35..42, A17..A22 4, 3, 2,
// 47, 45, 1; DQ0..DQ7 23..16, DQ8..DQ15 14..7; CE# 6, OE# 24, WE# 43.
const JedecLatchPins kTsop56{
    {25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 4, 3, 2, 47, 45, 1, 0},
    {23, 22, 21, 20, 19, 18, 17, 16, 14, 13, 12, 11, 10, 9, 8, 7},
    6,
    24,
    43,
    0,
    0,
    16,
};

// The adapter of the boot-block parts with their own core supply: A0..A16
// as above, A17..A24 on 43, 45, 46, 47, 48, 3, 2, 1; CE# 6, OE# 24, WE# 4,
// RESET# 15.
const JedecLatchPins kBootAdapter{
    {25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 43, 45, 46, 47, 48, 3, 2},
    {23, 22, 21, 20, 19, 18, 17, 16, 14, 13, 12, 11, 10, 9, 8, 7},
    6,
    24,
    4,
    15,
    0,
    16,
};

constexpr std::uint8_t kAdapterModes[] = {1, 2};
constexpr std::uint8_t kAdapterOptions[] = {1};

JedecCodeSet PulseSet() {
    JedecCodeSet s{"word-wide 12 V flash latch bus", kPulseControls, &kDip40Word, {}, 0, 0, 9};
    s.strobeHigh = true;
    return s;
}
JedecCodeSet BootSet() { return {"word-wide boot-block flash latch bus", kBootControls, &kTsop48Boot, {}, 0, 0, 3}; }
JedecCodeSet FlashFileSet() {
    JedecCodeSet s{"word-wide block flash latch bus", kPulseControls, &kTsop56, kAdapterOptions, 0, 0, 9};
    s.strobeHigh = true;
    s.cycleModes = kAdapterModes;
    return s;
}

JedecCodeSet SectorSet() {
    JedecCodeSet s{"word-wide command flash latch bus", kSectorControls, &kDip40Word, {}, 0, 0, 9, 8};
    s.strobeHigh = true;
    return s;
}
JedecCodeSet LowByteSet() {
    JedecCodeSet s{"word-wide low-byte command flash latch bus", kLowByteControls, &kTsop56, {}, 0, 0, 5, 4};
    s.highFirst = true;
    return s;
}

JedecCodeSet StatusSet() {
    JedecCodeSet s{"word-wide status flash latch bus", kStatusControls, &kTsop48Boot, {}, 0, 0, 3};
    s.cycleModes = kStatusModes;
    return s;
}

JedecCodeSet StatusAdapterSet() {
    JedecCodeSet s = StatusSet();
    s.name = "word-wide status flash latch bus (adapter)";
    s.pins = &kBootAdapter;
    return s;
}

JedecCodeSet TwoDieSet() {
    JedecCodeSet s = StatusSet();
    s.name = "word-wide two-die status flash latch bus";
    s.pins = &kTsop56;
    s.dieCe = {6, 46};
    return s;
}

JedecCodeSet Boot135Set() {
    JedecCodeSet s{"word-wide 135-block boot flash latch bus", kBoot135Controls, &kTsop48Boot, {}, 0, 0, 3};
    s.cycleModes = kBoot135Modes;
    return s;
}

JedecCodeSet BufferSet() {
    JedecCodeSet s{"word-wide write-buffer flash latch bus", kPulseControls, &kTsop56, kAdapterOptions, 0, 0, 9};
    s.cycleModes = kAdapterModes;
    return s;
}

JedecCodeSet BlockAdapterSet() {
    JedecCodeSet s{"word-wide block flash latch bus (adapter)", kBlockControls, &kBootAdapter, {}, 0, 0, 3};
    s.cycleModes = kBlockModes;
    return s;
}
// The page-write parts' set selects dies with register 3 (bit n set holds
// die n's CE# high: 254 the first, 253 the second, 251 the third): the
// one-die part's CE# is the first die's line (socket pin 6), the second
// die's CE# is socket pin 46 and the third's socket pin 15, which the one-die
// part leaves unused.
JedecCodeSet BlockPageSet() {
    JedecCodeSet s{"word-wide page-write flash latch bus", kBlockControls, &kTsop56, {}, 0, 0, 3};
    s.dieCe = {6, 46, 15};
    return s;
}

const JedecCodeSet kBlockAdapter = BlockAdapterSet();
const JedecCodeSet kBlockPage = BlockPageSet();
const JedecCodeSet kPulse = PulseSet();
const JedecCodeSet kBuffer = BufferSet();
const JedecCodeSet kStatusAdapter = StatusAdapterSet();
const JedecCodeSet kStatus = StatusSet();
const JedecCodeSet kSector = SectorSet();
const JedecCodeSet kLowByte = LowByteSet();
const JedecCodeSet kBoot = BootSet();
const JedecCodeSet kFlashFile = FlashFileSet();
const JedecCodeSet kBoot135 = Boot135Set();
const JedecCodeSet kTwoDie = TwoDieSet();

const JedecCodeSetRegistrar kPulseReg({85}, kPulse);
const JedecCodeSetRegistrar kBootReg({86}, kBoot);
const JedecCodeSetRegistrar kFlashFileReg({87}, kFlashFile);
const JedecCodeSetRegistrar kSectorReg({88}, kSector);
const JedecCodeSetRegistrar kLowByteReg({89}, kLowByte);
const JedecCodeSetRegistrar kStatusReg({90}, kStatus);
const JedecCodeSetRegistrar kStatusAdapterReg({92}, kStatusAdapter);
const JedecCodeSetRegistrar kTwoDieReg({630}, kTwoDie);
const JedecCodeSetRegistrar kBufferReg({93}, kBuffer);
const JedecCodeSetRegistrar kBlockAdapterReg({291}, kBlockAdapter);
const JedecCodeSetRegistrar kBlockPageReg({292}, kBlockPage);
const JedecCodeSetRegistrar kBoot135Reg({97}, kBoot135);

}  // namespace
}  // namespace fennick::sim
