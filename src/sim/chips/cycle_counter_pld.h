// Electrically erasable PLDs addressed cell word by cell word through a
// mode/command serial port, which keep a program/erase cycle counter in two
// signature columns of their own array. One model with a layout a class
// (the 22V10 map with 10-bit words, the 16V8 and 20V8 maps with 8-bit
// words); tests reach a chip's cells to give one socket a stuck cell.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/chip_model.h"

namespace fennick::sim {

// The cell bits of a class at a (column, row) address: 0 where the array
// has no cell.
using CellMaskFn = std::uint32_t (*)(int column, int row);

struct CycleCellLayout {
    int wordBits;                       // bits of a cell word
    int commandBits;                    // bits of a command
    int rowBits;                        // bits of a row (product-term) address
    int idColumn;                       // column of the read-only identification word, -1 none
    int idValue;                        // that word
    int firstSigColumn, lastSigColumn;  // the signature and counter columns
    int securityColumn;                 // a written cell at row 0 secures the part
    CellMaskFn cellMask;
};

// The package and the port's pins (package pins; the clock and data out are
// the socket's own lines on the eight-socket board: socket pin s + 1 and
// 48 - s).
struct CycleCounterPins {
    int pinCount, vcc, gnd;
    int vpp, strobe, dataIn, mode0, mode1, clock, dataOut;
};

struct CycleCounterRow {
    const char* name;
    const CycleCellLayout* layout;
    const CycleCounterPins* pins;
};

class CycleCounterChip : public ChipModel {
public:
    // Cells (column, row) whose bits never leave the erased level.
    virtual void StickBits(int column, int row, std::uint32_t bits) = 0;
    // A cell word as the part holds it, bit i for output i.
    virtual std::uint32_t Cell(int column, int row) const = 0;
};

// The two maps (the 22V10 identification 41h; the 16V8 map has none) and
// the 24- and 20-pin packages.
extern const CycleCellLayout kCycle22V10Layout, kCycle16V8Layout;
extern const CycleCounterPins kCycleDip24, kCycleDip20;
// The 20V8 map (40 columns; the identification letter 'P' at column 63 is
// this model's own choice) and the further port pin-outs of the
// single-socket EPLDs: the 20V8-map port in 24 and 28 pins, the 22V10-map
// port in 28 pins.
extern const CycleCellLayout kCycle20V8Layout;
extern const CycleCounterPins kCycle20V8Dip24, kCycle20V8Dip28, kCycleDip28;

const CycleCounterRow* FindCycleCounterRow(const char* name);
std::unique_ptr<CycleCounterChip> MakeCycleCounterChip(const CycleCounterRow& row);

// The 22V10 cell layout: bits of a row below each output's term count, the
// output-enable, reset and preset rows, two architecture rows at column 44.
std::uint32_t CycleCell22V10Mask(int column, int row);

}  // namespace fennick::sim
