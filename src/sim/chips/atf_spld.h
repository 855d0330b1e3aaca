// The electrically erasable ATF-type simple PLDs in their edit mode: one
// serial-row model, configured for each part by its pins, its rows (length
// and the fuse of each bit), how it takes a row address and the text of its
// electronic signature. Tests take a part's row and change it to see how the
// programs treat other chips.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "sim/chip_model.h"

namespace fennick::sim {

// How the part takes its row address: on six pins, or shifted in through
// data in and clock after the row's data.
enum class AtfAddressing { Pins, ShiftedLsbFirst, ShiftedMsbFirstDataInLsb };

// Package pins of the programming functions (0: the part has none).
struct AtfPackage {
    int pinCount;
    int vcc, gnd, edit;
    std::array<int, 6> row;  // address bits 0 .. 5 (Pins addressing)
    int clock, dataIn, strobe, dataOut, progVerify;
    int archSelect;  // selects the architecture row, with the bulk erase on the mode pins
};

// The rows of a part: bits shifted for a row address (0: no such row) and
// the fuse of bit l of the row (-1: a bit without a fuse). Fuses are the
// numbers the image keeps; those of rows at or above fuseMapEnd live past
// the JEDEC map (a configuration cell the programs write and never read).
struct AtfLayout {
    int fuses;          // cells the image keeps
    int securedBelow;   // a secured part reads fuses below this as 1
    int (*rowBits)(int row);
    int (*fuseOf)(int row, int bit);
    int archBits;  // bits of the architecture row (archSelect high), 0 none
    int (*archFuse)(int bit);
    int pulseProgrammedRow = -1;  // a row whose one cell a pulse programs, whatever was shifted
};

struct AtfChipRow {
    const char* name;
    const AtfPackage* package;
    const AtfLayout* layout;
    AtfAddressing addressing;
    const char* signature;  // the text of row 58
    bool signatureForward;  // first character first, most significant bit first
    int signatureBits;      // bits the signature row shifts (the text fills the first ones)
    int vccMinMv;
    int editMinMv;                // the edit mode needs this on the edit pin
    int programMinMv, eraseMinMv;  // a write or an erase needs this on the edit pin
    int editMaxMv;                 // above it the part is harmed
    std::uint32_t pulseMinUs, eraseMinUs;
};

// The row of a part by its device name; null when there is none.
const AtfChipRow* FindAtfChipRow(std::string_view name);
std::unique_ptr<ChipModel> MakeAtfChip(const AtfChipRow& row);

}  // namespace fennick::sim
