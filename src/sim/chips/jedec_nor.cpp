// JEDEC-command (AMD-type) NOR flash: 16 bits wide with a BYTE# pin in the
// 48-pin TSOP pinout, or byte-wide in the 32-pin DIP. One model serves every
// part of this kind; a row gives its pinout, size, sector and
// protection-group layout, identifiers and timings.
//
// As the data sheets describe it:
// - reads with VCC up, CE# and OE# low, WE# high; BYTE# low gives byte mode,
//   with DQ15 as the lowest address line A-1 and DQ8-DQ14 released;
// - commands are bus writes (address latched at the falling edge of WE# or
//   CE#, whichever is later, data at the rising edge): two unlock cycles
//   (555h/2AAh word, AAAh/555h byte), then autoselect 90h, program A0h,
//   unlock bypass 20h, erase set-up 80h with chip erase 10h or sector
//   erase 30h; F0h returns to reading the array;
// - programming only clears bits; a program or erase is busy for its time on
//   the virtual clock, during which a read gives DQ7 inverted (program) or 0
//   (erase) and DQ6 toggling, and RY/BY# is low. Programming a 1 over a 0
//   sets DQ5 and keeps the part busy until a reset;
// - protected sectors are neither programmed nor erased. Protection is set or
//   cleared with 12 V: with RESET# at VID, 60h at the sector address with
//   A6 = 0, A1 = 1 protects it, with A6 = 1, A1 = 1 unprotects every group,
//   and 40h at the same address reads the group's state back; with A9 and
//   OE# at VID a WE# pulse does the same by A6 (with CE# at VID too it
//   unprotects every group). RESET# at VID also lifts the
//   protection for as long as it stays there, and A9 at VID reads the
//   identifiers without a command;
// - RESET# low stops any operation and returns to reading the array.
//
// Options a row can add, as the parts that have them describe them:
// - a write buffer (25h at the sector address, the word count less one, the
//   words, 29h at the sector address): every word must lie in the buffer
//   page of the first, and the count may not pass the buffer; otherwise the
//   load aborts (DQ1) and only the unlock-and-F0h reset returns to reading;
// - sector lockdown by command (the erase set-up, then 40h at the sector
//   address): a locked sector stays locked; 12 V on RESET# overrides it;
// - a boot-block lockout (the erase set-up, then 40h at 5555h) that locks the
//   boot block for good; 12 V on RESET# overrides it;
// - a lockout for each end of the array: the erase set-up, 40h at 5555h, then
//   00h at an address of the lowest or the highest group locks that group
//   for good (autoselect reads the lock at that group's address 2);
// - a dual-word program: after the unlock cycles A1h, then the two words
//   at consecutive addresses, programmed together;
// - an identifier entry of six cycles (the erase set-up, then 60h at 5555h)
//   in place of 90h;
// - a single-pulse program mode (the erase set-up, then A0h at 555h): every
//   following write programs its cell, until power or RESET# goes down;
// - advanced sector protection: the persistent (PPB, C0h) and dynamic (DPB,
//   E0h) command sets, entered after the unlock cycles and left by 90h, 00h.
//   In the PPB set A0h then 00h at a sector programs its bit, 80h then 30h
//   erases all of them (after a while); in the DPB set A0h then 00h or 01h
//   at a sector sets or clears its bit. A read in either set gives DQ0 = 0
//   for a sector whose bit is set. A sector with either bit set is neither
//   programmed nor erased;
// - a secured silicon region: after the unlock cycles 88h the lowest
//   addresses read and program the region instead of the array (sector
//   erase and the array's protection do not reach it), until the unlock
//   cycles, 90h and 00h (or a reset or power-down) return to the array. The
//   model keeps the region after the array in Array();
// - a protection mode under RESET# at VID that also takes 90h (in place of
//   40h) to read the addressed group's state;
// - an A9 unprotect whose WE# pulse comes with CE# high (A9 and OE# at VID,
//   A6 = 1, A1 = 1: every group unprotected);
// - a command form of the A9 protection: the erase set-up, 20h, then 00h at
//   an address with A9 = 1 protects the group (A6 = 0) or unprotects every
//   group (A6 = 1), busy with DQ6 toggling for the pulse; the part then reads
//   its identifier codes until F0h;
// - a protection mode entered with OE# at VID by the unlock cycles and 24h:
//   a first 60h sets it up, each further 60h at A1 = 1 protects the group
//   (A6 = 0) or unprotects every group (A6 = 1), 40h reads the addressed
//   group's state, 90h then 00h leaves;
// - a block protection for each end of the array (our stand-in kind): the
//   erase set-up, then 70h at 5555h protects the lowest group, at 2AAAh the
//   highest; after the unlock cycles 95h the part reads its protection
//   state (bit 0 the lowest, bit 1 the highest group protected) until F0h;
// - a boot block locked by high voltage: with A9 and OE# at VID a WE#
//   pulse locks it, with CE# at VID as well the pulse frees it; autoselect
//   gives its state at address 2 of any block;
// - an accelerated mode: while a pin of the row stands at its raised level
//   the part is in unlock bypass without the entry cycles (A0h then the
//   cell programs it; 80h then 10h erases the chip, 30h at a sector erases
//   that sector); the mode ends when the pin drops.
#include "sim/chips/jedec_nor.h"

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <initializer_list>
#include <vector>

