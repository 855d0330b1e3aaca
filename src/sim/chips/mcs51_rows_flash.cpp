// Rows of the parallel 8051 model for flash parts programmed with mode codes
// or command bytes:
// - 89C51Rx (P89C51RB2/RC2/RD2 and the RC+/RD+ parts): the mode code on
//   P3.0, P3.1, P3.7 and P2.6, CE on P3.3 and OE on P2.7 low for every
//   access, 12 V PROG pulses on ALE/PROG. Lock bits 1..3 are programmed at
//   addresses 0..2 and read back as bits 1..3 of the lock byte; the status
//   byte, boot vector and clock bit sit in option cells read at 1..3. The
//   array reads blank only after two erase pulses. A part with the extra
//   region keeps it at 7000h..7FFFh beside the main array.
// - 89C51 (P89C51/52/54): the levels of P2.6, P2.7, P3.6 and P3.7 give the
//   mode, a 32-byte encryption table, three lock bits; four erase pulses
//   until blank.
// - SST89C54/58: a 10 us ALE/PROG pulse writes a byte at 5 V, RDY on P3.3 is
//   low while it programs or erases; block 1 at F000h..FFFFh besides the
//   main block; the lock settings are option cells at FFFFh. A written
//   lock byte (hard lock 55h, soft lock 05h, block 1 lock F5h) or a
//   programmed security bit SFST[7:5] of the later generation stops external
//   code reads (the data lines float) and code programming until a chip
//   erase frees it. Telling the lock levels apart (what a soft or block 1
//   lock still lets through) is not modelled: every level stops both.
// - P51XAG49 (89C51XA kind) in PLCC44: identification bytes at 0..15 (BPSW,
//   BPC, status as option cells, the lock byte at 10, 12 and 14), two erase
//   pulse kinds, four pulses until blank; the part takes no write (code,
//   option bytes, lock bits, erases) in a session until the two unlock
//   cycles AAh at 5555h and 55h at AAAAh have come in mode 15; once
//   unlocked it stays so until it leaves the programming mode (the model's
//   own reading of "after the unlock").
// - IS89C51/52: command bytes latched from the data lines on the rising edge
//   of P2.6; the byte at 32h reads AAh (programming at 12 V); two erase
//   pulses until blank.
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
constexpr std::array<std::uint8_t, 20> Address16(bool a14a15 = true) {
    return {B(Q(L::P1_0)),
            B(Q(L::P1_1)),
            B(Q(L::P1_2)),
            B(Q(L::P1_3)),
            B(Q(L::P1_4)),
            B(Q(L::P1_5)),
            B(Q(L::P1_6)),
            B(Q(L::P1_7)),
            B(Q(L::P2_0)),
            B(Q(L::P2_1)),
            B(Q(L::P2_2)),
            B(Q(L::P2_3)),
            B(Q(L::P2_4)),
            B(Q(L::P2_5)),
            B(a14a15 ? Q(L::P3_4) : 0),
            B(a14a15 ? Q(L::P3_5) : 0)};
}
template <int (*Q)(L)>
constexpr std::array<std::uint8_t, 8> Data() {
    return {B(Q(L::P0_0)), B(Q(L::P0_1)), B(Q(L::P0_2)), B(Q(L::P0_3)),
            B(Q(L::P0_4)), B(Q(L::P0_5)), B(Q(L::P0_6)), B(Q(L::P0_7))};
}
template <int (*Q)(L)>
constexpr Mcs51Pins Base() {
    Mcs51Pins p;
    p.address = Address16<Q>();
    p.data = Data<Q>();
    p.vcc = Q(L::Vcc);
    p.gnd = {B(Q(L::Vss)), 0};
    p.strobe = Q(L::Ale);
    p.strobeActive = 0;
    p.vpp = Q(L::Ea);
    return p;
}

