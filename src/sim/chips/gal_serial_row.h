// The GAL-type parts of the 16V8 and 20V8 classes: the serial-row PLD
// model, one row a part. Tests take a part's row and change its signature to see how the
// programs treat other chips.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "sim/chip_model.h"
#include "sim/chips/serial_row_pld.h"

namespace fennick::sim {

// Package pins of the programming functions.
struct GalPackage {
    int pinCount;
    int vcc, gnd, vpp;
    std::array<int, 6> row;  // address bits 0 .. 5
    int clock, dataIn, strobe, dataOut, progVerify;
};

using GalRun = SerialRowRun;

// Array rows (one per input column), the user signature's first fuse, the
// fuses of the map, and the architecture row: bit j belongs to the fuse the
// runs list in order.
struct GalLayout {
    int columns;
    int uesFuse;
    int fuses;
    std::span<const GalRun> arch;
    int archBits = 82;  // bits of the architecture row
};

// The electronic signature's fields and what the cells need.
struct GalChipRow {
    const char* name;
    const GalPackage* package;
    const GalLayout* layout;
    int algorithmCode, deviceCode, maker;
    int verifyCode, eraseCode, programCode, programVoltageCode, readVoltageCode;
    int vccMinMv;
    int programMinMv, vppMaxMv;  // a write needs programMinMv on VPP; above vppMaxMv the part is harmed
    std::uint32_t pulseMinUs, eraseMinUs;
    int programVccMinMv;  // a write or erase needs this on VCC (the 3.3 V parts that program at 5 V)
    bool termRow;  // keeps the row of used product terms
    bool logic = true;  // works as the logic of its fuse map once programmed
};

// The row of a part by its device name; null when there is none.
const GalChipRow* FindGalChipRow(std::string_view name);
std::unique_ptr<ChipModel> MakeGalChip(const GalChipRow& row);

}  // namespace fennick::sim