namespace fennick::sim {
namespace {

// Socket pins of a package's lines; 0: the package has no such pin. Probe
// pins are package pins.
struct NorPinout {
    int packagePins;
    std::array<int, 22> addr;  // A0..A21
    std::array<int, 16> data;  // DQ0..DQ15 (DQ8 up absent on byte-wide parts)
    int we, reset, wpAcc, ryBy, ce, oe, byte, vcc;
    std::array<int, 2> gnd;
    int probeVcc;
    std::array<int, 2> probeGnd;
};

// 48-pin TSOP, pin numbers as the data sheets give them (the package fills
// the socket, so they are socket pins too).
constexpr NorPinout kTsop48{48,
                            {25, 24, 23, 22, 21, 20, 19, 18, 8, 7, 6, 5, 4, 3, 2, 1, 48, 17, 16, 9, 10, 13},
                            {29, 31, 33, 35, 38, 40, 42, 44, 30, 32, 34, 36, 39, 41, 43, 45},
                            11,
                            12,
                            14,
                            15,
                            26,
                            28,
                            47,
                            37,
                            {27, 46},
                            37,
                            {27, 46}};
// The byte-wide 32-pin DIP (A0 on pin 12, DQ0 on 13, GND 16, CE# 22, OE# 24,
// A9 26, WE# 31, VCC 32), placed with pin n on socket pin n + 8.
constexpr NorPinout kDip32{32,
                           {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36, 37, 11, 10, 38, 9, 0, 0, 0},
                           {21, 22, 23, 25, 26, 27, 28, 29},
                           39,
                           0,
                           0,
                           0,
                           30,
                           32,
                           0,
                           40,
                           {24, 0},
                           32,
                           {16, 0}};
// Byte-wide parts of the write-buffer generation without BYTE#: the 40-pin
// TSOP (A0-A21) and the 48-pin TSOP (A0-A22), as socket pins of their adapters.
constexpr NorPinout kTsop40x8{40,
                              {25, 24, 23, 22, 21, 20, 19, 18, 12, 11, 40, 10, 9, 8, 7, 6, 5, 44, 17, 41, 42, 33},
                              {29, 30, 31, 32, 36, 37, 38, 39},
                              13,
                              14,
                              0,
                              16,
                              26,
                              28,
                              0,
                              34,
                              {27, 0},
                              34,
                              {27, 0}};
constexpr NorPinout kTsop48x8{48,
                              {27, 22, 21, 20, 19, 18, 17, 16, 10, 9, 42, 8, 7, 6, 5, 4, 3, 46, 15, 43, 44, 35},
                              {31, 32, 33, 34, 38, 39, 40, 41},
                              11,
                              12,
                              0,
                              14,
                              28,
                              30,
                              0,
                              36,
                              {29, 0},
                              36,
                              {29, 0}};
// The same DIP32 with RESET# on package pin 1 (socket pin 9) in place of A18.
constexpr NorPinout kDip32Reset{32,
                                {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36, 37, 11, 10, 38, 0, 0, 0, 0},
                                {21, 22, 23, 25, 26, 27, 28, 29},
                                39,
                                9,
                                0,
                                0,
                                30,
                                32,
                                0,
                                40,
                                {24, 0},
                                32,
                                {16, 0}};
// Word-wide parts in the 40-pin position of the 27C1024 pinout (A0-A8 on
// pins 21-29, A9-A16 on 31-38, DQ0-DQ7 on 19-12, DQ8-DQ15 on 10-3, CE# 2,
// OE# 20, WE# 39, VCC 40), placed with pin n on socket pin n + 4.
constexpr NorPinout kDip40Word{40,
                               {25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 0, 0, 0, 0, 0},
                               {23, 22, 21, 20, 19, 18, 17, 16, 14, 13, 12, 11, 10, 9, 8, 7},
                               43,
                               0,
                               0,
                               0,
                               6,
                               24,
                               0,
                               44,
                               {15, 34},
                               40,
                               {11, 30}};
// The 16-bit SOP44 in the positions of the MX29F16 family's (A0-A7 on pins
// 11-4, A8-A15 on 42-35, A16 34, A17 3, A18 2, A19 43; DQ0-DQ15 interleaved
// on 15-31 as DQ0, DQ8, DQ1, ...; CE# 12, OE# 14, WE# 1, BYTE# 33, VCC 23,
// GND 13), placed with pin n on socket pin n + 2 (package row 229).
constexpr NorPinout kSop44Word{44,
                               {13, 12, 11, 10, 9, 8, 7, 6, 44, 43, 42, 41, 40, 39, 38, 37, 36, 5, 4, 45, 0, 0},
                               {17, 19, 21, 23, 26, 28, 30, 32, 18, 20, 22, 24, 27, 29, 31, 33},
                               3,
                               0,
                               35,
                               0,
                               14,
                               16,
                               35,
                               25,
                               {15, 0},
                               23,
                               {13, 0}};
// The 16-bit SO44 of the Am29F400 kind (A0-A7 on pins 11-4, A8-A16 on
// 42-34, A17 3, A18 2; DQ0-DQ15 interleaved on 15-31 as DQ0, DQ8, DQ1, ...;
// CE# 12, VSS 13 and 32, OE# 14, VCC 23, BYTE# 33, WE# 43, RESET# 44), on
// the SO44 adapter that seats pin n on socket pin n + 2 (package row 338).
constexpr NorPinout kSo44Jedec{44,
                               {13, 12, 11, 10, 9, 8, 7, 6, 44, 43, 42, 41, 40, 39, 38, 37, 36, 5, 4, 0, 0, 0},
                               {17, 19, 21, 23, 26, 28, 30, 32, 18, 20, 22, 24, 27, 29, 31, 33},
                               45,
                               46,
                               0,
                               0,
                               14,
                               16,
                               35,
                               25,
                               {15, 34},
                               23,
                               {13, 32}};
// The byte-wide 5 V TSOP40 of the 8 Mbit parts with RESET# (A0-A7 on pins
// 24-17, A8-A11 on 16-13, A12-A19 on 8-1; DQ0-DQ3 on 25-28, DQ4-DQ7 on 32-35;
// CE# 9, VCC 10 and 31, RESET# 12, VSS 29 and 30, OE# 37, WE# 38), seated
// in the socket's middle (pin n on socket pin n + 4; adapter 234, and 81
// for a 40-pin package; package row 339).
constexpr NorPinout kTsop40Mid{40,
                               {28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 12, 11, 10, 9, 8, 7, 6, 5, 0, 0},
                               {29, 30, 31, 32, 36, 37, 38, 39},
                               42,
                               16,
                               0,
                               0,
                               13,
                               41,
                               0,
                               14,
                               {33, 34},
                               10,
                               {29, 30}};
// Our own SO44 for the byte-wide parts of adapter 80 under the adapter
// family (no such part is named): RESET#, A9, CE#, OE# and WE# where that
// adapter has its lines (package pins 2, 5, 43, 29, 30), VCC 23 and VSS 13
// and 32 as on the 16-bit SO44, the other lines placed by us (A11-A2 on
// 3-12, A1 14, A0 15, DQ0-DQ3 on 16-19, DQ4-DQ7 on 24-27, A12 31, A13-A19
// on 33-39), pin n on socket pin n + 2 (package row 338).
constexpr NorPinout kSo44ByteAdt80{44,
                                   {17, 16, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 33, 35, 36, 37, 38, 39, 40, 41, 0, 0},
                                   {18, 19, 20, 21, 26, 27, 28, 29},
                                   32,
                                   4,
                                   0,
                                   0,
                                   45,
                                   31,
                                   0,
                                   25,
                                   {15, 34},
                                   23,
                                   {13, 32}};
// Word-wide parts on the bus engine's 56-pin adapter: the lines go to the
// socket pins the engine's map of that adapter drives (A0-A8 on 25-33,
// A9-A16 on 35-42, A17-A21 on 4, 3, 2, 47, 45, A22 on 1; DQ0-DQ7 on 23 down
// to 16, DQ8-DQ15 on 14 down to 7; CE# 6, OE# 24, WE# 43, WP#/ACC 48, VCC 44,
// ground 34). The adapter has no RESET# or BYTE# line: RESET# counts as
// high and the part stays word-wide. The probes see the adapter's 48-pin
// side.
constexpr NorPinout kAdapter56Word{48,
                                   {25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 4, 3, 2, 47, 45},
                                   {23, 22, 21, 20, 19, 18, 17, 16, 14, 13, 12, 11, 10, 9, 8, 7},
                                   43,
                                   0,
                                   48,
                                   0,
                                   6,
                                   24,
                                   0,
                                   44,
                                   {34, 0},
                                   44,
                                   {34, 0}};
// The 64-pin adapter of the same wiring, without WP#/ACC (A23 on 48 and A24
// on 46 lie above the 128 Mbit parts).
constexpr NorPinout kAdapter64Word{48,
                                   {25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 4, 3, 2, 47, 45},
                                   {23, 22, 21, 20, 19, 18, 17, 16, 14, 13, 12, 11, 10, 9, 8, 7},
                                   43,
                                   0,
                                   0,
                                   0,
                                   6,
                                   24,
                                   0,
                                   44,
                                   {34, 0},
                                   44,
                                   {34, 0}};
// A byte-wide part in the 48-pin TSOP with the byte lane of the word-wide
// parts' layout: A0 where their DQ15/A-1 is (45), A1-A20 on the pins of
// their A0-A19, DQ0-DQ7 on theirs; VCC and ground where the 48-pin flash
// has them (37; 27 and 46).
constexpr NorPinout kTsop48ByteLane{48,
                                    {45, 25, 24, 23, 22, 21, 20, 19, 18, 8, 7, 6, 5, 4, 3, 2, 1, 48, 17, 16, 9, 0},
                                    {29, 31, 33, 35, 38, 40, 42, 44},
                                    11,
                                    12,
                                    14,
                                    0,
                                    26,
                                    28,
                                    0,
                                    37,
                                    {27, 46},
                                    37,
                                    {27, 46}};
// Word-wide parts in the PLCC44 seated two pins down, in the places the
// bus engine's 44-pin PLCC map gives (A0-A8 on socket pins 26-34, A9-A15 on
// 37-43, DQ0-DQ7 on 23 down to 16, DQ8-DQ15 on 13 down to 6, CE# 5, OE# 24,
// WE# 45); VCC and ground where the page-write parts' map of the same
// layout has them (socket pins 46 and 14, package pins 44 and 12).
constexpr NorPinout kPlcc44Word{44,
                                {26, 27, 28, 29, 30, 31, 32, 33, 34, 37, 38, 39, 40, 41, 42, 43, 0, 0, 0, 0, 0, 0},
                                {23, 22, 21, 20, 19, 18, 17, 16, 13, 12, 11, 10, 9, 8, 7, 6},
                                45,
                                0,
                                0,
                                0,
                                5,
                                24,
                                0,
                                46,
                                {14, 0},
                                44,
                                {12, 0}};
// Byte-wide parts in the pinouts of the FlashFile parts' TSOP40 (package pin
// n on socket pin n + 4) and PSOP44 (n + 2), in the places the bus engine's
// boot-block maps for "other" 40-pin and for 44-pin packages drive; VCC and
// ground where the FlashFile model has them (TSOP40: VCC 10 and 31, ground
// 29 and 30; PSOP44: VCC 11 and 31, ground 12 and 22). Their VPP position
// is not connected.
constexpr NorPinout kTsop40FlashFile8{40,
                                      {28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 12, 11, 10, 9, 8, 7, 6, 5, 0, 0},
                                      {29, 30, 31, 32, 36, 37, 38, 39},
                                      42,
                                      16,
                                      0,
                                      40,
                                      13,
                                      41,
                                      0,
                                      14,
                                      {33, 34},
                                      10,
                                      {29, 30}};
constexpr NorPinout kPsop44FlashFile8{44,
                                      {18, 17, 16, 15, 12, 11, 10, 9, 8, 7, 6, 5, 44, 43, 42, 41, 40, 39, 38, 37, 0, 0},
                                      {19, 20, 21, 22, 26, 27, 28, 29},
                                      32,
                                      4,
                                      0,
                                      30,
                                      45,
                                      31,
                                      0,
                                      13,
                                      {14, 24},
                                      11,
                                      {12, 22}};
// Word-wide parts in the 40-lead TSOP form of the 27C1024 pinout (the DIP's
// pin n on package pin n + 10, modulo 40: A9-A15 on 1-7, WE# 9, VCC 10, CE#
// 12, DQ15-DQ8 on 13-20, ground 21 and 40, DQ7-DQ0 on 22-29, OE# 30, A0-A8
// on 31-39), package pin n on socket pin n + 4, as the bus engine's 40-pin
// word-wide boot-block map drives it; package pin 11, the DIP's VPP place,
// is not connected.
constexpr NorPinout kTsop40Word{40,
                                {35, 36, 37, 38, 39, 40, 41, 42, 43, 5, 6, 7, 8, 9, 10, 11, 0, 0, 0, 0, 0, 0},
                                {33, 32, 31, 30, 29, 28, 27, 26, 24, 23, 22, 21, 20, 19, 18, 17},
                                13,
                                0,
                                0,
                                0,
                                16,
                                34,
                                0,
                                14,
                                {25, 44},
                                10,
                                {21, 40}};
// Word-wide parts in the SO44 of the 4 and 8 Mbit 5 V boot-sector parts
// (RY/BY# 1, A18 2, A17 3, A7-A0 4-11, CE# 12, ground 13, OE# 14, DQ0-DQ15
// interleaved on 15-31 as DQ0, DQ8, DQ1, ... with VCC on 23, ground 32,
// BYTE# 33, A16 34, A15-A8 35-42, WE# 43, RESET# 44), package pin n on
// socket pin n + 2. The bus engine's map for this package drives socket pin
// 3 (RY/BY#) high and has no BYTE# line: the part leaves RY/BY# unconnected
// and stays word-wide. The pins are those of kSo44Jedec without BYTE#.
constexpr NorPinout kSo44Word = [] {
    NorPinout p = kSo44Jedec;
    p.byte = 0;
    return p;
}();
// The 4 Mbit part of that pinout has no A18 (package pin 2 not connected).
constexpr NorPinout kSo44Word4M = [] {
    NorPinout p = kSo44Word;
    p.addr[18] = 0;
    return p;
}();
// Our stand-ins for the word-wide parts of the adapters whose high-voltage
// lines lie elsewhere: the 48-pin TSOP's lines with the pins of those lines
// exchanged, as the latch-bus configurations of those adapters lead them
// (RESET# 11 and WE# 12 on adapter 92; also ACC 31 and DQ8 14 on 150; A9 33,
// DQ2 7, ACC 18, A7 14, RESET# 26, CE# 12 on 107; A9 35, DQ3 7, ACC 5, A11
// 14, RESET# 2, A14 12 on 162).
struct NorPinSwap {
    int a, b;
};
constexpr int SwapPin(int pin, std::initializer_list<NorPinSwap> swaps) {
    for (const NorPinSwap& s : swaps) {
        if (pin == s.a) return s.b;
        if (pin == s.b) return s.a;
    }
    return pin;
}
constexpr NorPinout Swapped(NorPinout p, std::initializer_list<NorPinSwap> swaps) {
    for (auto& a : p.addr) a = SwapPin(a, swaps);
    for (auto& d : p.data) d = SwapPin(d, swaps);
    p.we = SwapPin(p.we, swaps);
    p.reset = SwapPin(p.reset, swaps);
    p.wpAcc = SwapPin(p.wpAcc, swaps);
    p.ryBy = SwapPin(p.ryBy, swaps);
    p.ce = SwapPin(p.ce, swaps);
    p.oe = SwapPin(p.oe, swaps);
    return p;
}
constexpr NorPinout kTsop48Adt92 = Swapped(kTsop48, {{11, 12}});
constexpr NorPinout kTsop48Adt150 = Swapped(kTsop48, {{11, 12}, {14, 31}});
constexpr NorPinout kTsop48Adt107 = Swapped(kTsop48, {{7, 33}, {14, 18}, {12, 26}});
constexpr NorPinout kTsop48Adt162 = Swapped(kTsop48, {{7, 35}, {14, 5}, {12, 2}});
// And the byte-wide TSOP48 on adapter 81 for the adapter family (RESET# 14,
// A9 17, OE# 43, WE# 44 exchanged with RY/BY#, A6, A19 and A20).
constexpr NorPinout kTsop48x8Adt81 = Swapped(kTsop48x8, {{12, 14}, {9, 17}, {30, 43}, {11, 44}});
constexpr int kHighVoltageMaxMv = 13000;  // A9, OE#, RESET#, ACC
constexpr int kA1Bit = 0x02, kA6Bit = 0x40;
constexpr std::uint32_t kCmdProtectUs = 100, kCmdUnprotectUs = 10000;  // the command form's pulses

struct SectorRun {
    int count;
    std::uint32_t bytes;
};

struct JedecNorRow {
    const char* prefix;
    std::uint32_t bytes;
    std::uint16_t maker, device;
    std::vector<SectorRun> sectors;  // from address 0 up
    std::vector<SectorRun> groups;   // empty: each sector is a group
    int vccMinMv, vccMaxMv, vccAbsMaxMv;
    int vidMinMv;
    std::uint32_t programUs, sectorEraseUs;
    bool a22OnPin15 = false;  // the 128 Mbit pinout: A22 where RY/BY# would be
    const NorPinout* pins = &kTsop48;
    int a22Pin = 0;                 // a socket pin for A22 outside the pinout's list
    std::uint32_t bufferCells = 0;  // write-buffer page in cells (0: no write buffer)
    std::uint32_t bufferProgramUs = 0;
    bool lockdown = false;            // sector lockdown by command, 12 V on RESET# overrides it
    bool advancedProtection = false;  // PPB and DPB command sets
    bool wordOnly = false;            // 16 bits wide without BYTE# (the pinout's BYTE# pin is not connected)
    int bootGroup = -1;               // boot-block lockout (40h after the erase set-up): the group it locks
    bool endLockouts = false;         // a lockout for the lowest and for the highest group, chosen by address
    bool idEntry60 = false;           // the identifiers after the erase set-up and 60h
    bool dualWord = false;            // the dual-word program (A1h)
    std::uint32_t ppbProgramUs = 100, ppbEraseUs = 20000;
    std::uint32_t secSiBytes = 0;   // secured silicon region (0: none)
    std::uint32_t chipEraseUs = 0;  // a chip erase of its own time (0: a quarter sector time a sector)
    bool protectVerify90 = false;   // in the RESET#-at-VID protection mode 90h reads the group states, as 40h
    bool unprotectCeHigh = false;   // A9 and OE# at VID: a WE# pulse with CE# high and A6 = 1 unprotects all
    bool commandProtect = false;    // the erase set-up, 20h, then 00h with A9 = 1 protects (A6 = 0) or unprotects
    bool oeCommandProtect = false;  // with OE# at VID the unlock cycles and 24h enter a 60h/40h protection mode
    bool hvBootLockout = false;     // A9 and OE# at VID: a WE# pulse locks the boot block, with CE# at VID frees it
    bool endBlockProtect = false;   // 70h after the erase set-up at 5555h/2AAAh protects an end; 95h reads the state
    bool byteUnlockAaa = false;     // byte-wide, but its commands at AAAh/555h over A0-A11
    int accPin = 0;                 // the accelerated mode's pin (0: none)
    int accMinMv = 0;               // its raised level
    // Bits that the group-state read (identifier address 2) gives above DQ0,
    // group by group (ours, for a stand-in: empty, none).
    std::vector<std::uint8_t> groupStateBits = {};
};

std::vector<std::uint32_t> Starts(const std::vector<SectorRun>& runs) {
    std::vector<std::uint32_t> starts;
    std::uint32_t a = 0;
    for (const SectorRun& r : runs)
        for (int i = 0; i < r.count; ++i) {
            starts.push_back(a);
            a += r.bytes;
        }
    starts.push_back(a);
    return starts;
}

class JedecNor : public ChipModel {
public:
    // A die of a package of several keeps its cells in the package's array.
    explicit JedecNor(const JedecNorRow& row, std::span<std::uint8_t> storage = {})
        : row_(row),
          own_(storage.empty() ? row.bytes + row.secSiBytes : 0, 0xFF),
          array_(storage.empty() ? std::span<std::uint8_t>(own_) : storage),
          sectors_(Starts(row.sectors)),
          groups_(Starts(row.groups.empty() ? row.sectors : row.groups)),
          protected_(groups_.size() - 1, false) {
        if (row.advancedProtection) {
            ppb_.assign(sectors_.size() - 1, false);
            dpb_.assign(sectors_.size() - 1, false);
        }
    }

