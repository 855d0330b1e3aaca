// Fuse-cell logic parts in parallel programming mode: address pins select a
// cell, its lanes are read on data pins and each lane's fuse is blown by a
// pulse. One-time parts keep a blown fuse for good. Tests may ask a fuse to
// need several pulses; a stuck bit of the socket faults (stuckBitAddr, a fuse
// number) marks a fuse that never blows. Every parallel cell model
// (ParallelCellPld) answers to this interface; a cell is named as its kind
// says (a fuse, a lane, an image bit).
#pragma once

#include <cstdint>

#include "sim/chip_model.h"

namespace fennick::sim {

// The cell model behind a chip in the socket, or null when it is another model.
class PalCellsChip {
public:
    virtual ~PalCellsChip() = default;
    // The fuse opens only at the n-th blow pulse it is given.
    virtual void NeedPulses(std::uint32_t fuse, int n) = 0;
    // Blow pulses the fuse has been given.
    virtual int PulsesGiven(std::uint32_t fuse) const = 0;
    virtual bool Secured() const = 0;
};
PalCellsChip* AsPalCells(ChipModel* chip);

}  // namespace fennick::sim