// ---- 89C51Rx ----
template <int (*Q)(L)>
constexpr Mcs51Pins RxPins() {
    Mcs51Pins p = Base<Q>();
    p.mode = {B(Q(L::P3_0)), B(Q(L::P3_1)), B(Q(L::P3_7)), B(Q(L::P2_6))};
    p.entry = {{{Q(L::Rst), 1}, {Q(L::Psen), 0}, {Q(L::P3_3), 0}}};
    p.outputEnable = Q(L::P2_7);
    p.outputActive = 0;
    return p;
}
constexpr std::uint32_t kRxEraseUs = 100000;
// Option cells: status byte, boot vector, clock byte (bit 7) at 1, 2, 3.
constexpr std::array<Mcs51OptionCell, 3> kRxOptions{{{1, 0x00, true}, {2, 0xFC, true}, {3, 0x80, true}}};
constexpr std::array<Mcs51Mode, 20> kRxModes{{
    // The 4 KB extra region at 7000h of the parts that have one: written and
    // read back in the clock-bit mode, read in the option-read mode.
    {13, 0x0F, Mcs51Act::ProgramCode, 0, true, 0, 0, -1, true},
    {13, 0x0F, Mcs51Act::ReadCode, 0, true, 0, 0, -1, true},
    {11, 0x0F, Mcs51Act::ReadCode, 0, true, 0, 0, -1, true},
    {3, 0x0F, Mcs51Act::ProgramCode},
    {0, 0x0F, Mcs51Act::ReadCode},
    {5, 0x0F, Mcs51Act::ReadCode},
    {4, 0x0F, Mcs51Act::ReadCode},
    {1, 0x0F, Mcs51Act::ChipErase, 0, true, kRxEraseUs},
    {6, 0x0F, Mcs51Act::ProgramLock, 0, true, 0, 0, 0},
    {6, 0x0F, Mcs51Act::ProgramLock, 1, true, 0, 0, 1},
    {6, 0x0F, Mcs51Act::ProgramLock, 2, true, 0, 0, 2},
    {10, 0x0F, Mcs51Act::ProgramOption, 0, true, 0, 0, 0},
    {10, 0x0F, Mcs51Act::ProgramOption, 1, true, 0, 0, 1},
    {13, 0x0F, Mcs51Act::ProgramOption, 2, true, 0, 0, 1},
    {11, 0x0F, Mcs51Act::ReadLocks, 0, true, 0, 0, 0},
    {11, 0x0F, Mcs51Act::ReadOption, -1},
    {8, 0x0F, Mcs51Act::EraseOptions, -2, true, kRxEraseUs},
    {14, 0x0F, Mcs51Act::EraseLocks, 0, true, kRxEraseUs},
    {15, 0x0F, Mcs51Act::ReadSignature},
    {12, 0x0F, Mcs51Act::None},
}};
constexpr std::array<Mcs51AdapterPins, 1> kRxPlcc{{{kPlccAdapter, RxPins<P>()}}};
template <std::uint8_t Lo, std::uint8_t Hi>
constexpr std::array<Mcs51Byte, 3> kRxSig{{{0, 0x15}, {1, Lo}, {2, Hi}}};
constexpr Mcs51Part Rx(std::uint32_t bytes, std::span<const Mcs51Byte> sig, std::uint32_t extraBytes = 0) {
    return Mcs51Part{
        .bytes = bytes,
        .signature = sig,
        .modes = kRxModes,
        .pins = RxPins<D>(),
        .adapters = kRxPlcc,
        .lockReadBit = {1, 2, 3, -1},
        .options = kRxOptions,
        .erasePulsesToBlank = 2,
        .vppMinMv = 11500,
        .vppMaxMv = 12500,
        .locksReadAsSet = true,
        .sideBase = extraBytes ? 0x7000u : 0u,
        .sideBytes = extraBytes,
    };
}
constexpr auto kSigRc = kRxSig<0xC3, 0x00>;
constexpr auto kSigRd = kRxSig<0xC2, 0x00>;
constexpr auto kSigRb = kRxSig<0xC1, 0x00>;
const Mcs51PartRegistrar kRegRcPlus("P89C51RC+", Rx(0x8000, kSigRc));
const Mcs51PartRegistrar kRegRdPlus("P89C51RD+", Rx(0x10000, kSigRd));
const Mcs51PartRegistrar kRegRb2("P89C51RB2", Rx(0x4000, kSigRb));
const Mcs51PartRegistrar kRegRc2("P89C51RC2", Rx(0x8000, kSigRc));
const Mcs51PartRegistrar kRegRd2("P89C51RD2", Rx(0x10000, kSigRd));
// A stand-in for the parts with the extra region (their names are not known
// here): a 16 KB part with the region at 7000h.
const Mcs51PartRegistrar kRegRxExtra("89C51RX-EXTRA", Rx(0x4000, kSigRb, 0x1000));