    std::vector<std::uint8_t>& Array() override { return own_; }
    ProbePins Probe() const override {
        ProbePins probe{P().packagePins, {}, {P().probeVcc}};
        for (int g : P().probeGnd)
            if (g) probe.ground.push_back(g);
        return probe;
    }

    void PinsChanged(SocketPins& s) override {
        CheckVoltages(s);
        const int vcc = s.Millivolts(P().vcc);
        const bool powered = s.Millivolts(P().gnd[0]) == 0 && vcc >= row_.vccMinMv && vcc <= row_.vccAbsMaxMv;
        if (!powered) {
            Release(s);
            state_ = State::Read;
            busyUntil_ = 0;
            aborted_ = false;
            std::fill(dpb_.begin(), dpb_.end(), false);  // the DPBs do not outlive the supply
            secSi_ = false;
            lastWe_ = lastCe_ = lastOe_ = 1;
            return;
        }
        Settle(s);
        const int reset = P().reset ? Level(s, P().reset) : 1;
        if (reset == 0) {
            // A hardware reset ends everything, an erase or program included.
            state_ = State::Read;
            busyUntil_ = 0;
            failed_ = false;
            aborted_ = false;
            secSi_ = false;
            Release(s);
            lastWe_ = lastCe_ = lastOe_ = 1;
            return;
        }
        if (state_ == State::ProtectSetup && !HighVoltage(s, P().reset)) state_ = State::Read;
        const int ce = Level(s, P().ce), oe = Level(s, P().oe), we = Level(s, P().we);
        const bool oeHigh = HighVoltage(s, P().oe);
        // Bus write: address at the falling edge of the later of WE# and CE#,
        // data at the rising edge of the first.
        const bool selected = ce == 0 && we == 0;
        const bool wasSelected = lastCe_ == 0 && lastWe_ == 0;
        if (selected && !wasSelected && (oe == 1 || oeHigh)) writeAddr_ = CellAddress(s);
        if (!selected && wasSelected && (lastOe_ == 1 || oeHighAtWrite_)) {
            if (oeHighAtWrite_ && HighVoltage(s, A9()))
                HighVoltagePulse(s);
            else if (!oeHighAtWrite_ || row_.oeCommandProtect)
                Write(s, writeAddr_, DataIn(s));
        }
        oeHighAtWrite_ = selected ? oeHigh : false;
        // CE#, OE# and A9 at VID with a WE# pulse: every group unprotected.
        if (we == 1 && lastWe_ == 0 && HighVoltage(s, P().ce) && oeHigh && HighVoltage(s, A9()))
            std::fill(protected_.begin(), protected_.end(), false);
        // The parts that take their unprotect pulse with CE# high: the address
        // is latched at the falling edge of WE#.
        if (row_.unprotectCeHigh) {
            if (we == 0 && lastWe_ == 1 && ce == 1) {
                ceHighPulse_ = true;
                ceHighAddr_ = CellAddress(s);
            }
            if (we == 1 && lastWe_ == 0 && ceHighPulse_) {
                ceHighPulse_ = false;
                const std::uint32_t wordAddr = CellWide(s) ? ceHighAddr_ : ceHighAddr_ >> 1;
                if (ce == 1 && oeHigh && HighVoltage(s, A9()) && (wordAddr & kA1Bit) && (wordAddr & kA6Bit))
                    std::fill(protected_.begin(), protected_.end(), false);
            }
        }
        // Each read cycle (OE# or CE# falling) advances the toggle bits.
        const bool reading = ce == 0 && oe == 0 && we == 1;
        if (reading && !(lastCe_ == 0 && lastOe_ == 0)) toggle_ = !toggle_;
        lastCe_ = ce;
        lastOe_ = oe;
        lastWe_ = we;

        if (!row_.a22OnPin15 && P().ryBy) s.Drive(P().ryBy, Busy(s) ? 0 : -1);  // open drain
        if (!reading) {
            ReleaseData(s);
            return;
        }
        const std::uint16_t value = ReadValue(s, CellAddress(s));
        const int width = WordMode(s) ? 16 : 8;
        for (int i = 0; i < 16; ++i) {
            if (i >= width) {
                if (i != 15 && P().data[static_cast<std::size_t>(i)])
                    s.Drive(P().data[static_cast<std::size_t>(i)], -1);
                continue;
            }
            s.Drive(P().data[static_cast<std::size_t>(i)], (value >> i) & 1);
        }
    }

private:
    enum class State {
        Read,
        Unlock1,
        Unlock2,
        Autoselect,
        Program,
        Erase1,
        Erase2,
        Erase3,
        Bypass,
        BypassProgram,
        BypassReset,
        BypassErase,  // 80h in unlock bypass: 10h or 30h next
        ProtectSetup,
        BufferCount,
        BufferLoad,
        BufferAbort,
        AbortUnlock1,
        AbortUnlock2,
        SinglePulse,
        ProtSet,  // in the PPB or DPB command set (protSet_ says which)
        ProtSetUnlock1,
        ProtSetUnlock2,
        ProtSetProgram,
        ProtSetErase,
        ProtSetExit,
        LockoutSelect,  // 40h after the erase set-up: the next write names the end to lock
        ProtectState,   // 95h: reads give the ends' protection
        DualWord1,      // A1h: the first word of the pair next
        DualWord2,
        SecSiExit,  // 90h in the secured silicon region: 00h next returns to the array
        CmdProtect,  // 20h after the erase set-up: the 00h write with A9 = 1 next
        OeProtect,   // 24h with OE# at VID: 60h pulses, 40h verifies, 90h then 00h leaves
        OeProtectExit
    };
    enum class Work { None, Program, Erase };

    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(pin);
        if (l >= 0) return l;
        return s.Millivolts(pin) >= 1500 || s.Millivolts(pin) < 0 ? 1 : 0;  // an open input floats high
    }
    bool HighVoltage(SocketPins& s, int pin) const { return pin && s.Millivolts(pin) >= row_.vidMinMv; }
    const NorPinout& P() const { return *row_.pins; }
    int A9() const { return P().addr[9]; }
    // A byte-wide part without BYTE#: cells are bytes, commands at 555h/2AAh.
    bool Native8() const { return P().byte == 0 && !row_.wordOnly; }
    bool WordMode(SocketPins& s) const { return row_.wordOnly || (!Native8() && Level(s, P().byte) == 1); }
    // Command and identifier addresses count cells, not bytes.
    bool CellWide(SocketPins& s) const { return Native8() || WordMode(s); }

    void CheckVoltages(SocketPins& s) {
        if (s.Millivolts(P().vcc) > row_.vccAbsMaxMv && !vccDamage_) {
            vccDamage_ = true;
            s.Damage(std::string(row_.prefix) + ": VCC above its absolute maximum");
        }
        // Only the pins that take a high voltage are checked: the others see
        // logic levels, which the board keeps at the supply of the drivers.
        for (int pin : {A9(), P().oe, P().reset, P().wpAcc}) {
            if (!pin) continue;
            if (s.Millivolts(pin) > kHighVoltageMaxMv && !pinDamage_[static_cast<std::size_t>(pin - 1)]) {
                pinDamage_[static_cast<std::size_t>(pin - 1)] = true;
                s.Damage(std::string(row_.prefix) + ": pin " + std::to_string(pin) + " above 13 V");
            }
        }
    }

