// Pieces that the Intel-command flash families of the bus-engine models
// share: the control pins of the loaded pin map, the engine's power-down, the
// programming supply held by a scope, block reads of words and the read VCC
// of entries that the option dialogs call outside an operation.
#pragma once

#include <cstdint>
#include <span>

#include "engine/bus/par_pin_map.h"

namespace fennick {

// The socket pin of a control position of ParPinMap (255: none).
int IntelCtrlPin(ParCtrl c);
// That pin driven low, high or released (engine function 0, 1, 2); nothing
// for a position without a pin.
void IntelSetCtrl(ParCtrl c, int function);

// The device's logic configuration (nothing is sent when it is in already),
// then ParPinMap into the engine: 1, or -1.
int IntelLoadMap();

// OE# and CE# high, engine off, 100 us, VCC off, the queue sent.
void IntelEnginePowerDown();

// The read VCC in 0.1 V: the operation's, or the device's own outside an
// operation (the option dialogs).
int IntelReadVcc();

// n words at the address registers: 1, or -1 when the read-back failed.
int IntelReadWords(std::span<std::uint16_t> words);
std::uint16_t IntelReadWord();

// The programming supply at pg.Vpp for as long as the object lives (none when
// pg.Vpp is 0): every exit of an entry switches it off again.
class IntelVppScope {
public:
    IntelVppScope() = default;
    IntelVppScope(const IntelVppScope&) = delete;
    IntelVppScope& operator=(const IntelVppScope&) = delete;
    ~IntelVppScope() { Off(); }
    void On();
    void Off();

private:
    bool on_ = false;
};

}  // namespace fennick