// ---- 89C51 ----
// Mode code bit 0..3 = P2.6, P2.7, P3.6, P3.7.
constexpr std::uint32_t k89c51EraseUs = 50000;
constexpr std::array<Mcs51Mode, 8> k89c51Modes{{
    {0b1110, 0x0F, Mcs51Act::ProgramCode},
    {0b1100, 0x0F, Mcs51Act::ReadCode},
    {0b0000, 0x0F, Mcs51Act::ReadSignature},
    {0b1010, 0x0F, Mcs51Act::ProgramEnc},
    {0b1111, 0x0F, Mcs51Act::ProgramLock, 0},
    {0b0011, 0x0F, Mcs51Act::ProgramLock, 1},
    {0b0101, 0x0F, Mcs51Act::ProgramLock, 2},
    {0b0001, 0x0F, Mcs51Act::ChipErase, 0, true, k89c51EraseUs},
}};
template <int (*Q)(L)>
constexpr Mcs51Pins P89c51Pins() {
    Mcs51Pins p = Base<Q>();
    p.address = Address16<Q>(false);
    p.mode = {B(Q(L::P2_6)), B(Q(L::P2_7)), B(Q(L::P3_6)), B(Q(L::P3_7))};
    p.entry = {{{Q(L::Rst), 1}, {Q(L::Psen), 0}}};
    return p;
}
constexpr std::array<Mcs51AdapterPins, 1> k89c51Plcc{{{kPlccAdapter, P89c51Pins<P>()}}};
template <std::uint8_t Id>
constexpr std::array<Mcs51Byte, 3> k89c51Sig{{{0x30, 0x15}, {0x31, Id}, {0x32, 0xFF}}};
constexpr Mcs51Part P89c51(std::uint32_t bytes, std::span<const Mcs51Byte> sig) {
    return Mcs51Part{
        .bytes = bytes,
        .signature = sig,
        .modes = k89c51Modes,
        .pins = P89c51Pins<D>(),
        .adapters = k89c51Plcc,
        .encSize = 32,
        .erasePulsesToBlank = 4,
        .vppMinMv = 11500,
        .vppMaxMv = 12500,
    };
}
constexpr auto kSig51 = k89c51Sig<0xA0>;
constexpr auto kSig52 = k89c51Sig<0xA2>;
constexpr auto kSig54 = k89c51Sig<0xA4>;
const Mcs51PartRegistrar kReg89c51("P89C51", P89c51(0x1000, kSig51));
const Mcs51PartRegistrar kReg89c52("P89C52", P89c51(0x2000, kSig52));
const Mcs51PartRegistrar kReg89c54("P89C54", P89c51(0x4000, kSig54));

// ---- SST89 ----
// Mode code bit 0..3 = P3.7, P3.6, P2.7, P2.6. Block 1 (F000h..FFFFh) is
// kept beside the main array.
constexpr std::uint32_t kSstByteUs = 40, kSstEraseUs = 20000;
// Option cells: the lock byte at FFFFh, SFST bits 7, 6, 5 and RB0, RB1.
constexpr std::array<Mcs51OptionCell, 6> kSstOptions{{{0xFF, 0xFF, true},
                                                      {0x100, 0xFF, true},
                                                      {0x101, 0xFF, true},
                                                      {0x102, 0xFF, true},
                                                      {0x103, 0xFF, true},
                                                      {0x104, 0xFF, true}}};
// The lock byte and the three security bits: any of them written locks.
constexpr std::array<Mcs51OptionLock, 4> kSstLocks{{{0, 0xFF, 0xFF, true, true},
                                                    {1, 0xFF, 0xFF, true, true},
                                                    {2, 0xFF, 0xFF, true, true},
                                                    {3, 0xFF, 0xFF, true, true}}};
