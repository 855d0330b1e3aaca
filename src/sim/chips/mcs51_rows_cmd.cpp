// Parallel-mode 8051 parts of the clocked-command, latched-A16, strobe-line
// and SM59xx kinds, described for the table-driven 8051 model.
//
// - Strobe-line flash, mode-line kind: the mode code on P3.0..P3.2 with P3.3,
//   a low pulse on P3.5 programs (mode 2, programming voltage on EA/VPP),
//   sets the lock (mode 3) or, held low with P3.3 low, erases; PSEN low reads.
// - Strobe-line flash, ALE kind: P3.0, P3.3, P3.4 and P3.5 qualify a low
//   pulse of ALE/PROG (P3.3 low: program, P3.0 low: erase, P3.4 low: lock);
//   PSEN low reads, also while ALE/PROG is low.
// - SM59xx: the mode code on P3.0..P3.5 with ALE/PROG low, P3.7 pulses write
//   at the supply level with EA grounded; the lock-bit value reads in mode
//   10h. The lock-value write of mode 3Bh is not modelled (its effect on the
//   part is not known here).
// - Signature-selected voltage: the mode code on P2.6, P2.7, P3.6, P3.7, an
//   ALE/PROG pulse programs, erases or sets a lock bit, busy on P3.4, the
//   error line P3.5 held low; parts whose third signature byte is FFh need
//   the programming voltage on EA/VPP, the others program at 5.0 V.
// - P87C51Mx2: A16 taken from pin 4 by a rising edge on P3.4; the mode code
//   on P2.0..P2.2 with pins 4 and 16 selecting the lock bit in mode 6.
// - M6759: command bytes taken from the data lines as the command-select
//   line falls; each clock on XTAL1 with the write line low writes, erases
//   or programs the option register by the command; reads with the read
//   strobe low. The lock byte (option cell 4) stops programming with its bit
//   4 at 0 and reads with its bit 5 at 0.
#include <array>
#include <cstdint>

#include "sim/chip_model.h"
#include "sim/chips/mcs51_parallel.h"

