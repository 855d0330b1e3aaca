// The one-time-programmable EPLD with a parallel 10-bit cell port (the
// 22V10-map part programmed by pulse and verify). Tests make a cell bit need
// several pulses and read the pulse widths each cell was given.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {

class WordCellChip {
public:
    virtual ~WordCellChip() = default;
    // The cell word at (plane, row, column): bit b set where programmed;
    // plane 1 is the cells reached with the extra select at high voltage.
    virtual std::uint32_t Word(int plane, int row, int column) const = 0;
    // Bit b of the cell takes only the n-th pulse it is given.
    virtual void NeedPulses(int plane, int row, int column, int bit, int n) = 0;
    // Widths (us) of the programming pulses the cell was given.
    virtual std::vector<std::uint64_t> Pulses(int plane, int row, int column) const = 0;
    virtual bool Secured() const = 0;
};

}  // namespace fennick::sim