constexpr std::array<Mcs51Mode, 11> kSstModes{{
    {0, 0x0F, Mcs51Act::ReadSignature},
    {3, 0x0F, Mcs51Act::ReadCode},
    {7, 0x0F, Mcs51Act::ProgramOption, 0, false, 0, kSstByteUs, 0xFFFF},
    {7, 0x0F, Mcs51Act::ProgramCode, 0, false, 0, kSstByteUs},
    {14, 0x0F, Mcs51Act::ChipErase, 0, false, 0, kSstEraseUs},
    {8, 0x0F, Mcs51Act::ChipErase, 0, false, 0, kSstEraseUs},
    {15, 0x0F, Mcs51Act::ProgramOption, 1, false, 0, kSstByteUs},
    {12, 0x0F, Mcs51Act::ProgramOption, 2, false, 0, kSstByteUs},
    {10, 0x0F, Mcs51Act::ProgramOption, 3, false, 0, kSstByteUs},
    {1, 0x0F, Mcs51Act::ProgramOption, 4, false, 0, kSstByteUs},
    {9, 0x0F, Mcs51Act::ProgramOption, 5, false, 0, kSstByteUs},
}};
template <int (*Q)(L)>
constexpr Mcs51Pins SstPins() {
    Mcs51Pins p = Base<Q>();
    p.mode = {B(Q(L::P3_7)), B(Q(L::P3_6)), B(Q(L::P2_7)), B(Q(L::P2_6))};
    p.entry = {{{Q(L::Rst), 1}, {Q(L::Psen), 0}}};
    p.ready = Q(L::P3_3);
    p.readyBusy = 0;
    return p;
}
constexpr std::array<Mcs51AdapterPins, 1> kSstPlcc{{{kPlccAdapter, SstPins<P>()}}};
template <std::uint8_t Id>
constexpr std::array<Mcs51Byte, 2> kSstSig{{{0x30, 0xBF}, {0x31, Id}}};
constexpr Mcs51Part Sst(std::uint32_t bytes, std::span<const Mcs51Byte> sig) {
    return Mcs51Part{
        .bytes = bytes,
        .signature = sig,
        .modes = kSstModes,
        .pins = SstPins<D>(),
        .adapters = kSstPlcc,
        .lockBits = 0,
        .options = kSstOptions,
        .optionLocks = kSstLocks,
        .pulsesNeedVpp = false,
        .sideBase = 0xF000,
        .sideBytes = 0x1000,
    };
}
constexpr auto kSigC54 = kSstSig<0xE3>;
constexpr auto kSigC58 = kSstSig<0xE1>;
constexpr auto kSigE554 = kSstSig<0xE2>;
const Mcs51PartRegistrar kRegSst54("SST89C54", Sst(0x4000, kSigC54));
const Mcs51PartRegistrar kRegSst58("SST89C58", Sst(0x8000, kSigC58));
const Mcs51PartRegistrar kRegSstE554("SST89E554RC", Sst(0x8000, kSigE554));

// ---- 89C51XA ----
// Mode code bit 0..3 = P3.0, P3.1, P3.7, P2.6; PLCC44 only.
constexpr std::uint32_t kXaLongUs = 200000;
constexpr std::array<Mcs51OptionCell, 5> kXaOptions{
    {{0, 0xFF, true}, {1, 0xFF, true}, {2, 0xFF, true}, {3, 0xFF, true}, {4, 0xFF, true}}};
constexpr std::array<Mcs51Byte, 2> kXaUnlock{{{0x5555, 0xAA}, {0xAAAA, 0x55}}};
constexpr std::array<Mcs51Mode, 17> kXaModes{{
    {15, 0x0F, Mcs51Act::Unlock, 0, false},
    {8, 0x0F, Mcs51Act::ReadLocks, 0, true, 0, 0, 10},
    {8, 0x0F, Mcs51Act::ReadLocks, 0, true, 0, 0, 12},
    {8, 0x0F, Mcs51Act::ReadLocks, 0, true, 0, 0, 14},
    {8, 0x0F, Mcs51Act::ReadSignature},
    {4, 0x0F, Mcs51Act::ProgramCode},
    {6, 0x0F, Mcs51Act::ReadCode},
    {0, 0x0F, Mcs51Act::ReadCode},
    {3, 0x0F, Mcs51Act::ReadCode},
    {9, 0x0F, Mcs51Act::EraseOptions, -1, true, kXaLongUs},
    {7, 0x0F, Mcs51Act::ProgramLock, 0, true, 0, 0, 10},
    {7, 0x0F, Mcs51Act::ProgramLock, 1, true, 0, 0, 12},
    {7, 0x0F, Mcs51Act::ProgramLock, 2, true, 0, 0, 14},
    {7, 0x0F, Mcs51Act::ProgramOption, -1},
    {14, 0x0F, Mcs51Act::EraseLocks, 0, true, kXaLongUs},
    {1, 0x0F, Mcs51Act::ChipErase, 0, true, kXaLongUs},
    {12, 0x0F, Mcs51Act::ChipErase, 0, true, kXaLongUs},
}};
constexpr Mcs51Pins kXaPins = [] {
    Mcs51Pins p = Base<P>();
    p.mode = {B(P(L::P3_0)), B(P(L::P3_1)), B(P(L::P3_7)), B(P(L::P2_6))};
    p.entry = {{{P(L::Rst), 0}, {P(L::Psen), 0}, {P(L::P3_3), 0}}};
    p.outputEnable = P(L::P2_7);
    p.outputActive = 0;
    return p;
}();
constexpr std::array<Mcs51AdapterPins, 1> kXaAdapters{{{kPlccAdapter, kXaPins}}};
constexpr std::array<Mcs51Byte, 2> kXaSig{{{6, 0x15}, {7, 0xEA}}};
const Mcs51PartRegistrar kRegXa("P51XAG49", Mcs51Part{
                                                .bytes = 0x10000,
                                                .signature = kXaSig,
                                                .modes = kXaModes,
                                                .pins = kXaPins,
                                                .adapters = kXaAdapters,
                                                .adaptersOnly = true,
                                                .lockReadBit = {1, 2, 3, -1},
                                                .options = kXaOptions,
                                                .erasePulsesToBlank = 4,
                                                .vppMinMv = 11500,
                                                .vppMaxMv = 12500,
                                                .probe = {44, {22}, {44}},
                                                .locksReadAsSet = true,
                                                .unlock = kXaUnlock,
                                            });