    // The cell address: word address in word mode, byte address in byte mode.
    std::uint32_t CellAddress(SocketPins& s) const {
        std::uint32_t a = 0;
        for (std::size_t i = 0; i < P().addr.size(); ++i)
            if (P().addr[i] && Level(s, P().addr[i]) == 1) a |= 1u << i;
        if (row_.a22OnPin15 && Level(s, P().ryBy) == 1) a |= 1u << 22;
        if (row_.a22Pin && Level(s, row_.a22Pin) == 1) a |= 1u << 22;
        if (WordMode(s) || Native8()) return a;
        return (a << 1) | static_cast<std::uint32_t>(Level(s, P().data[15]));
    }
    std::uint16_t DataIn(SocketPins& s) const {
        std::uint16_t d = 0;
        const int width = WordMode(s) ? 16 : 8;
        for (int i = 0; i < width; ++i)
            if (Level(s, P().data[static_cast<std::size_t>(i)]) == 1) d = static_cast<std::uint16_t>(d | (1u << i));
        return d;
    }
    // The command address bits the part decodes: A0-A10 in word mode, A-1-A10
    // in byte mode (A0-A10 on a byte-wide part).
    std::uint32_t CommandAddress(SocketPins& s, std::uint32_t cell) const {
        return CommandWide(s) ? cell & 0x7FF : cell & 0xFFF;
    }
    // Whether the command addresses are 555h/2AAh (else AAAh/555h).
    bool CommandWide(SocketPins& s) const { return CellWide(s) && !(Native8() && row_.byteUnlockAaa); }
    bool IsUnlock1(SocketPins& s, std::uint32_t cell, std::uint16_t d) {
        return CommandAddress(s, cell) == (CommandWide(s) ? 0x555u : 0xAAAu) && (d & 0xFF) == 0xAA;
    }
    bool IsUnlock2(SocketPins& s, std::uint32_t cell, std::uint16_t d) {
        return CommandAddress(s, cell) == (CommandWide(s) ? 0x2AAu : 0x555u) && (d & 0xFF) == 0x55;
    }
    bool IsCommand(SocketPins& s, std::uint32_t cell) {
        return CommandAddress(s, cell) == (CommandWide(s) ? 0x555u : 0xAAAu);
    }
    std::uint32_t ByteAddress(SocketPins& s, std::uint32_t cell) const {
        // The lines above the part's size reach nothing, in the secured
        // silicon region as in the array.
        const std::uint32_t b = (WordMode(s) ? cell * 2 : cell) % row_.bytes;
        if (secSi_ && b < row_.secSiBytes) return row_.bytes + b;
        return b;
    }
    int GroupOf(std::uint32_t byteAddr) const {
        for (std::size_t g = 0; g + 1 < groups_.size(); ++g)
            if (byteAddr < groups_[g + 1]) return static_cast<int>(g);
        return static_cast<int>(groups_.size()) - 2;
    }
    bool Writable(SocketPins& s, std::uint32_t byteAddr) const {
        if (byteAddr >= row_.bytes) return true;  // the secured silicon region
        if (!ppb_.empty()) {
            const std::size_t sec = SectorIndex(byteAddr);
            if (ppb_[sec] || dpb_[sec]) return false;
        }
        return !protected_[static_cast<std::size_t>(GroupOf(byteAddr))] || HighVoltage(s, P().reset);
    }

    void Settle(SocketPins& s) {
        if (busy_ != Work::None && !failed_ && s.NowUs() >= busyUntil_) busy_ = Work::None;
    }
    bool Busy(SocketPins& s) {
        Settle(s);
        return busy_ != Work::None;
    }

    void Write(SocketPins& s, std::uint32_t cell, std::uint16_t d) {
        if (Busy(s)) {
            // Only a reset after a failed operation is taken while busy.
            if (failed_ && (d & 0xFF) == 0xF0) {
                failed_ = false;
                busy_ = Work::None;
                state_ = State::Read;
            }
            return;
        }
        const std::uint8_t cmd = static_cast<std::uint8_t>(d & 0xFF);
        const bool accelerated = row_.accPin && s.Millivolts(row_.accPin) >= row_.accMinMv;
        if (accelerated && state_ == State::Read) state_ = State::Bypass;
        if (!accelerated && accMode_ && (state_ == State::Bypass || state_ == State::BypassErase)) state_ = State::Read;
        accMode_ = accelerated;
        switch (state_) {
            case State::BufferCount:
                BufferCount(s, cell, d);
                return;
            case State::BufferLoad:
                BufferLoad(s, cell, d);
                return;
            case State::BufferAbort:
                if (IsUnlock1(s, cell, d)) state_ = State::AbortUnlock1;
                return;
            case State::AbortUnlock1:
                state_ = IsUnlock2(s, cell, d) ? State::AbortUnlock2 : State::BufferAbort;
                return;
            case State::AbortUnlock2:
                if (cmd == 0xF0) {
                    state_ = State::Read;
                    aborted_ = false;
                } else {
                    state_ = State::BufferAbort;
                }
                return;
            case State::SinglePulse:
                Program(s, cell, d);
                return;
            case State::ProtSet:
                if (cmd == 0xA0)
                    state_ = State::ProtSetProgram;
                else if (cmd == 0x80 && protSet_ == 0xC0)
                    state_ = State::ProtSetErase;
                else if (cmd == 0x90)
                    state_ = State::ProtSetExit;
                else if (IsUnlock1(s, cell, d))
                    state_ = State::ProtSetUnlock1;
                return;
            case State::ProtSetUnlock1:
                state_ = IsUnlock2(s, cell, d) ? State::ProtSetUnlock2 : State::ProtSet;
                return;
            case State::ProtSetUnlock2:
                // The entry again (or the other set) while in a set.
                if (IsCommand(s, cell) && (cmd == 0xC0 || cmd == 0xE0)) protSet_ = cmd;
                state_ = State::ProtSet;
                return;
            case State::ProtSetProgram: {
                const std::size_t sec = SectorIndex(ByteAddress(s, cell));
                if (protSet_ == 0xC0 && cmd == 0x00) {
                    ppb_[sec] = true;
                    StartBusy(s, Work::Program, row_.ppbProgramUs);
                    programData_ = 0;
                } else if (protSet_ == 0xE0 && (cmd == 0x00 || cmd == 0x01)) {
                    dpb_[sec] = cmd == 0x00;
                }
                state_ = State::ProtSet;
                return;
            }
            case State::ProtSetErase:
                if (cmd == 0x30) {
                    std::fill(ppb_.begin(), ppb_.end(), false);
                    StartBusy(s, Work::Erase, row_.ppbEraseUs);
                }
                state_ = State::ProtSet;
                return;
            case State::ProtSetExit:
                state_ = cmd == 0x00 ? State::Read : State::ProtSet;
                return;
            case State::Program:
            case State::BypassProgram:
                Program(s, cell, d);
                state_ = state_ == State::Program ? State::Read : State::Bypass;
                return;
            case State::Bypass:
                if (cmd == 0xA0)
                    state_ = State::BypassProgram;
                else if (cmd == 0x90)
                    state_ = State::BypassReset;
                else if (cmd == 0x80 && row_.accPin)
                    state_ = State::BypassErase;
                return;
            case State::BypassErase:
                if (cmd == 0x10)
                    ChipErase(s);
                else if (cmd == 0x30)
                    SectorErase(s, ByteAddress(s, cell));
                state_ = State::Bypass;
                return;
            case State::BypassReset:
                state_ = cmd == 0x00 ? State::Read : State::Bypass;
                return;
            case State::Unlock1:
                state_ = IsUnlock2(s, cell, d) ? State::Unlock2 : State::Read;
                return;
            case State::Unlock2:
                if (cmd == 0x24 && row_.oeCommandProtect && IsCommand(s, cell) && HighVoltage(s, P().oe)) {
                    state_ = State::OeProtect;
                    verifying_ = oeArmed_ = false;
                    return;
                }
                if (cmd == 0x25 && row_.bufferCells) {
                    bufferSector_ = SectorIndex(ByteAddress(s, cell));
                    state_ = State::BufferCount;
                    return;
                }
                if (!IsCommand(s, cell)) {
                    state_ = State::Read;
                    return;
                }
                if (cmd == 0x88 && row_.secSiBytes) {
                    secSi_ = true;
                    state_ = State::Read;
                } else if (cmd == 0x90 && secSi_)
                    state_ = State::SecSiExit;
                else if (cmd == 0x90)
                    state_ = State::Autoselect;
                else if (cmd == 0x95 && row_.endBlockProtect)
                    state_ = State::ProtectState;
                else if (cmd == 0xA0)
                    state_ = State::Program;
                else if (cmd == 0xA1 && row_.dualWord)
                    state_ = State::DualWord1;
                else if (cmd == 0x20)
                    state_ = State::Bypass;
                else if (cmd == 0x80)
                    state_ = State::Erase1;
                else if ((cmd == 0xC0 || cmd == 0xE0) && row_.advancedProtection) {
                    protSet_ = cmd;
                    state_ = State::ProtSet;
                } else
                    state_ = State::Read;
                return;
            case State::Erase1:
                state_ = IsUnlock1(s, cell, d) ? State::Erase2 : State::Read;
                return;
            case State::Erase2:
                state_ = IsUnlock2(s, cell, d) ? State::Erase3 : State::Read;
                return;
            case State::Erase3:
                if (cmd == 0x10 && IsCommand(s, cell))
                    ChipErase(s);
                else if (cmd == 0x30)
                    SectorErase(s, ByteAddress(s, cell));
                else if (cmd == 0x60 && row_.idEntry60 && IsCommand(s, cell)) {
                    state_ = State::Autoselect;
                    return;
                } else if (cmd == 0x20 && row_.commandProtect && IsCommand(s, cell)) {
                    state_ = State::CmdProtect;
                    return;
                } else if (cmd == 0x70 && row_.endBlockProtect) {
                    if (IsCommand(s, cell))
                        protected_.front() = true;
                    else if (CommandAddress(s, cell) == (CommandWide(s) ? 0x2AAu : 0x555u))
                        protected_[groups_.size() - 2] = true;
                } else if (cmd == 0x40 && row_.endLockouts && IsCommand(s, cell)) {
                    state_ = State::LockoutSelect;
                    return;
                } else if (cmd == 0x40 && row_.bootGroup >= 0 && !row_.hvBootLockout && IsCommand(s, cell))
                    protected_[static_cast<std::size_t>(row_.bootGroup)] = true;
                else if (cmd == 0x40 && row_.lockdown)
                    protected_[static_cast<std::size_t>(GroupOf(ByteAddress(s, cell)))] = true;
                else if (cmd == 0xA0 && row_.lockdown && IsCommand(s, cell)) {
                    state_ = State::SinglePulse;
                    return;
                }
                state_ = State::Read;
                return;
            case State::DualWord1:
                dualFirst_ = {cell, d};
                state_ = State::DualWord2;
                return;
            case State::DualWord2:
                state_ = State::Read;
                // Two words at consecutive addresses, else nothing.
                if (cell != dualFirst_.first + 1) return;
                Program(s, dualFirst_.first, dualFirst_.second);
                if (!failed_) Program(s, cell, d);
                return;
            case State::SecSiExit:
                if (cmd == 0x00) secSi_ = false;
                state_ = State::Read;
                return;
            case State::CmdProtect: {
                // A9 = 1 in place of A9 at VID; the part then reads its
                // identifier codes (the group's state at A1 = 1) until F0h.
                const std::uint32_t wordAddr = CellWide(s) ? cell : cell >> 1;
                state_ = State::Read;
                if (cmd != 0x00 || (wordAddr & 0x200) == 0) return;
                const bool protect = (wordAddr & kA6Bit) == 0;
                SetProtection(ByteAddress(s, cell), protect);
                programData_ = 0;
                StartBusy(s, Work::Erase, protect ? kCmdProtectUs : kCmdUnprotectUs);
                state_ = State::Autoselect;
                return;
            }
            case State::OeProtect: {
                const std::uint32_t wordAddr = CellWide(s) ? cell : cell >> 1;
                // The first 60h sets the mode up, each further one is a pulse.
                if (cmd == 0x60 && !oeArmed_) {
                    oeArmed_ = true;
                } else if (cmd == 0x60 && (wordAddr & kA1Bit)) {
                    SetProtection(ByteAddress(s, cell), (wordAddr & kA6Bit) == 0);
                    verifying_ = false;
                } else if (cmd == 0x40) {
                    verifying_ = true;
                } else if (cmd == 0x90) {
                    state_ = State::OeProtectExit;
                }
                return;
            }
            case State::OeProtectExit:
                state_ = cmd == 0x00 ? State::Read : State::OeProtect;
                verifying_ = false;
                return;
            case State::LockoutSelect: {
                const std::size_t g = static_cast<std::size_t>(GroupOf(ByteAddress(s, cell)));
                if (cmd == 0x00 && (g == 0 || g + 2 == groups_.size())) protected_[g] = true;
                state_ = State::Read;
                return;
            }
            case State::ProtectSetup:
                if (cmd == 0x60)
                    ProtectPulse(s, cell);
                else if (cmd == 0x40 || (cmd == 0x90 && row_.protectVerify90))
                    verifying_ = true;
                else if (cmd == 0xF0)
                    state_ = State::Read, verifying_ = false;
                return;
            case State::Read:
            case State::Autoselect:
            case State::ProtectState:
                if (cmd == 0xF0) {
                    state_ = State::Read;
                    verifying_ = false;
                } else if (cmd == 0x60 && HighVoltage(s, P().reset)) {
                    state_ = State::ProtectSetup;
                } else if (IsUnlock1(s, cell, d)) {
                    state_ = State::Unlock1;
                }
                return;
        }
    }

