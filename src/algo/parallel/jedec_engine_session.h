// The power session of the JEDEC flash families on the bus engine: the pin
// map loaded, the part powered with its control pins in order, and the
// power-down that every entry ends with. The families differ in a few steps
// (the pull mode, the waits, WP#/ACC held low at first, supplies switched in
// the middle); they give those as parameters and keep the rest shared.
#pragma once

#include <functional>

#include "engine/bus/par_pin_map.h"

namespace fennick {

// The operation argument of the set-ups: 1 program, erase and protection
// writes (VCC from the programming level), 2 the others (the read level).
inline constexpr int kEngineOpProgram = 1, kEngineOpRead = 2;

// The map made the engine's: the device's logic loaded, the map's pin
// functions, register 127 (1 flash bus cycles, 0 EPROM ones). 1, or -1.
int LoadEngineMap(const ParPinMapData& map, int busTiming);

// The VCC of the operation, 0.1 V, which becomes OpState.VCCP.
int EngineVcc(int op);

struct EnginePowerUp {
    int pullMode = 1;
    bool pullAt33Above36 = true;  // the pull level is 3.3 V when VCC is above 3.6 V
    bool wpLowFirst = true;       // WP#/ACC low with RESET# before VCC
    int vccSettleMs = 1;          // after VCC on, before RESET# high
    // RESET# high, 1 ms, then BYTE# and WP#/ACC high (true); or RESET# and
    // WP#/ACC high, then 1 ms (false).
    bool waitAfterReset = true;
    int settleMs = 1;  // after the engine is on
    // After RESET# high and its wait, before the control pins: supplies a
    // family raises there.
    std::function<void()> supplies;
};

// RESET# low, VCC up, RESET# high, BYTE#, WP#/ACC high, CE# low, the engine
// on and its error latch cleared.
void PowerUpEngine(int vcc, const EnginePowerUp& steps);

// OE# and CE# high, the engine off, 100 us, VCC off. `first` runs before
// them (supplies switched back), `engineOff` after the engine is off.
void PowerDownEngine(const std::function<void()>& first = {}, const std::function<void()>& engineOff = {});

}  // namespace fennick
