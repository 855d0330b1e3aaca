// Classic EPROM-cell EPLDs in their parallel programming mode: a row and a
// column address select a cell of up to eight fuses; a programming pulse
// sets the cell's fuses whose data lines are high (an erased fuse reads 0;
// only ultraviolet light clears one). Three kinds: the parts with a text
// signature in their cells and the read strobe at a high voltage, the
// small parts whose high row and column bits are a high voltage on an
// address pin, and the part that takes a set-up pattern, an address and its
// data on shared pins under two mode pins.
//
// The socket's stuck-bit fault names a cell (its index in the array) and
// the lanes that read 1 there whatever was programmed.
#pragma once

#include <cstddef>

#include "sim/chip_model.h"

namespace fennick::sim {

class ClassicEpldChip {
public:
    virtual ~ClassicEpldChip() = default;
    // The byte of the array that holds the cell.
    virtual std::size_t CellIndex(int row, int column) const = 0;
    // Every lane of the cell sets only at the n-th pulse that asks for it.
    virtual void NeedPulses(int row, int column, int n) = 0;
    // Programming pulses the cell has been given (whatever their data).
    virtual int PulsesGiven(int row, int column) const = 0;
    virtual bool Secured() const = 0;
    // The mode-pin part: the die that answers its identifier only at 4.5 V
    // and programs at 13.5 V.
    virtual void UseLowVoltageDie() {}
};
ClassicEpldChip* AsClassicEpld(ChipModel* chip);

}  // namespace fennick::sim
