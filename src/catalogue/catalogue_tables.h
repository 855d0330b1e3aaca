// The description tables of the catalogue: manufacturer names, package kinds,
// the package table and the adapter names, each indexed by a field of the
// device entry. Rows outside a table have no text; use the lookups of
// catalogue/device_text.h rather than indexing these directly.
#pragma once

#include <cstdint>
#include <span>

namespace fennick {

// One package: the picture item of the data file and the supply pins.
struct PinInfoRow {
    std::int16_t PicItem = -1;         // data-file item of the JPEG picture, -1 none
    std::uint8_t SupplyPinMode = 255;  // 0 one socket pin, 1 a list, 255 not given
    std::uint8_t VppPinPos = 0;        // socket pin of VPP
    const char* VccSocketPins = "";
    const char* GndSocketPins = "";
    std::int32_t PkgKind = 0;          // row of PkgKindNames
    std::int32_t PinCount = 0;
    std::uint8_t VppPin = 0;           // package pin of VPP, 0 none
    const char* VccPins = "";          // as printed on the package: "8", "15,36", "B4,D1,E4"
    const char* GndPins = "";
};

extern const std::span<const char* const> MfgNames;      // by DeviceEntry::Mfg
extern const std::span<const char* const> PkgKindNames;  // by PinInfoRow::PkgKind
extern const std::span<const PinInfoRow> PinInfoData;    // by DeviceEntry::PinStyle
extern const std::span<const char* const> AdapterNames;  // by DeviceEntry::AdtNo; row 0 = no adapter
extern const std::span<const char* const> Adapter3Names; // by DeviceEntry::Adt3No (model 3)

}  // namespace fennick
