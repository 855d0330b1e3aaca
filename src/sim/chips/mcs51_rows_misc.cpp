// Rows of the parallel 8051 model for the AT89S8253, the P89C5xX2 and the
// AT89Sx051:
// - AT89S8253: a 5-bit operation code on P3.3..P3.7, a 1 us low pulse on
//   ALE/PROG starts each write, RDY/BSY on P3.0 is low while a fuse, lock or
//   erase write lasts (code and EEPROM bytes are taken at once, a page of
//   them without a wait between). The
//   2 KB data EEPROM sits as the side block right after the 12 KB code
//   array, at the addresses the programmer puts on A0..A13. The fuse byte
//   and the lock byte are option cells (the fuse byte takes each write as a
//   whole); lock bit 1 stops programming, lock bit 2 stops reads; a chip
//   erase frees the lock byte (the fuses stay).
// - P89C5xX2: sixteen address lines (A14, A15 on P3.4, P3.5), the mode on
//   P3.0, P3.1, P3.7 and P2.6, CE on P3.3 held low and OE on P2.7 low for
//   every read, 12 V PROG pulses on ALE. The identification mode reads the
//   manufacturer and device bytes at 5, 6 and 4, the clock byte at 3 and the
//   lock bits (set bits) at 0; the lock mode programs lock bit j at address j
//   and reads the lock bits back. Two erase pulses until blank; the erase
//   status at 0 reads 00h and the one at 3 the part's done value while the
//   array is blank. The 6-clock bit is programmed by a pulse in its own
//   mode, reads as bit 7 there and at identification address 3, and only a
//   chip erase clears it.
// - AT89S2051/S4051: 20-pin DIP, package pin n on socket pin n + 14; the
//   operation code on P3.7, P3.5, P3.4, P3.3 (bit 0 to bit 3), data on P1. A
//   rising XTAL1 edge under the page-address code loads the page number from
//   P1 into the address counter, any other steps it. Bytes of a page are
//   taken at once (no ready wait between them); the configuration byte is an
//   option cell that a write sets as a whole but for its lock bits 0..1,
//   which only a chip erase frees (the fuse bits stay); the 32-byte user row follows the code as the side block,
//   the signature is read at page 1 in the user-row read code.
#include <array>

#include "sim/chips/mcs51_parallel.h"