    void Program(SocketPins& s, std::uint32_t cell, std::uint16_t d) {
        const std::uint32_t b = ByteAddress(s, cell);
        const bool word = WordMode(s);
        programData_ = word ? d : static_cast<std::uint16_t>(d & 0xFF);
        if (!Writable(s, b)) {
            StartBusy(s, Work::Program, 1);  // a protected sector: back to reading after a moment
            return;
        }
        const std::uint16_t before = Cell(b, word);
        const std::uint16_t after = static_cast<std::uint16_t>(before & programData_);
        array_[b] = static_cast<std::uint8_t>(after & 0xFF);
        if (word) array_[Next(b)] = static_cast<std::uint8_t>(after >> 8);
        StartBusy(s, Work::Program, row_.programUs);
        const std::int64_t stuckFrom = s.SocketFaults().chipNeverReadyFrom;
        if (stuckFrom >= 0 && b >= static_cast<std::uint64_t>(stuckFrom)) busyUntil_ = UINT64_MAX;
        // A 1 cannot be programmed over a 0: the part exceeds its time limit.
        if ((before & programData_) != programData_) failed_ = true;
    }

    std::size_t SectorIndex(std::uint32_t byteAddr) const {
        std::size_t n = 0;
        while (n + 2 < sectors_.size() && byteAddr >= sectors_[n + 1]) ++n;
        return n;
    }
    void AbortBuffer() {
        state_ = State::BufferAbort;
        aborted_ = true;
        bufferCells_.clear();
    }
    void BufferCount(SocketPins& s, std::uint32_t cell, std::uint16_t d) {
        bufferLeft_ = (d & 0xFF) + 1u;
        bufferCells_.clear();
        if (SectorIndex(ByteAddress(s, cell)) != bufferSector_ || bufferLeft_ > row_.bufferCells) return AbortBuffer();
        state_ = State::BufferLoad;
    }
    void BufferLoad(SocketPins& s, std::uint32_t cell, std::uint16_t d) {
        if (bufferLeft_ == 0) {
            // The confirm: 29h at an address of the loaded sector.
            if ((d & 0xFF) != 0x29 || SectorIndex(ByteAddress(s, cell)) != bufferSector_) return AbortBuffer();
            ProgramBuffer(s);
            return;
        }
        if (!bufferCells_.empty() && cell / row_.bufferCells != bufferCells_.front().first / row_.bufferCells)
            return AbortBuffer();
        bufferCells_.emplace_back(cell, d);
        --bufferLeft_;
    }
    void ProgramBuffer(SocketPins& s) {
        state_ = State::Read;
        const bool word = WordMode(s);
        bool failed = false, writable = true, stuck = false;
        const std::int64_t stuckFrom = s.SocketFaults().chipNeverReadyFrom;
        for (const auto& [cell, d] : bufferCells_) {
            const std::uint32_t b = ByteAddress(s, cell);
            if (stuckFrom >= 0 && b >= static_cast<std::uint64_t>(stuckFrom)) stuck = true;
            if (!Writable(s, b)) {
                writable = false;
                break;
            }
            const std::uint16_t v = word ? d : static_cast<std::uint16_t>(d & 0xFF);
            const std::uint16_t before = Cell(b, word);
            const std::uint16_t after = static_cast<std::uint16_t>(before & v);
            array_[b] = static_cast<std::uint8_t>(after & 0xFF);
            if (word) array_[Next(b)] = static_cast<std::uint8_t>(after >> 8);
            if ((before & v) != v) failed = true;
        }
        programData_ = bufferCells_.empty() ? 0xFF : bufferCells_.back().second;
        StartBusy(s, Work::Program, writable ? row_.bufferProgramUs : 1);
        if (stuck) busyUntil_ = UINT64_MAX;  // the injected never-ready fault, as for a single word
        if (failed) failed_ = true;
        bufferCells_.clear();
    }

    void SectorErase(SocketPins& s, std::uint32_t byteAddr) {
        std::size_t n = 0;
        while (n + 2 < sectors_.size() && byteAddr >= sectors_[n + 1]) ++n;
        if (Writable(s, sectors_[n])) EraseRange(sectors_[n], sectors_[n + 1]);
        StartBusy(s, Work::Erase, Writable(s, sectors_[n]) ? row_.sectorEraseUs : 100);
    }
    void ChipErase(SocketPins& s) {
        std::uint32_t erased = 0;
        for (std::size_t n = 0; n + 1 < sectors_.size(); ++n)
            if (Writable(s, sectors_[n])) {
                EraseRange(sectors_[n], sectors_[n + 1]);
                ++erased;
            }
        const std::uint32_t us = row_.chipEraseUs ? row_.chipEraseUs : row_.sectorEraseUs / 4 * erased;
        StartBusy(s, Work::Erase, erased ? us : 100);
    }
    void EraseRange(std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t a = from; a < to; ++a) array_[a] = 0xFF;
    }
    void StartBusy(SocketPins& s, Work kind, std::uint32_t us) {
        const auto& f = s.SocketFaults();
        busy_ = kind;
        busyUntil_ = f.chipNeverReady ? UINT64_MAX : s.NowUs() + us;
    }

    // 60h under RESET# at VID: A6 = 0 protects the group, A6 = 1 unprotects all.
    void ProtectPulse(SocketPins& s, std::uint32_t cell) {
        const std::uint32_t wordAddr = CellWide(s) ? cell : cell >> 1;
        if ((wordAddr & kA1Bit) == 0) return;
        SetProtection(ByteAddress(s, cell), (wordAddr & kA6Bit) == 0);
        verifying_ = false;
    }
    void HighVoltagePulse(SocketPins& s) {
        if (row_.hvBootLockout) {
            protected_[static_cast<std::size_t>(row_.bootGroup)] = true;
            return;
        }
        const std::uint32_t wordAddr = CellWide(s) ? writeAddr_ : writeAddr_ >> 1;
        if ((wordAddr & kA1Bit) == 0) return;
        SetProtection(ByteAddress(s, writeAddr_), (wordAddr & kA6Bit) == 0);
    }
    void SetProtection(std::uint32_t byteAddr, bool protect) {
        if (protect)
            protected_[static_cast<std::size_t>(GroupOf(byteAddr))] = true;
        else
            std::fill(protected_.begin(), protected_.end(), false);
    }

    // The byte after b, in the array or in the secured silicon region.
    std::uint32_t Next(std::uint32_t b) const {
        return b >= row_.bytes ? (b + 1 < array_.size() ? b + 1 : row_.bytes) : (b + 1) % row_.bytes;
    }
    std::uint16_t Cell(std::uint32_t b, bool word) const {
        if (!word) return array_[b];
        return static_cast<std::uint16_t>(array_[b] | (array_[Next(b)] << 8));
    }

    std::uint16_t Identifier(SocketPins& s, std::uint32_t cell) const {
        const std::uint32_t wordAddr = CellWide(s) ? cell : cell >> 1;
        const auto& f = s.SocketFaults();
        switch (wordAddr & 0x03) {
            case 0:
                return row_.maker;
            case 1: {
                const std::uint16_t dev = f.wrongId ? static_cast<std::uint16_t>(row_.device ^ 0x00FF) : row_.device;
                return WordMode(s) ? dev : static_cast<std::uint16_t>(dev & 0xFF);
            }
            case 2:
                // A part with one lockable boot block gives its state at every such address.
                if (row_.hvBootLockout) return protected_[static_cast<std::size_t>(row_.bootGroup)] ? 1 : 0;
                {
                    const auto g = static_cast<std::size_t>(GroupOf(ByteAddress(s, cell)));
                    const std::uint16_t more = g < row_.groupStateBits.size() ? row_.groupStateBits[g] : 0;
                    return static_cast<std::uint16_t>((protected_[g] ? 1 : 0) | more);
                }
            default:
                return 0;
        }
    }

    std::uint16_t ReadValue(SocketPins& s, std::uint32_t cell) {
        const bool word = WordMode(s);
        if (Busy(s)) {
            // Status: DQ6 toggles on every read, DQ7 is the complement of the
            // data (0 while erasing), DQ5 tells of a failure, DQ2 toggles
            // while erasing.
            std::uint16_t st = 0;
            if (busy_ == Work::Program) st = static_cast<std::uint16_t>(~programData_ & 0x80);
            if (toggle_) st |= 0x40;
            if (failed_) st |= 0x20;
            if (busy_ == Work::Erase && toggle_) st |= 0x04;
            return st;
        }
        // An aborted buffer load: DQ7 the complement of the last data, DQ1 set.
        if (aborted_) return static_cast<std::uint16_t>((~programData_ & 0x80) | (toggle_ ? 0x40 : 0) | 0x02);
        if (state_ == State::ProtectState)
            return static_cast<std::uint16_t>((protected_.front() ? 1 : 0) | (protected_[groups_.size() - 2] ? 2 : 0));
        if (HighVoltage(s, A9()) || state_ == State::Autoselect) return Identifier(s, cell);
        if (state_ >= State::ProtSet && state_ <= State::ProtSetExit) {
            const std::size_t sec = SectorIndex(ByteAddress(s, cell));
            const bool set = protSet_ == 0xC0 ? ppb_[sec] : dpb_[sec];
            return set ? 0xFE : 0xFF;
        }
        // After 40h the part reads the protection of the addressed group.
        if ((state_ == State::ProtectSetup || state_ == State::OeProtect) && verifying_)
            return protected_[static_cast<std::size_t>(GroupOf(ByteAddress(s, cell)))] ? 1 : 0;
        const std::uint32_t b = ByteAddress(s, cell);
        std::uint16_t v = Cell(b, word);
        const auto& f = s.SocketFaults();
        // The stuck bits sit in the low byte of word stuckBitAddr: the cell
        // of that number in word mode, its even byte in byte mode (a byte-wide
        // part: the byte of that number).
        if (f.stuckBitMask) {
            const std::uint32_t stuck = (Native8() ? f.stuckBitAddr : f.stuckBitAddr * 2) % row_.bytes;
            if (b == stuck) v = static_cast<std::uint16_t>(v | f.stuckBitMask);
        }
        return v;
    }

