// EPLDs whose cells are reached row by row through a serial register (the
// 84-row and 46-row parts): one model with a layout a part; tests reach a
// chip's cells to give it a stuck cell.
#pragma once

#include "sim/chip_model.h"

namespace fennick::sim {

class SerialRowChip : public ChipModel {
public:
    // The cell at register bit `bit` of a row: 1 erased, 0 programmed.
    virtual int Cell(int row, int bit) const = 0;
    // A cell that never leaves the erased level.
    virtual void StickCell(int row, int bit) = 0;
    virtual bool Secured() const = 0;
};

}  // namespace fennick::sim
