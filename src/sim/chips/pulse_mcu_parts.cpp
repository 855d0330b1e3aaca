// Test parts of the EPROM-like parallel programming mode of algorithms 183
// and 432, on the configurable parallel model. No family is named for these
// records, so the parts are invented: their windows are the model's.
//
// The 183 part sits as a 28-pin EPROM (27C256 positions, VPP on package
// pin 1) with a mode line on socket pin 44: high, a low pulse on CE/PGM
// (socket 30) with VPP up programs the addressed byte, and OE (socket 32) low
// reads it, CE high or low; low, the pulse sets the security bit, after which
// the data lines stay released. Programming acts only with VCC between 5.25
// and 5.75 V, where the SubAlgo 0 rows put it (0.5 V under their 6.0 V).
//
// The 432 part sits on an 80-pin adapter: 17 address lines, CE (socket 30)
// low for the whole operation, the pulse on socket 39 and VPP on socket 9.
#include <array>

#include "sim/chips/mcs51_parallel.h"

namespace fennick::sim {
namespace {

constexpr std::uint8_t B(int pin) { return static_cast<std::uint8_t>(pin); }

constexpr std::array<Mcs51Mode, 4> kModes183{{
    {1, 1, Mcs51Act::ReadCode},
    {1, 1, Mcs51Act::ProgramCode},
    {0, 1, Mcs51Act::ProgramLock, 0},
    {0, 1, Mcs51Act::ReadCode},
}};

Mcs51Pins Pins183() {
    Mcs51Pins p;
    p.address = {B(20), B(19), B(18), B(17), B(16), B(15), B(14), B(13),
                 B(35), B(34), B(31), B(33), B(12), B(36), B(37)};
    p.data = {B(21), B(22), B(23), B(25), B(26), B(27), B(28), B(29)};
    p.mode = {B(44)};
    p.vcc = 38;
    p.gnd = {B(24), 0};
    p.strobe = 30;
    p.strobeActive = 0;
    p.vpp = 11;
    p.outputEnable = 32;
    p.outputActive = 0;
    p.readsWhileStrobe = true;
    return p;
}

constexpr std::array<Mcs51Mode, 2> kModes432{{
    {0, 0, Mcs51Act::ReadCode},
    {0, 0, Mcs51Act::ProgramCode},
}};

Mcs51Pins Pins432() {
    Mcs51Pins p;
    p.address = {B(20), B(19), B(18), B(17), B(16), B(15), B(14), B(13), B(35),
                 B(34), B(31), B(33), B(12), B(36), B(37), B(11), B(10)};
    p.data = {B(21), B(22), B(23), B(25), B(26), B(27), B(28), B(29)};
    p.entry = {{{30, 0}}};
    p.vcc = 40;
    p.gnd = {B(24), 0};
    p.strobe = 39;
    p.strobeActive = 0;
    p.vpp = 9;
    p.outputEnable = 32;
    p.outputActive = 0;
    return p;
}

const Mcs51PartRegistrar kReg183("PULSE-MCU-183", Mcs51Part{
                                                      .bytes = 0x8000,
                                                      .signature = {},
                                                      .modes = kModes183,
                                                      .pins = Pins183(),
                                                      .lockBits = 1,
                                                      .lockStopsProgram = 0x01,
                                                      .lockStopsRead = 0x01,
                                                      .vccProgMinMv = 5250,
                                                      .vccProgMaxMv = 5750,
                                                      .probe = {28, {14}, {28}},
                                                  });
const Mcs51PartRegistrar kReg432("PULSE-MCU-432", Mcs51Part{
                                                      .bytes = 0x20000,
                                                      .signature = {},
                                                      .modes = kModes432,
                                                      .pins = Pins432(),
                                                      .lockBits = 0,
                                                      .lockStopsProgram = 0,
                                                      .lockStopsRead = 0,
                                                      .probe = {80, {40}, {56}},
                                                  });

}  // namespace
}  // namespace fennick::sim