    void ReleaseData(SocketPins& s) {
        for (int d : P().data)
            if (d) s.Drive(d, -1);
    }
    void Release(SocketPins& s) {
        ReleaseData(s);
        if (!row_.a22OnPin15 && P().ryBy) s.Drive(P().ryBy, -1);
    }

    const JedecNorRow& row_;
    std::vector<std::uint8_t> own_;
    std::span<std::uint8_t> array_;
    std::vector<std::uint32_t> sectors_, groups_;
    std::vector<bool> protected_;
    State state_ = State::Read;
    Work busy_ = Work::None;
    std::uint64_t busyUntil_ = 0;
    bool failed_ = false, toggle_ = false;
    std::uint16_t programData_ = 0;
    std::uint32_t writeAddr_ = 0;
    bool verifying_ = false, oeHighAtWrite_ = false, aborted_ = false;
    bool ceHighPulse_ = false, oeArmed_ = false;
    std::uint32_t ceHighAddr_ = 0;
    std::size_t bufferSector_ = 0;
    std::uint32_t bufferLeft_ = 0;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> bufferCells_;
    std::pair<std::uint32_t, std::uint16_t> dualFirst_{};
    std::uint8_t protSet_ = 0;
    std::vector<bool> ppb_, dpb_;  // a bit a sector (empty: no advanced protection)
    bool secSi_ = false;           // in the secured silicon region
    bool accMode_ = false;         // the accelerated mode's pin stood raised at the last write
    int lastWe_ = 1, lastCe_ = 1, lastOe_ = 1;
    bool vccDamage_ = false;
    std::array<bool, 48> pinDamage_{};
};

// Data-sheet values. Program and erase times are the typical ones; VCC ranges
// are the regulated-voltage parts' (3.0-3.6 V) widened to the full range.
const JedecNorRow kMx29lv160b{
    "MX29LV160B", 0x200000, 0xC2, 0x2249, {{1, 0x4000}, {2, 0x2000}, {1, 0x8000}, {31, 0x10000}}, {}, 2700, 3600,
    4000,         11500,    9,    700000};
const JedecNorRow kMx29lv160t{
    "MX29LV160T", 0x200000, 0xC2, 0x22C4, {{31, 0x10000}, {1, 0x8000}, {2, 0x2000}, {1, 0x4000}}, {}, 2700, 3600,
    4000,         11500,    9,    700000};
const JedecNorRow kMx29lv320b{"MX29LV320B", 0x400000, 0xC2, 0x22A8, {{8, 0x2000}, {63, 0x10000}}, {}, 2700, 3600,
                              4000,         11500,    11,   900000};
const JedecNorRow kMx29lv640b{"MX29LV640B", 0x800000, 0xC2, 0x22CB, {{8, 0x2000}, {127, 0x10000}}, {}, 2700, 3600,
                              4000,         11500,    11,   900000};
const JedecNorRow kMx29lv320t{"MX29LV320T", 0x400000, 0xC2, 0x22A7, {{63, 0x10000}, {8, 0x2000}}, {}, 2700, 3600,
                              4000,         11500,    11,   900000};
const JedecNorRow kMx29lv640t{"MX29LV640T", 0x800000, 0xC2, 0x22C9, {{127, 0x10000}, {8, 0x2000}}, {}, 2700, 3600,
                              4000,         11500,    11,   900000};
const JedecNorRow kAm29f400bb{
    "Am29F400BB", 0x80000, 0x01, 0x22AB, {{1, 0x4000}, {2, 0x2000}, {1, 0x8000}, {7, 0x10000}}, {}, 4500, 5500,
    7000,         11500,   7,    1000000};
const JedecNorRow kAm29f400bt{
    "Am29F400BT", 0x80000, 0x01, 0x2223, {{7, 0x10000}, {1, 0x8000}, {2, 0x2000}, {1, 0x4000}}, {}, 4500, 5500,
    7000,         11500,   7,    1000000};
// The same parts in SO44 on the adapter of that package.
JedecNorRow So44(const JedecNorRow& tsop, const char* prefix) {
    JedecNorRow r = tsop;
    r.prefix = prefix;
    r.pins = &kSo44Jedec;
    return r;
}
const JedecNorRow kAm29f400bbSo44 = So44(kAm29f400bb, "Am29F400BB(SO44");
const JedecNorRow kAm29f400btSo44 = So44(kAm29f400bt, "Am29F400BT(SO44");
// The 16 Mbit 5 V word-wide part of the programmer-bus record that programs
// and erases with 9 V on BYTE#: its bus cycles there are the unlock-bypass
// forms, which this row takes as the accelerated mode of BYTE# from 8.5 V.
// Maker C2h; the device code, the uniform 64 KB sectors, the times and the
// accelerated mode itself are not checked against a data sheet.
JedecNorRow Mx29f1600Row() {
    JedecNorRow r{"MX29F1600", 0x200000, 0xC2, 0x0000, {{32, 0x10000}}, {}, 4500, 5500, 7000, 11500, 7, 1000000};
    r.pins = &kSop44Word;
    r.accPin = 35;
    r.accMinMv = 8500;
    return r;
}
const JedecNorRow kMx29f1600 = Mx29f1600Row();
// The ST parts of the same layout (identifiers not checked against the data sheet).
const JedecNorRow kM29f400bb{"M29F400BB", 0x80000, 0x20, 0x22D6, {{1, 0x4000}, {2, 0x2000}, {1, 0x8000}, {7, 0x10000}},
                             {},          4500,    5500, 7000,   11500,
                             10,          1000000};
const JedecNorRow kM29f400bt{"M29F400BT", 0x80000, 0x20, 0x22D5, {{7, 0x10000}, {1, 0x8000}, {2, 0x2000}, {1, 0x4000}},
                             {},          4500,    5500, 7000,   11500,
                             10,          1000000};

// The simultaneous-operation part, bottom boot (word program 6 us, sector
// erase 0.4 s typical), and the 128 Mbit part with its boot sectors in
// groups of their own and 256 KB groups above.
const JedecNorRow kS29jl032b{"S29JL032", 0x400000, 0x01, 0x227E, {{8, 0x2000}, {63, 0x10000}}, {}, 2700, 3600,
                             4000,       11500,    6,    400000};
const JedecNorRow kMx29lv128b{"MX29LV128",
                              0x1000000,
                              0xC2,
                              0x227A,
                              {{8, 0x2000}, {255, 0x10000}},
                              {{8, 0x2000}, {1, 0x30000}, {63, 0x40000}},
                              2700,
                              3600,
                              4000,
                              11500,
                              11,
                              900000,
                              true};

// 5 V byte-wide parts in DIP32: uniform sectors (16 KB on the 1 Mbit part,
// 64 KB on the 4 Mbit part), each its own protection group; byte program
// 7 us and sector erase 1 s typical.
const JedecNorRow kAm29f010b{"Am29F010B", 0x20000, 0x01,  0x20, {{8, 0x4000}}, {},    4500,
                             5500,        7000,    11500, 7,    1000000,       false, &kDip32};
const JedecNorRow kAm29f040b{"Am29F040B", 0x80000, 0x01,  0xA4, {{8, 0x10000}}, {},    4500,
                             5500,        7000,    11500, 7,    1000000,        false, &kDip32};
// The Macronix part of the same layout, with the command forms of the
// sector protection as well as the A9 one (the command forms and timings
// not checked against the data sheet).
JedecNorRow Mx29f040() {
    JedecNorRow r = kAm29f040b;
    r.prefix = "MX29F040";
    r.maker = 0xC2;
    r.commandProtect = true;
    r.oeCommandProtect = true;
    return r;
}
const JedecNorRow kMx29f040 = Mx29f040();
// Our stand-in for a part whose group-state read carries DQ1 as well: the
// Am29F040B with DQ1 set in that read of every odd group, so that its
// groups read 00h, 02h, 01h or 03h.
JedecNorRow GroupState040() {
    JedecNorRow r = kAm29f040b;
    r.prefix = "FLASH8-GS040";
    r.groupStateBits = {0, 2, 0, 2, 0, 2, 0, 2};
    return r;
}
const JedecNorRow kGroupState040 = GroupState040();

