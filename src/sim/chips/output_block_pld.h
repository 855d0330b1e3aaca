// Serial-row PLDs that show an addressed row on their outputs through output
// blocks: each output walks its own block of product terms, one term a
// clock, once its read marker was set in the row register. One model with a
// row a part; tests take a part's row to see how the programs treat it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "sim/chip_model.h"

namespace fennick::sim {

struct OutputBlockLayout;
struct OutputBlockPackage;

struct OutputBlockChipRow {
    const char* name;
    const OutputBlockLayout* layout;
    const OutputBlockPackage* package;
    std::uint32_t signature;  // the word the signature row shows
    int vccMinMv;
    int editMinMv;     // the edit supply that opens the rows
    int programMinMv;  // a write or an erase needs this on the programming supply
    int hvMaxMv;       // above it on a supply pin the part is harmed
    std::uint32_t pulseMinUs, eraseMinUs;
    int erasePulses;  // erase pulses of eraseMinUs or more that clear the part
};

// The row of a part by its device name; null when there is none.
const OutputBlockChipRow* FindOutputBlockChipRow(std::string_view name);
std::unique_ptr<ChipModel> MakeOutputBlockChip(const OutputBlockChipRow& row);

}  // namespace fennick::sim
