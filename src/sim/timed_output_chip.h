// Chips whose output changes by itself as time passes, with no change of
// the programmer's pins to tell them: a serial answer clocked out on the
// chip's own bit time. The board asks such a chip at every read of a pin.
#pragma once

#include <cstdint>

namespace fennick::sim {

class TimedOutputChip {
public:
    virtual ~TimedOutputChip() = default;
    // The level the chip drives on the pin at this moment, or -1 to take
    // what it last drove.
    virtual int LevelAt(int pin, std::uint64_t nowUs) const = 0;
};

}  // namespace fennick::sim