// Byte-wide write-buffer parts (uniform 64 KB sectors in 256 KB protection
// groups, a 32-byte buffer page) and a word-wide part with sector lockdown
// and the single-pulse program mode (eight 8 KB boot sectors at the bottom).
// Identifiers, buffer size and timings were not checked against the data
// sheets.
JedecNorRow BufferRow(const char* prefix, std::uint32_t bytes, const NorPinout* pins, int a22Pin) {
    JedecNorRow r{prefix,
                  bytes,
                  0x01,
                  0x7E,
                  {{static_cast<int>(bytes / 0x10000), 0x10000}},
                  {{static_cast<int>(bytes / 0x40000), 0x40000}},
                  2700,
                  3600,
                  4000,
                  11500,
                  60,
                  500000};
    r.pins = pins;
    r.a22Pin = a22Pin;
    r.bufferCells = 32;
    r.bufferProgramUs = 240;
    return r;
}
const JedecNorRow kS29gl032aX8 = BufferRow("S29GL032A", 0x400000, &kTsop40x8, 0);
const JedecNorRow kS29gl064aX8 = BufferRow("S29GL064A", 0x800000, &kTsop48x8, 2);
JedecNorRow LockdownRow() {
    JedecNorRow r{"AT49BV160", 0x200000, 0x1F, 0x01C0, {{8, 0x2000}, {31, 0x10000}}, {}, 2650, 3600,
                  4000,        11500,    12,   200000};
    r.lockdown = true;
    return r;
}
const JedecNorRow kAt49bv160 = LockdownRow();
// The 64 Mbit part of the same kind (eight 8 KB sectors, then 64 KB ones).
JedecNorRow Lockdown64Row() {
    JedecNorRow r{"AT49BV6416", 0x800000, 0x1F, 0x00D6, {{8, 0x2000}, {127, 0x10000}}, {}, 2650, 3600,
                  4000,         11500,    12,   200000};
    r.lockdown = true;
    r.dualWord = true;
    return r;
}
const JedecNorRow kAt49bv6416 = Lockdown64Row();
// A 64 Mbit word-wide part with advanced sector protection in TSOP48 (A22's
// pin unused), uniform 64 KB sectors, a 16-word write buffer.
JedecNorRow AdvancedRow() {
    JedecNorRow r{"S29GL064N", 0x800000, 0x01, 0x227E, {{128, 0x10000}}, {}, 2700, 3600, 4000, 11500, 60, 500000, true};
    r.bufferCells = 16;
    r.bufferProgramUs = 240;
    r.advancedProtection = true;
    return r;
}
const JedecNorRow kS29gl064n = AdvancedRow();
// The same array with a 128-word secured silicon region.
JedecNorRow SecuredRow() {
    JedecNorRow r = AdvancedRow();
    r.prefix = "S29GL064S";
    r.secSiBytes = 256;
    return r;
}
const JedecNorRow kS29gl064s = SecuredRow();
// The 128 Mbit page-buffer part: uniform 64 K-word sectors, a 32-word write
// buffer, A22 where RY/BY# would be (not checked against the data sheet).
JedecNorRow PageBufferRow() {
    JedecNorRow r = AdvancedRow();
    r.prefix = "S29GL128P";
    r.bytes = 0x1000000;
    r.sectors = {{128, 0x20000}};
    r.bufferCells = 32;
    return r;
}
const JedecNorRow kS29gl128p = PageBufferRow();
// The same part in TSOP56 and in the 64-ball package on the bus engine's
// adapters of those packages, where the engine drives the adapter's own map.
JedecNorRow PageBufferOnAdapter(const char* prefix, const NorPinout* pins) {
    JedecNorRow r = PageBufferRow();
    r.prefix = prefix;
    r.a22OnPin15 = false;
    r.pins = pins;
    r.a22Pin = 1;
    r.wordOnly = true;
    return r;
}
const JedecNorRow kS29gl128pAdapter56 = PageBufferOnAdapter("S29GL128PxxTxxR2", &kAdapter56Word);
const JedecNorRow kPageBuffer64 = PageBufferOnAdapter("FLASH16-PG396-B64", &kAdapter64Word);
// 3 V byte-wide parts without BYTE# in TSOP40 (16 Mbit) and TSOP48 (64 Mbit),
// uniform 64 KB sectors, each its own group (not checked against the data
// sheets).
JedecNorRow ByteRow(const char* prefix, std::uint32_t bytes, std::uint16_t device, const NorPinout* pins, int a22Pin) {
    JedecNorRow r{prefix, bytes, 0x01, device, {{static_cast<int>(bytes / 0x10000), 0x10000}}, {}, 2700, 3600,
                  4000,   11500, 9,    700000};
    r.pins = pins;
    r.a22Pin = a22Pin;
    return r;
}
// 5 V byte-wide parts in DIP32: uniform 4 KB sectors, and a 2 Mbit part
// with a 16 KB boot block at the top that its lockout command locks (not
// checked against the data sheets).
JedecNorRow Sst39sf040() {
    JedecNorRow r{"SST39SF040", 0x80000, 0xBF, 0xB7, {{128, 0x1000}}, {}, 4500, 5500, 7000, 11500, 20, 25000};
    r.pins = &kDip32;
    return r;
}
const JedecNorRow kSst39sf040 = Sst39sf040();
// Our stand-in for the byte-wide parts with the 95h/70h end-block protection
// (no real part with it could be named): the SST39SF040's layout and times.
JedecNorRow EndBlockProtect040() {
    JedecNorRow r = Sst39sf040();
    r.prefix = "FLASH8-BP040";
    r.maker = 0;
    r.device = 0;
    r.endBlockProtect = true;
    return r;
}
const JedecNorRow kEndBlockProtect040 = EndBlockProtect040();
// The 1 and 2 Mbit parts of the same kind.
JedecNorRow Sst39sfSmall(const char* prefix, std::uint32_t bytes, std::uint16_t device) {
    JedecNorRow r = Sst39sf040();
    r.prefix = prefix;
    r.bytes = bytes;
    r.device = device;
    r.sectors = {{static_cast<int>(bytes / 0x1000), 0x1000}};
    return r;
}
const JedecNorRow kSst39sf010a = Sst39sfSmall("SST39SF010A", 0x20000, 0xB5);
const JedecNorRow kSst39sf020a = Sst39sfSmall("SST39SF020A", 0x40000, 0xB6);
JedecNorRow At49f002() {
    JedecNorRow r{"AT49F002T", 0x40000, 0x1F, 0x08, {{1, 0x20000}, {1, 0x18000}, {2, 0x2000}, {1, 0x4000}},
                  {},          4500,    5500, 7000, 11500,
                  50,          1000000};
    r.pins = &kDip32Reset;
    r.bootGroup = 4;
    return r;
}
const JedecNorRow kAt49f002 = At49f002();
// A 4 Mbit 3.3 V byte-wide part with a lockout for a boot block at each end
// (64 KB blocks; not checked against the data sheet), in the DIP32 places.
JedecNorRow W39l040() {
    JedecNorRow r{"W39L040", 0x80000, 0xDA, 0xB6, {{8, 0x10000}}, {}, 3000, 3600, 4000, 11500, 35, 1000000};
    r.pins = &kDip32;
    r.endLockouts = true;
    return r;
}
const JedecNorRow kW39l040 = W39l040();
// A 1 Mbit 5 V byte-wide part whose identifiers come after a six-cycle entry,
// one 128 KB sector (program and erase times not checked).
JedecNorRow W29ee011() {
    JedecNorRow r{"W29EE011", 0x20000, 0xDA, 0xC1, {{1, 0x20000}}, {}, 4500, 5500, 7000, 11500, 50, 50000};
    r.pins = &kDip32;
    r.idEntry60 = true;
    return r;
}
const JedecNorRow kW29ee011 = W29ee011();
// A 4 Mbit 5 V byte-wide part with a 16 KB boot block at the top that 12 V
// locks and frees (layout, identifiers and timings not checked against the
// data sheet).
JedecNorRow V29c51400t() {
    JedecNorRow r{"V29C51400T", 0x80000, 0x40, 0x63, {{7, 0x10000}, {1, 0xC000}, {1, 0x4000}}, {}, 4500, 5500, 7000,
                  11500,        20,      1000000};
    r.pins = &kDip32;
    r.bootGroup = 8;
    r.hvBootLockout = true;
    return r;
}
const JedecNorRow kV29c51400t = V29c51400t();
// A 1 Mbit word-wide part with an 8 K-word boot block at the bottom and its
// lockout, in TSOP48 (not checked against the data sheet).
JedecNorRow At49f1025() {
    JedecNorRow r{"AT49F1025", 0x20000, 0x1F, 0x05,   {{1, 0x4000}, {1, 0x1C000}}, {}, 4500, 5500,
                  7000,        11500,   30,   1000000};
    r.bootGroup = 0;
    r.wordOnly = true;
    return r;
}
const JedecNorRow kAt49f1025 = At49f1025();
// The 1 Mbit word-wide part with the lockout and the 2 Mbit top-boot part
// of the Am29F400 kind, word-wide in the 40-pin position, and the top-boot
// twin of the 64 Mbit lockdown part (identifiers not checked).
JedecNorRow At49f1024() {
    JedecNorRow r = At49f1025();
    r.prefix = "AT49F1024";
    r.pins = &kDip40Word;
    return r;
}
const JedecNorRow kAt49f1024 = At49f1024();
// Our stand-in for the same array in the PLCC44 (no part is named for it).
JedecNorRow BootBlockPlcc44() {
    JedecNorRow r = At49f1025();
    r.prefix = "FLASH16-BB41-J44";
    r.pins = &kPlcc44Word;
    return r;
}
const JedecNorRow kBootBlockPlcc44 = BootBlockPlcc44();
JedecNorRow Am29f200bt() {
    JedecNorRow r{
        "Am29F200BT", 0x40000, 0x01, 0x2251, {{3, 0x10000}, {1, 0x8000}, {2, 0x2000}, {1, 0x4000}}, {}, 4500, 5500,
        7000,         11500,   7,    1000000};
    r.pins = &kDip40Word;
    r.wordOnly = true;
    return r;
}
const JedecNorRow kAm29f200bt = Am29f200bt();
JedecNorRow Lockdown64TopRow() {
    JedecNorRow r = Lockdown64Row();
    r.prefix = "AT49BV6416T";
    r.device = 0x00D2;
    r.sectors = {{127, 0x10000}, {8, 0x2000}};
    return r;
}
const JedecNorRow kAt49bv6416t = Lockdown64TopRow();
// A 64 Mbit 3 V word-wide part of the SST38VF kind: uniform 4 KB sectors,
// word program 7 us, sector erase 18 ms (identifiers, layout and timings not
// checked against the data sheet); chip erase 40 ms; no sector protection
// modelled.
JedecNorRow Sst38vf6401() {
    JedecNorRow r{"SST38VF6401", 0x800000, 0xBF, 0x274A, {{2048, 0x1000}}, {}, 2700, 3600, 4000, 11500, 7, 18000};
    r.wordOnly = true;
    r.chipEraseUs = 40000;
    return r;
}
const JedecNorRow kSst38vf6401 = Sst38vf6401();
// A 1.8 V word-wide part of the Am29LV160 layout (bottom boot) whose
// high-voltage methods work at 10 V: VID from 9 V, 90h as well as 40h reads
// the group states in the RESET# protection mode, and the A9 unprotect pulse
// is taken with CE# high (identifiers, timings and these methods not checked
// against the data sheet).
JedecNorRow Am29sl160cb() {
    JedecNorRow r{
        "Am29SL160CB", 0x200000, 0x01, 0x22E7, {{1, 0x4000}, {2, 0x2000}, {1, 0x8000}, {31, 0x10000}}, {}, 1650, 2200,
        2500,          9000,     10,   700000};
    r.protectVerify90 = true;
    r.unprotectCeHigh = true;
    return r;
}
const JedecNorRow kAm29sl160cb = Am29sl160cb();
// An 8 Mbit 5 V byte-wide part in TSOP40, sixteen 64 KB sectors, each its
// own group (identifiers and times not checked against the data sheet).
JedecNorRow Am29f080b() {
    JedecNorRow r{"Am29F080B", 0x100000, 0x01, 0xD5, {{16, 0x10000}}, {}, 4500, 5500, 7000, 11500, 7, 1000000};
    r.pins = &kTsop40Mid;
    return r;
}
const JedecNorRow kAm29f080b = Am29f080b();
JedecNorRow Mx160bOn(const char* prefix, const NorPinout* pins) {
    JedecNorRow r = kMx29lv160b;
    r.prefix = prefix;
    r.pins = pins;
    return r;
}
const JedecNorRow kAdt92 = Mx160bOn("FLASH16-ADT92", &kTsop48Adt92);
const JedecNorRow kAdt150 = Mx160bOn("FLASH16-ADT150", &kTsop48Adt150);
const JedecNorRow kAdt107 = Mx160bOn("FLASH16-ADT107", &kTsop48Adt107);
const JedecNorRow kAdt162 = Mx160bOn("FLASH16-ADT162", &kTsop48Adt162);
// The stand-in on the adapters of adapter 81's lines: the 48-pin TSOP as
// the socket has it.
const JedecNorRow kAdt81Word = Mx160bOn("FLASH16-ADT81", kMx29lv160b.pins);
JedecNorRow Adt81Tsop48() {
    JedecNorRow r = Am29f080b();
    r.prefix = "FLASH8-ADT81-T48";
    r.pins = &kTsop48x8Adt81;
    return r;
}
const JedecNorRow kAdt81Tsop48 = Adt81Tsop48();
// Our stand-in for that array in our SO44 of adapter 80.
JedecNorRow Adt80So44() {
    JedecNorRow r = Am29f080b();
    r.prefix = "FLASH8-ADT80-SO44";
    r.pins = &kSo44ByteAdt80;
    return r;
}
const JedecNorRow kAdt80So44 = Adt80So44();
const JedecNorRow kAm29lv017d = ByteRow("Am29LV017D", 0x200000, 0xC8, &kTsop40x8, 0);
const JedecNorRow kAm29lv065d = ByteRow("Am29LV065D", 0x800000, 0x93, &kTsop48x8, 2);
// A 3 V 8 Mbit boot-block part in the 40-pin TSOP (the layout, identifiers
// and timings are not checked; its boot-block lockout is not modelled).
JedecNorRow At49bv008a() {
    JedecNorRow r = ByteRow("AT49BV008A", 0x100000, 0x23, &kTsop40x8, 0);
    r.maker = 0x1F;
    return r;
}
const JedecNorRow kAt49bv008a = At49bv008a();
// Our stand-ins for the byte-wide boot-block parts that no named part covers:
// the AT49BV008A's array in the 48-pin TSOP with the byte lane, and the
// SST39SF040's in the DIP32 taking its commands at AAAh/555h.
JedecNorRow ByteLane48() {
    JedecNorRow r = At49bv008a();
    r.prefix = "FLASH8-BB40-T48";
    r.pins = &kTsop48ByteLane;
    return r;
}
const JedecNorRow kByteLane48 = ByteLane48();
JedecNorRow UnlockAaa040() {
    JedecNorRow r = Sst39sf040();
    r.prefix = "FLASH8-BB40-S2";
    r.byteUnlockAaa = true;
    return r;
}
const JedecNorRow kUnlockAaa040 = UnlockAaa040();

