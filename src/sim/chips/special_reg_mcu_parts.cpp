// The test part of algorithm 127 (no family is named for it), on the
// configurable parallel model: a 40-pin 8051-type layout with A0-A7 on P1,
// A8-A11 on P2.0-P2.3, A12-A15 on P3.4-P3.7, data on P0, RST high and PSEN
// grounded in the mode, PROG on ALE and VPP on EA. Mode lines P2.5, P2.6,
// P2.7 (socket 30, 31, 32): high, high, low read and write the special
// register (0C6h); low, high, high with a pulse sets its bit 0, the security
// bit, which from the next entry on stops code reads and writes; low, high,
// low read code bytes, and a pulse writes one (both ways: FFh clears it).
// A write of F8h into the special register frees the part.
#include <array>

#include "sim/chips/mcs51_parallel.h"

namespace fennick::sim {
namespace {

constexpr std::uint8_t B(int pin) { return static_cast<std::uint8_t>(pin); }

constexpr std::array<Mcs51Mode, 5> kModes{{
    {0b011, 0b111, Mcs51Act::ReadOption, 0},
    {0b011, 0b111, Mcs51Act::WriteOption, 0},
    {0b110, 0b111, Mcs51Act::SetOptionBits, 0, true, 0, 0, -1, false, -1, 0x01},
    {0b010, 0b111, Mcs51Act::ReadCode},
    {0b010, 0b111, Mcs51Act::WriteCode},
}};
constexpr std::array<Mcs51OptionCell, 1> kSpecial{{{0xC6, 0xF8, false, 0xFF, 0xFF, 0x00}}};
constexpr std::array<Mcs51OptionLock, 1> kSecured{{{0, 0x01, 0x00, true, true}}};

Mcs51Pins Pins() {
    Mcs51Pins p;
    p.address = {B(5),  B(6),  B(7),  B(8),  B(9),  B(10), B(11), B(12),
                 B(25), B(26), B(27), B(28), B(18), B(19), B(20), B(21)};
    p.data = {B(43), B(42), B(41), B(40), B(39), B(38), B(37), B(36)};
    p.mode = {B(30), B(31), B(32)};
    p.entry = {{{13, 1}}};
    p.vcc = 44;
    p.gnd = {B(24), B(33)};
    p.strobe = 34;
    p.strobeActive = 0;
    p.vpp = 35;
    return p;
}

const Mcs51PartRegistrar kReg("SPECIAL-REG-MCU", Mcs51Part{
                                                     .bytes = 0x2000,
                                                     .signature = {},
                                                     .modes = kModes,
                                                     .pins = Pins(),
                                                     .lockBits = 0,
                                                     .lockStopsProgram = 0,
                                                     .lockStopsRead = 0,
                                                     .options = kSpecial,
                                                     .optionLocks = kSecured,
                                                 });

}  // namespace
}  // namespace fennick::sim