namespace fennick::sim {
namespace {

using L = Mcs51Line;
constexpr std::uint8_t B(int pin) { return static_cast<std::uint8_t>(pin); }

template <int (*P)(L)>
constexpr std::array<std::uint8_t, 8> Data() {
    return {B(P(L::P0_0)), B(P(L::P0_1)), B(P(L::P0_2)), B(P(L::P0_3)),
            B(P(L::P0_4)), B(P(L::P0_5)), B(P(L::P0_6)), B(P(L::P0_7))};
}
template <int (*P)(L)>
constexpr std::array<std::uint8_t, 20> Address16() {
    return {B(P(L::P1_0)), B(P(L::P1_1)), B(P(L::P1_2)), B(P(L::P1_3)), B(P(L::P1_4)), B(P(L::P1_5)),
            B(P(L::P1_6)), B(P(L::P1_7)), B(P(L::P2_0)), B(P(L::P2_1)), B(P(L::P2_2)), B(P(L::P2_3)),
            B(P(L::P2_4)), B(P(L::P2_5)), B(P(L::P2_6)), B(P(L::P2_7))};
}
template <int (*P)(L)>
constexpr ProbePins Probe() {
    // Told apart by a pin, not by the function's address (no constant under every build).
    if constexpr (P(static_cast<L>(0)) == Mcs51Dip40(static_cast<L>(0))) return {40, {20}, {40}};
    return {44, {22}, {44}};
}

// ---- Strobe-line flash, mode-line kind -------------------------------------------
// Code bit 0..2 P3.0..P3.2, 3 P3.3.
constexpr std::array<Mcs51Mode, 4> kModeStrobeModes{{
    {0b1010, 0xF, Mcs51Act::ProgramCode},
    {0b1011, 0xF, Mcs51Act::ProgramLock, 0},
    {0b0000, 0xF, Mcs51Act::ChipErase, 0, true, 20000},
    {0b1000, 0xF, Mcs51Act::ReadCode},
}};
template <int (*P)(L)>
constexpr Mcs51Pins ModeStrobePins() {
    Mcs51Pins p;
    p.address = Address16<P>();
    p.data = Data<P>();
    p.mode = {B(P(L::P3_0)), B(P(L::P3_1)), B(P(L::P3_2)), B(P(L::P3_3))};
    p.entry = {{{P(L::Rst), 1}}};
    p.vcc = P(L::Vcc);
    p.gnd = {B(P(L::Vss)), 0};
    p.strobe = P(L::P3_5);
    p.strobeActive = 0;
    p.vpp = P(L::Ea);
    p.outputEnable = P(L::Psen);
    p.outputActive = 0;
    return p;
}

// ---- Strobe-line flash, ALE kind -----------------------------------------------
// Code bit 0 P3.0, 1 P3.3, 2 P3.4, 3 P3.5.
constexpr std::array<Mcs51Mode, 4> kAleStrobeModes{{
    {0b0101, 0xF, Mcs51Act::ProgramCode},
    {0b0110, 0xF, Mcs51Act::ChipErase, 0, true, 500000},
    {0b0011, 0xF, Mcs51Act::ProgramLock, 0},
    {0b1111, 0xF, Mcs51Act::ReadCode},
}};
template <int (*P)(L)>
constexpr Mcs51Pins AleStrobePins() {
    Mcs51Pins p = ModeStrobePins<P>();
    p.mode = {B(P(L::P3_0)), B(P(L::P3_3)), B(P(L::P3_4)), B(P(L::P3_5))};
    p.strobe = P(L::Ale);
    p.readsWhileStrobe = true;
    return p;
}

template <int (*P)(L)>
Mcs51Part StrobeFlash(std::uint32_t bytes, std::span<const Mcs51Mode> modes, const Mcs51Pins& pins) {
    return Mcs51Part{
        .bytes = bytes,
        .signature = {},
        .modes = modes,
        .pins = pins,
        .lockBits = 1,
        .lockStopsProgram = 0x01,
        .lockStopsRead = 0x01,
        .vppMinMv = 11500,
        .vppMaxMv = 13500,
        .vccMinMv = 3000,
        .probe = Probe<P>(),
    };
}

// ---- SM59xx --------------------------------------------------------------------
// Code bit 0..5 P3.0..P3.5, 6 ALE/PROG.
constexpr std::array<Mcs51Mode, 6> kSM59Modes{{
    {0x00, 0x7F, Mcs51Act::ProgramCode},
    {0x10, 0x7F, Mcs51Act::ProgramLock, 0},
    {0x38, 0x7F, Mcs51Act::EraseLocks},
    {0x30, 0x7F, Mcs51Act::ChipErase},
    {0x00, 0x7F, Mcs51Act::ReadCode},
    {0x10, 0x7F, Mcs51Act::ReadOption, 0},
}};
// The lock-bit value, 0 as shipped.
constexpr std::array<Mcs51OptionCell, 1> kSM59Cells{{{0xFFFF, 0x00, false}}};
template <int (*P)(L)>
constexpr Mcs51Pins SM59Pins() {
    Mcs51Pins p;
    p.address = Address16<P>();
    p.data = Data<P>();
    p.mode = {B(P(L::P3_0)), B(P(L::P3_1)), B(P(L::P3_2)), B(P(L::P3_3)), B(P(L::P3_4)), B(P(L::P3_5)), B(P(L::Ale))};
    p.entry = {{{P(L::Rst), 1}}};
    p.vcc = P(L::Vcc);
    p.gnd = {B(P(L::Vss)), 0};
    p.strobe = P(L::P3_7);
    p.strobeActive = 0;
    p.vpp = P(L::Ea);
    p.outputEnable = P(L::Psen);
    p.outputActive = 0;
    return p;
}
template <int (*P)(L)>
Mcs51Part SM59(std::uint32_t bytes) {
    return Mcs51Part{
        .bytes = bytes,
        .signature = {},
        .modes = kSM59Modes,
        .pins = SM59Pins<P>(),
        .lockBits = 1,
        .lockStopsProgram = 0x01,
        .lockStopsRead = 0x01,
        .options = kSM59Cells,
        .pulsesNeedVpp = false,
        .vccProgMaxMv = 6500,  // the erase runs at 6.0 V on some programmers
        .probe = Probe<P>(),
    };
}

// ---- Signature-selected programming voltage ---------------------------------------
// Code bit 0 P2.6, 1 P2.7, 2 P3.6, 3 P3.7.
constexpr std::array<Mcs51Mode, 7> kSigVppModes{{
    {14, 0xF, Mcs51Act::ProgramCode, 0, true, 0, 50},
    {1, 0xF, Mcs51Act::ChipErase, 0, true, 0, 100000},
    {15, 0xF, Mcs51Act::ProgramLock, 0, true, 0, 50},
    {3, 0xF, Mcs51Act::ProgramLock, 1, true, 0, 50},
    {5, 0xF, Mcs51Act::ProgramLock, 2, true, 0, 50},
    {12, 0xF, Mcs51Act::ReadCode},
    {0, 0xF, Mcs51Act::ReadSignature},
}};
constexpr std::array<Mcs51Mode, 1> kSigVppSecurityByte{{{9, 0xF, Mcs51Act::ReadLocks}}};
constexpr std::array<Mcs51Mode, 8> kSigVppAll = [] {
    std::array<Mcs51Mode, 8> a{};
    for (std::size_t i = 0; i < kSigVppModes.size(); ++i) a[i] = kSigVppModes[i];
    a[7] = kSigVppSecurityByte[0];
    return a;
}();
template <int (*P)(L)>
constexpr Mcs51Pins SigVppPins() {
    Mcs51Pins p;
    p.address = {B(P(L::P1_0)), B(P(L::P1_1)), B(P(L::P1_2)), B(P(L::P1_3)), B(P(L::P1_4)), B(P(L::P1_5)),
                 B(P(L::P1_6)), B(P(L::P1_7)), B(P(L::P2_0)), B(P(L::P2_1)), B(P(L::P2_2)), B(P(L::P2_3)),
                 B(P(L::P2_4)), B(P(L::P2_5)), B(P(L::P3_2)), B(P(L::P3_3))};
    p.data = Data<P>();
    p.mode = {B(P(L::P2_6)), B(P(L::P2_7)), B(P(L::P3_6)), B(P(L::P3_7))};
    p.entry = {{{P(L::Rst), 1}, {P(L::Psen), 0}}};
    p.vcc = P(L::Vcc);
    p.gnd = {B(P(L::Vss)), 0};
    p.strobe = P(L::Ale);
    p.strobeActive = 0;
    p.vpp = P(L::Ea);
    p.ready = P(L::P3_4);
    p.readyBusy = 0;
    p.error = P(L::P3_5);
    p.errorActive = 1;
    return p;
}
constexpr std::array<Mcs51Byte, 3> kSigVppHighSig{{{0x30, 0xDA}, {0x31, 0x34}, {0x32, 0xFF}}};
constexpr std::array<Mcs51Byte, 3> kSigVpp5VSig{{{0x30, 0xDA}, {0x31, 0x35}, {0x32, 0x05}}};
template <int (*P)(L)>
Mcs51Part SigVpp(std::uint32_t bytes, std::span<const Mcs51Byte> sig, bool highVoltage) {
    return Mcs51Part{
        .bytes = bytes,
        .signature = sig,
        .modes = kSigVppAll,
        .pins = SigVppPins<P>(),
        .lockReadBit = {1, 2, 3, -1},
        .pulsesNeedVpp = highVoltage,
        .vppMinMv = highVoltage ? 11500 : 4500,
        .vppMaxMv = highVoltage ? 13500 : 6000,
        .probe = Probe<P>(),
        .locksReadAsSet = true,
    };
}

// ---- P87C51Mx2 ---------------------------------------------------------------------
// Code bit 0..2 P2.0..P2.2, 3 pin 4, 4 pin 16.
constexpr std::array<Mcs51Mode, 6> kMx2Modes{{
    {0b00111, 0x07, Mcs51Act::ProgramCode},
    {0b01110, 0x1F, Mcs51Act::ProgramLock, 0},
    {0b10110, 0x1F, Mcs51Act::ProgramLock, 1},
    {0b00110, 0x1F, Mcs51Act::ProgramLock, 2},
    {0b00111, 0x07, Mcs51Act::ReadCode},
    {0b00101, 0x07, Mcs51Act::ReadSignature},
}};
constexpr std::array<Mcs51Byte, 2> kMx2Sig{{{0x30, 0x15}, {0x31, 0xC2}}};
constexpr Mcs51Pins kMx2Pins = [] {
    Mcs51Pins p;
    p.address = {4, 5, 6, 7, 8, 9, 10, 11, 29, 30, 31, 32, 33, 13, 15, 16};
    p.data = {45, 44, 43, 42, 41, 40, 39, 38};
    p.mode = {26, 27, 28, 4, 16};
    p.entry = {{{12, 1}, {34, 0}}};
    p.vcc = 46;
    p.gnd = {24, 0};
    p.strobe = 35;
    p.strobeActive = 0;
    p.vpp = 37;
    p.outputEnable = 19;
    p.outputActive = 0;
    p.latch[0] = {18, 1, Mcs51LatchTo::Address, {4}, 16};
    return p;
}();
Mcs51Part Mx2(std::uint32_t bytes) {
    return Mcs51Part{
        .bytes = bytes,
        .signature = kMx2Sig,
        .modes = kMx2Modes,
        .pins = kMx2Pins,
        .probe = {44, {22}, {44}},
    };
}

// ---- M6759 ------------------------------------------------------------------------
// Code bit 0 the write line, 1 command select, 2 the read strobe; the
// command byte above.
constexpr std::uint32_t Cmd(std::uint32_t c, std::uint32_t lines) { return c << 3 | lines; }
constexpr std::uint32_t kWriteLines = 0b100, kReadLines = 0b001;
constexpr std::array<Mcs51Mode, 11> kM6759Modes{{
    {0b011, 0x7, Mcs51Act::ReadSignature},
    {Cmd(0x40, kWriteLines), 0x7FF, Mcs51Act::ProgramCode},
    {Cmd(0x48, kWriteLines), 0x7FF, Mcs51Act::ProgramOption, -1},
    {Cmd(0x80, kWriteLines), 0x7FF, Mcs51Act::ChipErase},
    {Cmd(0x88, kWriteLines), 0x7FF, Mcs51Act::EraseOptions, -2},
    {Cmd(0x00, kReadLines), 0x7FF, Mcs51Act::ReadCode},
    {Cmd(0x40, kReadLines), 0x7FF, Mcs51Act::ReadCode},
    {Cmd(0x80, kReadLines), 0x7FF, Mcs51Act::ReadCode},
    {Cmd(0x08, kReadLines), 0x7FF, Mcs51Act::ReadOption, -1},
    {Cmd(0x48, kReadLines), 0x7FF, Mcs51Act::ReadOption, -1},
    {Cmd(0x88, kReadLines), 0x7FF, Mcs51Act::ReadOption, -1},
}};
constexpr std::array<Mcs51Byte, 4> kM6759Sig{{{0x8000, 0x67}, {0x8001, 0x59}, {0x8002, 0x01}, {0x8003, 0x00}}};
constexpr std::array<Mcs51OptionCell, 5> kM6759Cells{
    {{0, 0xFF, false}, {1, 0xFF, false}, {2, 0xFF, false}, {3, 0xFF, false}, {4, 0xFE, false}}};
constexpr std::array<Mcs51OptionLock, 2> kM6759Locks{{{4, 0x10, 0x10, true, false}, {4, 0x20, 0x20, false, true}}};
constexpr Mcs51Pins kM6759Pins = [] {
    Mcs51Pins p;
    p.address = {4, 5, 6, 7, 8, 9, 10, 11, 26, 27, 28, 29, 30, 31, 32, 33};
    p.data = {45, 44, 43, 42, 41, 40, 39, 38};
    p.mode = {21, 17, 19};
    p.entry = {{{12, 1}, {35, 1}}};
    p.vcc = 46;
    p.gnd = {24, 0};
    p.strobe = 23;
    p.strobeActive = 1;
    p.vpp = 37;
    p.ready = 18;
    p.readyBusy = 0;
    p.latch[0] = {17, 0, Mcs51LatchTo::Command, {45, 44, 43, 42, 41, 40, 39, 38}, 0};
    return p;
}();
const Mcs51Part kM6759{
    .bytes = 0x10000,
    .signature = kM6759Sig,
    .modes = kM6759Modes,
    .pins = kM6759Pins,
    .lockBits = 0,
    .options = kM6759Cells,
    .optionLocks = kM6759Locks,
    .probe = {44, {22}, {44}},
};

const Mcs51PartRegistrar kRegStrobe("FLASH51-STROBE",
                                    StrobeFlash<Mcs51Dip40>(0x8000, kModeStrobeModes, ModeStrobePins<Mcs51Dip40>()));
const Mcs51PartRegistrar kRegStrobeP("FLASH51-STROBE-PLCC44",
                                     StrobeFlash<Mcs51Plcc44>(0x8000, kModeStrobeModes, ModeStrobePins<Mcs51Plcc44>()));
const Mcs51PartRegistrar kRegAle("FLASH51-ALE",
                                 StrobeFlash<Mcs51Dip40>(0x8000, kAleStrobeModes, AleStrobePins<Mcs51Dip40>()));
const Mcs51PartRegistrar kRegAleP("FLASH51-ALE-PLCC44",
                                  StrobeFlash<Mcs51Plcc44>(0x8000, kAleStrobeModes, AleStrobePins<Mcs51Plcc44>()));
const Mcs51PartRegistrar kRegSM5964("SM5964", SM59<Mcs51Dip40>(0x10000));
const Mcs51PartRegistrar kRegSM59Sub1("SM59-LOCK1FF", SM59<Mcs51Dip40>(0x8000));
const Mcs51PartRegistrar kRegSigHv("FLASH51-SIGV-HV", SigVpp<Mcs51Dip40>(0x8000, kSigVppHighSig, true));
const Mcs51PartRegistrar kRegSigHvP("FLASH51-SIGV-HV-PLCC44", SigVpp<Mcs51Plcc44>(0x8000, kSigVppHighSig, true));
const Mcs51PartRegistrar kRegSig5v("FLASH51-SIGV-5V", SigVpp<Mcs51Dip40>(0x8000, kSigVpp5VSig, false));
const Mcs51PartRegistrar kRegMB2("P87C51MB2", Mx2(0x10000));
const Mcs51PartRegistrar kRegMC2("P87C51MC2", Mx2(0x18000));
const Mcs51PartRegistrar kRegM6759("M6759", kM6759);

}  // namespace
}  // namespace fennick::sim
