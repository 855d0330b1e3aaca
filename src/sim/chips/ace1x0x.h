// What a test may ask an ACE1x0x model beyond its array: the initialisation
// register IR1, which the part keeps beside its EEPROM arrays.
#pragma once

#include <cstdint>

#include "sim/chip_model.h"

namespace fennick::sim {

class Ace1x0xState {
public:
    virtual ~Ace1x0xState() = default;
    virtual std::uint8_t Ir1() const = 0;
};

}  // namespace fennick::sim
