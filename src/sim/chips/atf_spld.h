// The electrically erasable ATF-type simple PLDs of the 16V8, 20V8 and 22V10
// classes: the serial-row PLD model, a row a part giving its pins, its rows
// (length and the fuse of each bit), how it takes a row address and the text
// of its electronic signature. Tests take a part's row and change it to see how the
// programs treat other chips.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "sim/chip_model.h"
#include "sim/chips/serial_row_pld.h"

namespace fennick::sim {

using AtfAddressing = SerialRowAddressing;
using AtfPackage = SerialRowPins;

struct AtfChipRow {
    const char* name;
    const AtfPackage* package;
    const SerialRowMap* layout;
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
