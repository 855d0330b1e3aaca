// Electrically erasable 16V8- and 20V8-type PLDs whose cells are written as
// 64-bit rows under a four-pin mode group and read as eight words on eight
// outputs. One model, one row a part.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "sim/chip_model.h"

namespace fennick::sim {

// Package pins of the edit mode.
struct Row64Package {
    int pinCount, vcc, gnd;
    int clock, data, editSupply, strobe;
    std::array<int, 4> mode;     // bit i of the mode value on mode[i]
    std::array<int, 8> outputs;  // word bit k on outputs[k]
};

struct Row64ChipRow {
    const char* name;
    const Row64Package* package;
    int arrayRows;         // input rows of the array: 32 or 40
    std::uint32_t id;      // the identification byte
    bool idOnDataPin;      // shown with the shift-data pin raised, else in row 58
    int programMinMv;      // a write or erase needs this on the edit supply
    int hvMaxMv;           // above it on the edit supply or data pin the part is harmed
};

// The stored image: 64 rows of 64 cells, cell j of row r (j the place of the
// bit shifted j-th) at bit j % 8 of byte 8r + j / 8; then the security byte
// (FFh open). An erased cell is 1.
inline constexpr std::size_t kRow64SecurityByte = 64 * 8;
inline constexpr std::size_t Row64CellByte(int row, int cell) {
    return static_cast<std::size_t>(row * 8 + cell / 8);
}

// The model, for tests that give one socket's chip a fault of its own.
class Row64Chip : public ChipModel {
public:
    // The cell stays erased (1) whatever is written.
    virtual void StickCell(int row, int cell) = 0;
};

const Row64ChipRow* FindRow64ChipRow(std::string_view name);
std::unique_ptr<ChipModel> MakeRow64Chip(const Row64ChipRow& row);

}  // namespace fennick::sim
