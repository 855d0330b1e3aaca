// Parallel array PLDs in their programming mode: an address selects a cell
// whose fuses all show on the data lines at once, and a strobe pulse under
// the programming supply programs it. Two kinds: a one-time array of 4-bit
// cells addressed by a row and a column code (a programmed fuse reads 1),
// and an erasable array of 20-bit cells behind three mode pins, whose
// address is latched before the data phase on the same pins (an erased
// fuse reads 1, a programmed one 0).
//
// The images: the one-time kind one byte a cell, at row code + 32 x column
// code (bit L lane L, 1 programmed); the erasable kind four bytes a cell
// (little-endian, bit i data line i) at 4 x (row + 8 x column), then one
// byte for the security state. The socket's stuck-bit fault names an image
// byte and the bits of it that never program.
#pragma once

#include <cstddef>

#include "sim/chip_model.h"

namespace fennick::sim {

inline constexpr std::size_t ParArrayByte4(unsigned rowCode, unsigned columnCode) { return rowCode + 32u * columnCode; }
inline constexpr std::size_t ParArrayCell20(int row, int column) {
    return 4u * static_cast<std::size_t>(row + 8 * column);
}

class ParallelArrayChip {
public:
    virtual ~ParallelArrayChip() = default;
    // The bit of the image byte programs only at the n-th pulse that asks for it.
    virtual void NeedPulses(std::size_t byte, int bit, int n) = 0;
    // Programming pulses the bit has been given.
    virtual int PulsesGiven(std::size_t byte, int bit) const = 0;
    virtual bool Secured() const = 0;
};
ParallelArrayChip* AsParallelArray(ChipModel* chip);

}  // namespace fennick::sim
