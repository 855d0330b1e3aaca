// Erasable serial-row PLDs that show an addressed row on their outputs as
// words: a row register moved by a clock, a row address (on pins, shifted
// in, or under a mode group), a strobe that writes the register into the row
// under the programming supply, and read markers in the register that choose
// the outputs an array row shows on. One model; each part is a row of the
// model's table, giving its kind (address style, row layout), its package
// and its levels. Tests take a part's row and change it to see how the
// programs treat other chips.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "sim/chip_model.h"

namespace fennick::sim {

// How a part takes its row address.
enum class RowAddress {
    Pins,       // six address pins, taken by an address strobe
    Latched,    // shifted in while the address enable is high, taken by the rising latch
    ModeLine,   // shifted in while the row-address mode pin is high, taken when it falls
    ModeGroup,  // shifted in, most significant bit first, in mode 1 of a four-pin mode group
};

// Package pins (0: the package has no such pin).
struct WordRowPackage {
    int pinCount = 0, vcc = 0, gnd = 0;
    int clock = 0, data = 0, editSupply = 0, progSupply = 0, strobe = 0;
    std::array<int, 2> eraseSelects{};  // a strobe with one of them high erases
    int writeSelect = 0;                // a strobe writes only while it is high (0: always)
    int idPin = 0;                      // raised, the outputs show the identification
    int readEnable = 0;                 // address pins: high, the addressed row is on the outputs
    int addrStrobe = 0;
    std::array<int, 6> rowPins{};               // address bit 0 first
    int latch = 0, enable = 0, readSelect = 0;  // latched address
    int shiftEnable = 0, rowMode = 0;           // address under a mode line
    std::array<int, 4> mode{};                  // bit i of the mode value on mode[i]
    std::array<int, 16> outputs{};              // word bit k on outputs[k]; 0 ends
};

struct WordRowLayout;

struct WordRowChipRow {
    const char* name;
    const WordRowLayout* layout;
    const WordRowPackage* package;
    std::uint32_t id;  // the identification: on the id pin or in the signature row
    int vccMinMv;
    int editMinMv;     // the edit supply that opens the rows
    int idMinMv;       // the id pin level that shows the identification
    int programMinMv;  // a write or an erase needs this on the programming supply
    int hvMaxMv;       // above it on a supply pin the part is harmed
    std::uint32_t pulseMinUs, eraseMinUs;
    int erasePulses = 1;               // erase pulses of eraseMinUs or more that clear the part
    std::uint32_t longEraseMinUs = 0;  // mode group: the erase in mode 14
};

// The model, for tests that give one socket's chip a fault of its own.
class WordRowChip : public ChipModel {
public:
    // The cell of a row at a register position stays erased (1) whatever is
    // written.
    virtual void StickCell(int row, int position) = 0;
};

// The row of a part by its device name; null when there is none.
const WordRowChipRow* FindWordRowChipRow(std::string_view name);
std::unique_ptr<ChipModel> MakeWordRowChip(const WordRowChipRow& row);

// The 64-bit-row parts store 64 rows of 64 cells, cell j of row r (j the
// place of the bit shifted j-th) at bit j % 8 of byte 8r + j / 8; then the
// security byte (FFh open). An erased cell is 1.
inline constexpr std::size_t kRow64SecurityByte = 64 * 8;
inline constexpr std::size_t Row64CellByte(int row, int cell) { return static_cast<std::size_t>(row * 8 + cell / 8); }

}  // namespace fennick::sim