namespace fennick::sim {
namespace {

using L = Mcs51Line;
constexpr int D(L l) { return Mcs51Dip40(l); }
constexpr int P(L l) { return Mcs51Plcc44(l); }
constexpr std::uint8_t B(int pin) { return static_cast<std::uint8_t>(pin); }
constexpr int kPlccAdapter = 151;

template <int (*Q)(L)>
constexpr std::array<std::uint8_t, 8> Data() {
    return {B(Q(L::P0_0)), B(Q(L::P0_1)), B(Q(L::P0_2)), B(Q(L::P0_3)),
            B(Q(L::P0_4)), B(Q(L::P0_5)), B(Q(L::P0_6)), B(Q(L::P0_7))};
}

// ---- AT89S8253 ----
constexpr std::uint32_t kS8253ByteUs = 2000, kS8253EraseUs = 20000;
template <int (*Q)(L)>
constexpr Mcs51Pins S8253Pins() {
    Mcs51Pins p;
    p.address = {B(Q(L::P1_0)), B(Q(L::P1_1)), B(Q(L::P1_2)), B(Q(L::P1_3)), B(Q(L::P1_4)),
                 B(Q(L::P1_5)), B(Q(L::P1_6)), B(Q(L::P1_7)), B(Q(L::P2_0)), B(Q(L::P2_1)),
                 B(Q(L::P2_2)), B(Q(L::P2_3)), B(Q(L::P2_4)), B(Q(L::P2_5))};
    p.data = Data<Q>();
    p.mode = {B(Q(L::P3_3)), B(Q(L::P3_4)), B(Q(L::P3_5)), B(Q(L::P3_6)), B(Q(L::P3_7))};
    p.entry = {{{Q(L::Rst), 1}, {Q(L::Psen), 0}, {Q(L::P2_7), 1}}};
    p.vcc = Q(L::Vcc);
    p.gnd = {B(Q(L::Vss)), 0};
    p.strobe = Q(L::Ale);
    p.strobeActive = 0;
    p.vpp = Q(L::Ea);
    p.ready = Q(L::P3_0);
    p.readyBusy = 0;
    return p;
}
// Cell 0 the fuse byte, cell 1 the lock byte (bit i low: lock bit i + 1).
constexpr std::array<Mcs51OptionCell, 2> kS8253Cells{{{0, 0xFF, false, 0xFF, 0xFF, 0x00}, {1, 0xFF, true}}};
constexpr std::array<Mcs51OptionLock, 2> kS8253Locks{{{1, 0x01, 0x01, true, false}, {1, 0x02, 0x02, true, true}}};
constexpr std::array<Mcs51Mode, 10> kS8253Modes{{
    {0x1A, 0x1F, Mcs51Act::ProgramCode, 0, true, 0, 0, -1, true},
    {0x18, 0x1F, Mcs51Act::ReadCode, 0, true, 0, 0, -1, true},
    {0x1E, 0x1F, Mcs51Act::ProgramCode},
    {0x1C, 0x1F, Mcs51Act::ReadCode},
    {0x16, 0x1F, Mcs51Act::WriteOption, 0, true, 0, kS8253ByteUs},
    {0x17, 0x1F, Mcs51Act::ReadOption, 0},
    {0x0D, 0x1F, Mcs51Act::ProgramOption, 1, true, 0, kS8253ByteUs},
    {0x07, 0x1F, Mcs51Act::ReadOption, 1},
    {0x04, 0x1F, Mcs51Act::ReadSignature},
    {0x05, 0x1F, Mcs51Act::ChipErase, 0, true, 0, kS8253EraseUs},
}};
constexpr std::array<Mcs51Byte, 2> kS8253Sig{{{0x30, 0x1E}, {0x31, 0x73}}};
constexpr std::array<Mcs51AdapterPins, 1> kS8253Plcc{{{kPlccAdapter, S8253Pins<P>()}}};
const Mcs51PartRegistrar kRegS8253("AT89S8253", Mcs51Part{
                                                    .bytes = 0x3000,
                                                    .signature = kS8253Sig,
                                                    .modes = kS8253Modes,
                                                    .pins = S8253Pins<D>(),
                                                    .adapters = kS8253Plcc,
                                                    .lockBits = 0,
                                                    .options = kS8253Cells,
                                                    .optionLocks = kS8253Locks,
                                                    .vppMinMv = 11500,
                                                    .vppMaxMv = 12500,
                                                    .sideBase = 0x3000,
                                                    .sideBytes = 0x800,
                                                });

// ---- P89C5xX2 ----
template <int (*Q)(L)>
constexpr Mcs51Pins X2Pins() {
    Mcs51Pins p;
    p.address = {B(Q(L::P1_0)), B(Q(L::P1_1)), B(Q(L::P1_2)), B(Q(L::P1_3)), B(Q(L::P1_4)), B(Q(L::P1_5)),
                 B(Q(L::P1_6)), B(Q(L::P1_7)), B(Q(L::P2_0)), B(Q(L::P2_1)), B(Q(L::P2_2)), B(Q(L::P2_3)),
                 B(Q(L::P2_4)), B(Q(L::P2_5)), B(Q(L::P3_4)), B(Q(L::P3_5))};
    p.data = Data<Q>();
    p.mode = {B(Q(L::P3_0)), B(Q(L::P3_1)), B(Q(L::P3_7)), B(Q(L::P2_6))};
    p.entry = {{{Q(L::Rst), 1}, {Q(L::Psen), 0}, {Q(L::P3_3), 0}}};
    p.vcc = Q(L::Vcc);
    p.gnd = {B(Q(L::Vss)), 0};
    p.strobe = Q(L::Ale);
    p.strobeActive = 0;
    p.vpp = Q(L::Ea);
    p.outputEnable = Q(L::P2_7);
    p.outputActive = 0;
    return p;
}
constexpr std::uint32_t kX2EraseUs = 100000;
// Cells 0..2 the identification row (device byte 2, manufacturer, device
// byte 1), 3 and 4 the erase status at 0 and 3 (kept at row addresses of
// their own). Rows 0 and 3 read the lock byte: lock bits 1..3 in bits 0..2,
// the 6-clock bit (kept as a fourth lock bit) in bit 7.
template <std::uint8_t Dev1, std::uint8_t Dev2, std::uint8_t Done>
constexpr std::array<Mcs51OptionCell, 5> kX2Cells{{{4, Dev2, false},
                                                   {5, 0x15, false},
                                                   {6, Dev1, false},
                                                   {0xF0, 0xFF, false, 0x00, 0xFF, 0xFF, true},
                                                   {0xF3, 0xFF, false, Done, 0xFF, 0xFF, true}}};
constexpr int kX2ClockBit = 3;
constexpr std::array<Mcs51Mode, 14> kX2Modes{{
    {0x03, 0x0F, Mcs51Act::ProgramCode},
    {0x03, 0x0F, Mcs51Act::ReadCode},
    {0x00, 0x0F, Mcs51Act::ReadCode},
    {0x04, 0x0F, Mcs51Act::ReadCode},
    {0x01, 0x0F, Mcs51Act::ChipErase, 0, true, kX2EraseUs},
    {0x06, 0x0F, Mcs51Act::ProgramLock, -2},
    {0x06, 0x0F, Mcs51Act::ReadLocks},
    {0x0A, 0x0F, Mcs51Act::ProgramLock, kX2ClockBit},
    {0x0A, 0x0F, Mcs51Act::ReadLocks},
    {0x0F, 0x0F, Mcs51Act::ReadOptionRow},
    {0x09, 0x0F, Mcs51Act::ReadOption, 3, true, 0, 0, 0},
    {0x09, 0x0F, Mcs51Act::ReadOption, 4, true, 0, 0, 3},
    {0x0B, 0x0F, Mcs51Act::None},
    {0x07, 0x0F, Mcs51Act::None},
}};
constexpr std::array<Mcs51AdapterPins, 1> kX2Plcc{{{kPlccAdapter, X2Pins<P>()}}};
constexpr Mcs51Part X2(std::uint32_t bytes, std::span<const Mcs51OptionCell> cells) {
    return Mcs51Part{
        .bytes = bytes,
        .signature = {},
        .modes = kX2Modes,
        .pins = X2Pins<D>(),
        .adapters = kX2Plcc,
        .lockBits = 4,
        .lockReadBit = {0, 1, 2, 7},
        .options = cells,
        .erasePulsesToBlank = 2,
        .vppMinMv = 11500,
        .vppMaxMv = 12500,
        .locksReadAsSet = true,
    };
}
const Mcs51PartRegistrar kRegX2_51("P89C51X2", X2(0x1000, kX2Cells<0xB0, 0x01, 122>));
const Mcs51PartRegistrar kRegX2_52("P89C52X2", X2(0x2000, kX2Cells<0xB1, 0x01, 122>));
const Mcs51PartRegistrar kRegX2_54("P89C54X2", X2(0x4000, kX2Cells<0xB2, 0x01, 118>));
const Mcs51PartRegistrar kRegX2_58("P89C58X2", X2(0x8000, kX2Cells<0xB3, 0x01, 114>));

// ---- AT89Sx051 ----
constexpr int Dip20(int packagePin) { return packagePin + 14; }
constexpr std::uint32_t kSx051CfgUs = 2000, kSx051EraseUs = 10000;
constexpr Mcs51Pins kSx051Pins = [] {
    Mcs51Pins p;
    for (int i = 0; i < 8; ++i) p.data[i] = B(Dip20(12 + i));  // P1.0..P1.7
    p.mode = {B(Dip20(11)), B(Dip20(9)), B(Dip20(8)), B(Dip20(7))};
    p.entry = {{{Dip20(1), 1}}};
    p.vcc = Dip20(20);
    p.gnd = {B(Dip20(10)), 0};
    p.strobe = Dip20(6);
    p.strobeActive = 0;
    p.vpp = Dip20(1);
    p.ready = Dip20(3);
    p.readyBusy = 0;
    p.counterClock = Dip20(5);
    p.counterLoadCode = 0x0B;
    p.counterLoadMask = 0x0F;
    p.counterLoadShift = 5;
    return p;
}();
constexpr std::array<Mcs51OptionCell, 1> kSx051Cells{{{0, 0xFF, true, 0xFF, 0x03, 0x03}}};
constexpr std::array<Mcs51OptionLock, 2> kSx051Locks{{{0, 0x01, 0x01, true, false}, {0, 0x02, 0x02, true, true}}};
constexpr std::array<Mcs51Mode, 9> kSx051Modes{{
    {0x07, 0x0F, Mcs51Act::ProgramCode},
    {0x00, 0x0F, Mcs51Act::ProgramCode, 0, true, 0, 0, -1, true},
    {0x03, 0x0F, Mcs51Act::ReadCode},
    {0x01, 0x0F, Mcs51Act::ReadCode, 0, true, 0, 0, -1, true},
    {0x01, 0x0F, Mcs51Act::ReadSignature},
    {0x0C, 0x0F, Mcs51Act::ReadOption, 0},
    {0x0F, 0x0F, Mcs51Act::WriteOption, 0, true, 0, kSx051CfgUs},
    {0x08, 0x0F, Mcs51Act::ChipErase, 0, true, 0, kSx051EraseUs},
    {0x0B, 0x0F, Mcs51Act::None},
}};
template <std::uint8_t Dev>
constexpr std::array<Mcs51Byte, 2> kSx051Sig{{{0x20, 0x1E}, {0x21, Dev}}};
constexpr Mcs51Part Sx051(std::uint32_t bytes, std::span<const Mcs51Byte> sig) {
    return Mcs51Part{
        .bytes = bytes,
        .signature = sig,
        .modes = kSx051Modes,
        .pins = kSx051Pins,
        .lockBits = 0,
        .options = kSx051Cells,
        .optionLocks = kSx051Locks,
        .vppMinMv = 11500,
        .vppMaxMv = 13000,
        .probe = {20, {10}, {20}},
        .sideBase = bytes,
        .sideBytes = 32,
    };
}
const Mcs51PartRegistrar kRegS2051("AT89S2051", Sx051(0x800, kSx051Sig<0x23>));
const Mcs51PartRegistrar kRegS4051("AT89S4051", Sx051(0x1000, kSx051Sig<0x43>));

}  // namespace
}  // namespace fennick::sim