// ---- IS89C5x ----
// The command byte alone is the mode code (no mode lines).
constexpr std::uint32_t kIsEraseUs = 10000;
constexpr std::array<Mcs51Mode, 10> kIsModes{{
    {0x90, 0xFF, Mcs51Act::ReadSignature},
    {0xB0, 0xFF, Mcs51Act::ReadLocks},
    {0x40, 0xFF, Mcs51Act::ProgramCode},
    {0xC0, 0xFF, Mcs51Act::ReadCode},
    {0x00, 0xFF, Mcs51Act::ReadCode},
    {0xA0, 0xFF, Mcs51Act::ReadCode},
    {0x20, 0xFF, Mcs51Act::ChipErase, 0, true, kIsEraseUs},
    {0x60, 0xFF, Mcs51Act::ProgramLock, 0},
    {0x70, 0xFF, Mcs51Act::ProgramLock, 1},
    {0x80, 0xFF, Mcs51Act::ProgramLock, 2},
}};
template <int (*Q)(L)>
constexpr Mcs51Pins IsPins() {
    Mcs51Pins p = Base<Q>();
    p.entry = {{{Q(L::Rst), 1}, {Q(L::Psen), 0}, {Q(L::P3_6), 1}, {Q(L::P3_7), 1}}};
    p.outputEnable = Q(L::P2_7);
    p.outputActive = 0;
    Mcs51Latch cmd;
    cmd.pin = Q(L::P2_6);
    cmd.edge = 1;
    cmd.to = Mcs51LatchTo::Command;
    cmd.lines = Data<Q>();
    p.latch = {cmd, Mcs51Latch{}};
    return p;
}
constexpr std::array<Mcs51AdapterPins, 1> kIsPlcc{{{kPlccAdapter, IsPins<P>()}}};
template <std::uint8_t Id>
constexpr std::array<Mcs51Byte, 3> kIsSig{{{0x30, 0xD5}, {0x31, Id}, {0x32, 0xAA}}};
constexpr Mcs51Part Is89(std::uint32_t bytes, std::span<const Mcs51Byte> sig, int vppMinMv = 11500,
                         int vppMaxMv = 12500) {
    return Mcs51Part{
        .bytes = bytes,
        .signature = sig,
        .modes = kIsModes,
        .pins = IsPins<D>(),
        .adapters = kIsPlcc,
        .lockReadBit = {1, 2, 3, -1},
        .erasePulsesToBlank = 2,
        .vppMinMv = vppMinMv,
        .vppMaxMv = vppMaxMv,
        .locksReadAsSet = true,
    };
}
constexpr auto kSigIs51 = kIsSig<0x51>;
constexpr auto kSigIs52 = kIsSig<0x52>;
const Mcs51PartRegistrar kRegIs51("IS89C51", Is89(0x1000, kSigIs51));
const Mcs51PartRegistrar kRegIs52("IS89C52", Is89(0x2000, kSigIs52));
// Stand-ins for the byte at 32h: 55h, a part that programs at 5 V and is
// harmed by the high voltage; 00h, a byte that names no programming voltage.
constexpr std::array<Mcs51Byte, 3> kSigIs5V{{{0x30, 0xD5}, {0x31, 0x51}, {0x32, 0x55}}};
constexpr std::array<Mcs51Byte, 3> kSigIsNone{{{0x30, 0xD5}, {0x31, 0x51}, {0x32, 0x00}}};
const Mcs51PartRegistrar kRegIs5V("IS89C5X-5V", Is89(0x1000, kSigIs5V, 4500, 6000));
const Mcs51PartRegistrar kRegIsNone("IS89C5X-NOVPP", Is89(0x1000, kSigIsNone));

}  // namespace
}  // namespace fennick::sim
