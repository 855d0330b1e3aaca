// Serial-row PLDs that show a selected row on their outputs as words: a
// row register moved by a clock, a row address, a strobe that writes the
// register into the row under the programming supply, and an
// identification the part gives under a raised supply. One model, one row a
// part; tests take a part's row and change it to see how the programs treat
// other chips.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "sim/chip_model.h"

namespace fennick::sim {

// Package pins of the strobed-row-address part (row address on six pins,
// taken by an address strobe).
struct StrobedRowPackage {
    int pinCount, vcc, gnd;
    int clock, readEnable, progSelect, eraseSelect, strobe, editSupply, progSupply, data, addrStrobe;
    std::array<int, 16> outputs;  // word bit k on outputs[k]
    std::array<int, 6> row;       // address bit 0 first
};

struct WordRowChipRow {
    const char* name;
    const StrobedRowPackage* package;
    std::uint32_t id;  // what the outputs show with the read enable raised
    int vccMinMv;
    int editMinMv;     // the edit supply that opens the rows
    int idMinMv;       // the read enable that shows the identification
    int programMinMv;  // a write or erase needs this on the programming supply
    int hvMaxMv;       // above it on a supply pin the part is harmed
    std::uint32_t pulseMinUs, eraseMinUs;
};

// The row of a part by its device name; null when there is none.
const WordRowChipRow* FindWordRowChipRow(std::string_view name);
std::unique_ptr<ChipModel> MakeWordRowChip(const WordRowChipRow& row);

}  // namespace fennick::sim
