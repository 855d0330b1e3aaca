// Which socket pin carries which signal of a parallel memory on the
// programmer's bus engine: ParPinMap holds the address, data and control
// positions that a family fills (or takes from an adapter's map) before it
// loads the map into the engine. A family clears the map before filling it,
// so that nothing of the previous device survives, and refuses the device
// when no map fits, before any supply is switched on.
#pragma once

#include <array>
#include <cstdint>

namespace fennick {

inline constexpr int kParAddrLines = 28;         // A0..A27
inline constexpr int kParDataLines = 16;         // D0..D15
inline constexpr int kParCtrlPins = 14;          // C0..C13
inline constexpr std::uint8_t kParNoLine = 0;    // address or data position without a pin
inline constexpr std::uint8_t kParNoCtrl = 255;  // control position without a pin

// Control positions.
enum ParCtrl : int {
    kCtrlCe = 0,     // CE#
    kCtrlOe = 1,     // OE#
    kCtrlWe = 2,     // WE#, or PGM#
    kCtrlReset = 3,  // RESET#
    kCtrlWp = 4,     // WP# / ACC
    kCtrlRyBy = 5,   // RY/BY#, the engine's ready input
    kCtrlVpp = 6,    // the programming-voltage pin
    kCtrlByte = 7,   // BYTE#
    kCtrlPgm = 8,    // PGM# of the EPROM pinouts
    kCtrlVcc = 9,
    kCtrlGnd = 10,
    kCtrlSpare1 = 11,
    kCtrlSpare2 = 12,
    kCtrlFourth = 13,  // the engine's fourth control
};

struct ParPinMapData {
    std::array<std::uint8_t, kParAddrLines> Addr{};
    std::array<std::uint8_t, kParDataLines> Data{};
    std::array<std::uint8_t, kParCtrlPins> Ctrl{};

    std::uint8_t& C(ParCtrl c) { return Ctrl[static_cast<std::size_t>(c)]; }
    std::uint8_t C(ParCtrl c) const { return Ctrl[static_cast<std::size_t>(c)]; }
};

extern ParPinMapData ParPinMap;

// Address and data positions to no pin, control positions to no pin. Returns
// -1, which callers ignore.
int ClearParPinMap();

// Fills ParPinMap with an adapter's map: 1, or -1 ("Wrong adapter" in the
// debug trace) for an adapter without a map; a refused adapter leaves the map
// cleared, never the previous device's pins.
int SetAdtPinMap(int adapter);

// True when every position names a socket pin (1..48) or no pin: 0 or 255
// in an address or data position, 255 in a control position.
bool ParPinMapValid(const ParPinMapData& map);

// Back to start-up state (tests).
void ResetParPinMap();

}  // namespace fennick
