// MPC89x51 flash 8051 parts in their parallel programming mode, described for
// the table-driven 8051 model. RST high, PSEN low, ALE high and XTAL1 low
// hold the part in the mode. A0..A15 on P1 and P2, data on P0, and port 3 is
// a control port: its whole value selects the operation, P3.0 low is the
// read strobe, a low pulse on P3.1 (the write/erase enable) writes or
// erases, with the program pulse (P3.2) high inside it for a write. Two
// option registers at 0 and 1 of the option modes; bit 0 of register 0
// (LOCK) cleared locks the code against reading and programming until the
// option erase frees it. Programming needs no high voltage.
//
// The signature bytes (maker at 1, device at 0) are the device rows'
// stand-ins, and the supply windows follow the programming mode as the
// programmer drives it (4.5 V writes, 4.0 V reads): neither is taken from
// the parts' data sheets.
#include <array>
#include <cstdint>

#include "sim/chips/mcs51_parallel.h"

namespace fennick::sim {
namespace {

using L = Mcs51Line;
constexpr int D(L l) { return Mcs51Dip40(l); }
constexpr int P(L l) { return Mcs51Plcc44(l); }
constexpr std::uint8_t B(int pin) { return static_cast<std::uint8_t>(pin); }
constexpr int kPlccAdapter = 151;

template <int (*Q)(L)>
constexpr Mcs51Pins MpcPins() {
    Mcs51Pins p;
    p.address = {B(Q(L::P1_0)), B(Q(L::P1_1)), B(Q(L::P1_2)), B(Q(L::P1_3)), B(Q(L::P1_4)), B(Q(L::P1_5)),
                 B(Q(L::P1_6)), B(Q(L::P1_7)), B(Q(L::P2_0)), B(Q(L::P2_1)), B(Q(L::P2_2)), B(Q(L::P2_3)),
                 B(Q(L::P2_4)), B(Q(L::P2_5)), B(Q(L::P2_6)), B(Q(L::P2_7))};
    p.data = {B(Q(L::P0_0)), B(Q(L::P0_1)), B(Q(L::P0_2)), B(Q(L::P0_3)),
              B(Q(L::P0_4)), B(Q(L::P0_5)), B(Q(L::P0_6)), B(Q(L::P0_7))};
    p.mode = {B(Q(L::P3_0)), B(Q(L::P3_1)), B(Q(L::P3_2)), B(Q(L::P3_3)),
              B(Q(L::P3_4)), B(Q(L::P3_5)), B(Q(L::P3_6)), B(Q(L::P3_7))};
    p.entry = {{{Q(L::Rst), 1}, {Q(L::Psen), 0}, {Q(L::Ale), 1}, {Q(L::Xtal1), 0}}};
    p.vcc = Q(L::Vcc);
    p.gnd = {B(Q(L::Vss)), 0};
    p.strobe = Q(L::P3_1);
    p.strobeActive = 0;
    p.outputEnable = Q(L::P3_0);
    p.outputActive = 0;
    return p;
}

// Port 3 values as the enable falls: a write has the latch (P3.4) high and
// the program pulse still low; the erases have their pulse (P3.3) high. The
// reads count with the read strobe (bit 0) at either level.
constexpr std::uint32_t kWritePulseUs = 40, kEraseUs = 10000, kOptionEraseUs = 200000;
constexpr std::array<Mcs51Mode, 7> kMpcModes{{
    {0xD1, 0xFF, Mcs51Act::ProgramCode, 0, false, kWritePulseUs},
    {0x51, 0xFF, Mcs51Act::ProgramOption, -1, false, kWritePulseUs},
    {0x29, 0xFF, Mcs51Act::ChipErase, 0, false, kEraseUs},
    {0x89, 0xFF, Mcs51Act::EraseOptions, -2, false, kOptionEraseUs},
    {0xE6, 0xFE, Mcs51Act::ReadCode},
    {0xE2, 0xFE, Mcs51Act::ReadSignature},
    {0x66, 0xFE, Mcs51Act::ReadOption, -1},
}};
constexpr std::array<Mcs51OptionCell, 2> kMpcOptions{{{0, 0xFF, false}, {1, 0xFF, false}}};
constexpr std::array<Mcs51OptionLock, 1> kMpcLock{{{0, 0x01, 0x01, true, true}}};
constexpr std::array<Mcs51AdapterPins, 1> kMpcPlcc{{{kPlccAdapter, MpcPins<P>()}}};

template <std::uint8_t Dev>
constexpr std::array<Mcs51Byte, 2> kMpcSig{{{0, Dev}, {1, 0x4D}}};

constexpr Mcs51Part Mpc(std::uint32_t bytes, std::span<const Mcs51Byte> sig) {
    return Mcs51Part{
        .bytes = bytes,
        .signature = sig,
        .modes = kMpcModes,
        .pins = MpcPins<D>(),
        .adapters = kMpcPlcc,
        .lockBits = 0,
        .options = kMpcOptions,
        .optionLocks = kMpcLock,
        .pulsesNeedVpp = false,
        .vccMinMv = 3800,
        .vccMaxMv = 5500,
        .vccAbsMaxMv = 6000,
        .vccProgMinMv = 3800,
        .vccProgMaxMv = 5500,
    };
}

const Mcs51PartRegistrar kRegMpc89e51("MPC89E51", Mpc(0x1000, kMpcSig<0x51>));
const Mcs51PartRegistrar kRegMpc89e52("MPC89E52", Mpc(0x2000, kMpcSig<0x52>));
const Mcs51PartRegistrar kRegMpc89e54("MPC89E54", Mpc(0x4000, kMpcSig<0x54>));
const Mcs51PartRegistrar kRegMpc89e58("MPC89E58", Mpc(0x8000, kMpcSig<0x58>));

}  // namespace
}  // namespace fennick::sim
