// Pin reads that give their value now on the parallel-port models and after
// the execute on the USB models: a test asks for its reads in order, collects
// them once, and takes the values by the order it asked in. The same code then
// serves both kinds of programmer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fennick {

class PinSamples {
public:
    // Asks for the level of one socket pin.
    void Pin(int pin);
    // Asks for a pin group's levels (all 48 pins).
    void Group(int group);
    // Takes the values; false when the programmer could not be read.
    bool Collect();
    // Value i in asking order; 0 for one not (yet) read.
    std::uint64_t operator[](std::size_t i) const { return i < values_.size() ? values_[i] : 0; }
    std::size_t size() const { return asks_.size(); }
    // Forgets every ask and value.
    void Clear();

private:
    struct Ask {
        int pin, group;
    };
    std::vector<Ask> asks_;
    std::vector<std::uint64_t> values_;
};

}  // namespace fennick