// Our stand-ins for the boot-block records' other package columns, which
// no named part covers: the AT49BV008A's array in the FlashFile parts'
// TSOP40 and PSOP44 pinouts, the AT49F1025's in the 40-lead TSOP form of the
// 27C1024 pinout, and the Am29F400BB's in its SO44, word-wide.
JedecNorRow ByteFlashFile40() {
    JedecNorRow r = At49bv008a();
    r.prefix = "FLASH8-BB40-T40";
    r.pins = &kTsop40FlashFile8;
    return r;
}
const JedecNorRow kByteFlashFile40 = ByteFlashFile40();
JedecNorRow ByteFlashFile44() {
    JedecNorRow r = At49bv008a();
    r.prefix = "FLASH8-BB40-S44";
    r.pins = &kPsop44FlashFile8;
    return r;
}
const JedecNorRow kByteFlashFile44 = ByteFlashFile44();
JedecNorRow BootBlockTsop40() {
    JedecNorRow r = At49f1025();
    r.prefix = "FLASH16-BB41-T40";
    r.pins = &kTsop40Word;
    return r;
}
const JedecNorRow kBootBlockTsop40 = BootBlockTsop40();
JedecNorRow BootSectorSo44() {
    JedecNorRow r = kAm29f400bb;
    r.prefix = "FLASH16-BB41-S44";
    r.pins = &kSo44Word4M;
    r.wordOnly = true;
    return r;
}
const JedecNorRow kBootSectorSo44 = BootSectorSo44();
// The stand-in for the extra-pin parts whose erase is a fixed wait: the
// 1 Mbit part with a chip erase that ends within that wait (ours).
JedecNorRow FixedWaitErase41() {
    JedecNorRow r = At49f1024();
    r.prefix = "FLASH16-BB41-S2";
    r.chipEraseUs = 300000;
    return r;
}
const JedecNorRow kFixedWaitErase41 = FixedWaitErase41();

template <const JedecNorRow& Row>
ChipModelFactory Factory() {
    return [] { return std::make_unique<JedecNor>(Row); };
}

const ChipModelRegistrar kRegMx160b("MX29LV160B", Factory<kMx29lv160b>());
const ChipModelRegistrar kRegMx1600("MX29F1600", Factory<kMx29f1600>());
const ChipModelRegistrar kRegMx160t("MX29LV160T", Factory<kMx29lv160t>());
const ChipModelRegistrar kRegMx320b("MX29LV320B", Factory<kMx29lv320b>());
const ChipModelRegistrar kRegMx320t("MX29LV320T", Factory<kMx29lv320t>());
const ChipModelRegistrar kRegMx640t("MX29LV640T", Factory<kMx29lv640t>());
const ChipModelRegistrar kRegMx640b("MX29LV640B", Factory<kMx29lv640b>());
const ChipModelRegistrar kRegAm400bb("Am29F400BB", Factory<kAm29f400bb>());
const ChipModelRegistrar kRegAm400bt("Am29F400BT", Factory<kAm29f400bt>());
const ChipModelRegistrar kRegAm400bbSo44("Am29F400BB(SO44", Factory<kAm29f400bbSo44>());
const ChipModelRegistrar kRegAm400btSo44("Am29F400BT(SO44", Factory<kAm29f400btSo44>());
const ChipModelRegistrar kRegAm080b("Am29F080B", Factory<kAm29f080b>());
const ChipModelRegistrar kRegAdt81T40("FLASH8-ADT81-T40", Factory<kAm29f080b>());
const ChipModelRegistrar kRegAdt80So44("FLASH8-ADT80-SO44", Factory<kAdt80So44>());
const ChipModelRegistrar kRegAdt92("FLASH16-ADT92", Factory<kAdt92>());
const ChipModelRegistrar kRegAdt81T48("FLASH8-ADT81-T48", Factory<kAdt81Tsop48>());
const ChipModelRegistrar kRegAdt150("FLASH16-ADT150", Factory<kAdt150>());
const ChipModelRegistrar kRegAdt107("FLASH16-ADT107", Factory<kAdt107>());
const ChipModelRegistrar kRegAdt162("FLASH16-ADT162", Factory<kAdt162>());
const ChipModelRegistrar kRegAdt81Word("FLASH16-ADT81", Factory<kAdt81Word>());
const ChipModelRegistrar kRegM400bb("M29F400BB", Factory<kM29f400bb>());
const ChipModelRegistrar kRegM400bt("M29F400BT", Factory<kM29f400bt>());
const ChipModelRegistrar kRegS29jl032("S29JL032", Factory<kS29jl032b>());
const ChipModelRegistrar kRegMx128("MX29LV128", Factory<kMx29lv128b>());
const ChipModelRegistrar kRegAm010b("Am29F010B", Factory<kAm29f010b>());
// The first Am29F040 and the B revision answer alike here.
const ChipModelRegistrar kRegAm040b("Am29F040", Factory<kAm29f040b>());
const ChipModelRegistrar kRegState040("FLASH8-GS040", Factory<kGroupState040>());
const ChipModelRegistrar kRegGl032a("S29GL032A", Factory<kS29gl032aX8>());
const ChipModelRegistrar kRegGl064a("S29GL064A", Factory<kS29gl064aX8>());
const ChipModelRegistrar kRegAt49bv160("AT49BV160", Factory<kAt49bv160>());
const ChipModelRegistrar kRegAt49bv6416("AT49BV6416", Factory<kAt49bv6416>());
const ChipModelRegistrar kRegGl064n("S29GL064N", Factory<kS29gl064n>());
const ChipModelRegistrar kRegGl064s("S29GL064S", Factory<kS29gl064s>());
const ChipModelRegistrar kRegGl128p("S29GL128P", Factory<kS29gl128p>());
const ChipModelRegistrar kRegGl128pT56("S29GL128PxxTxxR2", Factory<kS29gl128pAdapter56>());
const ChipModelRegistrar kRegPg396B64("FLASH16-PG396-B64", Factory<kPageBuffer64>());
const ChipModelRegistrar kRegSst040("SST39SF040", Factory<kSst39sf040>());
const ChipModelRegistrar kRegBp040("FLASH8-BP040", Factory<kEndBlockProtect040>());
const ChipModelRegistrar kRegSst010a("SST39SF010A", Factory<kSst39sf010a>());
const ChipModelRegistrar kRegSst020a("SST39SF020A", Factory<kSst39sf020a>());
const ChipModelRegistrar kRegAt1025("AT49F1025", Factory<kAt49f1025>());
const ChipModelRegistrar kRegAt002("AT49F002T", Factory<kAt49f002>());
const ChipModelRegistrar kRegW39l040("W39L040", Factory<kW39l040>());
const ChipModelRegistrar kRegW29ee011("W29EE011", Factory<kW29ee011>());
const ChipModelRegistrar kRegAt1024("AT49F1024", Factory<kAt49f1024>());
const ChipModelRegistrar kRegAm200bt("Am29F200BT", Factory<kAm29f200bt>());
const ChipModelRegistrar kRegAt6416t("AT49BV6416T", Factory<kAt49bv6416t>());
const ChipModelRegistrar kRegSst38vf6401("SST38VF6401", Factory<kSst38vf6401>());
const ChipModelRegistrar kRegV29c51400t("V29C51400T", Factory<kV29c51400t>());
const ChipModelRegistrar kRegMx29f040("MX29F040", Factory<kMx29f040>());
const ChipModelRegistrar kRegAm160sl("Am29SL160CB", Factory<kAm29sl160cb>());
const ChipModelRegistrar kRegAt008a("AT49BV008A", Factory<kAt49bv008a>());
const ChipModelRegistrar kRegBb40T48("FLASH8-BB40-T48", Factory<kByteLane48>());
const ChipModelRegistrar kRegBb40S2("FLASH8-BB40-S2", Factory<kUnlockAaa040>());
// The protection-procedure stand-ins take the model of the part whose
// procedure rule they follow.
const ChipModelRegistrar kRegSp72("FLASH8-SP72-", Factory<kAm29f040b>());
const ChipModelRegistrar kRegSp27("FLASH8-SP27-", Factory<kAm29f040b>());
const ChipModelRegistrar kRegBb41("FLASH16-BB41-", Factory<kAt49f1024>());
const ChipModelRegistrar kRegBb41J44("FLASH16-BB41-J44", Factory<kBootBlockPlcc44>());
const ChipModelRegistrar kRegBb40T40("FLASH8-BB40-T40", Factory<kByteFlashFile40>());
const ChipModelRegistrar kRegBb40S44("FLASH8-BB40-S44", Factory<kByteFlashFile44>());
const ChipModelRegistrar kRegBb41T40("FLASH16-BB41-T40", Factory<kBootBlockTsop40>());
const ChipModelRegistrar kRegBb41S44("FLASH16-BB41-S44", Factory<kBootSectorSo44>());
const ChipModelRegistrar kRegBb41S2("FLASH16-BB41-S2", Factory<kFixedWaitErase41>());
const ChipModelRegistrar kRegPg396("FLASH16-PG396-", Factory<kS29gl064n>());
const ChipModelRegistrar kRegSp72Cmd("FLASH8-SP72-P0", Factory<kMx29f040>());
const ChipModelRegistrar kRegSp72Oe("FLASH8-SP72-P1", Factory<kMx29f040>());
const ChipModelRegistrar kRegSp46("FLASH16-SP46-", Factory<kMx29lv160b>());
const ChipModelRegistrar kRegSp46Reset90("FLASH16-SP46-P5", Factory<kAm29sl160cb>());
const ChipModelRegistrar kRegAm017d("Am29LV017D", Factory<kAm29lv017d>());
const ChipModelRegistrar kRegAm065d("Am29LV065D", Factory<kAm29lv065d>());

}  // namespace

std::unique_ptr<ChipModel> MakeJedecWordDie(const JedecWordDie& die, std::span<std::uint8_t> storage) {
    // A model keeps a reference to its row: the rows live as long as the program.
    static std::deque<JedecNorRow> rows;
    static std::mutex guard;
    const std::lock_guard<std::mutex> lock(guard);
    const JedecNorRow* row = nullptr;
    for (const JedecNorRow& r : rows)
        if (std::string(r.prefix) == die.prefix && r.bytes == die.bytes) row = &r;
    if (!row) {
        JedecNorRow r{die.prefix, die.bytes, die.maker, die.device, {{static_cast<int>(die.bytes / 0x10000), 0x10000}},
                      {},         2700,      3600,      4000,       11500,
                      60,         500000};
        r.wordOnly = true;
        rows.push_back(std::move(r));
        row = &rows.back();
    }
    return std::make_unique<JedecNor>(*row, storage);
}

}  // namespace fennick::sim
