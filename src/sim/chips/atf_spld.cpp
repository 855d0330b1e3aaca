// Electrically erasable ATF-type simple PLDs of the 16V8, 20V8 and 22V10
// classes, as rows of the serial-row PLD model (serial_row_pld.cpp). The
// 16V8 and 20V8 classes take their row address on six pins and keep the
// architecture row at address 60; the 22V10 class shifts its row address in
// behind the row's data and reaches its architecture row with the
// architecture select high (the mode pins at 58 make that strobe the bulk
// erase). Row 58 holds the signature text. Powered without the edit supply,
// a part works as the logic its fuse map describes.
#include "sim/chips/atf_spld.h"

namespace fennick::sim {
namespace {

// The 16V8 and 20V8 classes: array rows one input column each (a bit a
// product term), the user signature and the 82-bit architecture row at 60;
// the C parts keep a one-bit row 59 past the JEDEC map.
constexpr SerialRowRun kArch16[] = {{2048, 2051}, {2193, 2193}, {2120, 2123}, {2128, 2191},
                                    {2124, 2127}, {2192, 2192}, {2052, 2055}};
constexpr SerialRowRun kArch20[] = {{2560, 2563}, {2705, 2705}, {2632, 2635}, {2640, 2703},
                                    {2636, 2639}, {2704, 2704}, {2564, 2567}};
constexpr SerialRowMap k16B{.columns = 32, .rowBits = 64, .uesFuse = 2056, .uesSkip = 0, .archRow = 60,
                            .arch = kArch16, .fuses = 2194, .securedBelow = 2048};
constexpr SerialRowMap k16C{.columns = 32, .rowBits = 64, .uesFuse = 2056, .uesSkip = 0, .archRow = 60,
                            .arch = kArch16, .configRow = 59, .configFuse = 2194, .fuses = 2195,
                            .securedBelow = 2048};
constexpr SerialRowMap k20B{.columns = 40, .rowBits = 64, .uesFuse = 2568, .uesSkip = 0, .archRow = 60,
                            .arch = kArch20, .fuses = 2706, .securedBelow = 2560};

// The 22V10 class: 44 array rows of 132 bits, row 44 with the user
// signature in its last 64 bits, the 20 architecture fuses in pairs
// swapped, and the C parts' fuse 5892 in a one-bit row 59 that a pulse
// programs.
constexpr SerialRowRun kArch22[] = {{5809, 5809}, {5808, 5808}, {5811, 5811}, {5810, 5810}, {5813, 5813},
                                    {5812, 5812}, {5815, 5815}, {5814, 5814}, {5817, 5817}, {5816, 5816},
                                    {5819, 5819}, {5818, 5818}, {5821, 5821}, {5820, 5820}, {5823, 5823},
                                    {5822, 5822}, {5825, 5825}, {5824, 5824}, {5827, 5827}, {5826, 5826}};
constexpr SerialRowMap k22B{.columns = 44, .rowBits = 132, .uesFuse = 5828, .uesSkip = 68, .archRow = -1,
                            .arch = kArch22, .fuses = 5892, .securedBelow = 5808};
constexpr SerialRowMap k22C{.columns = 44, .rowBits = 132, .uesFuse = 5828, .uesSkip = 68, .archRow = -1,
                            .arch = kArch22, .configRow = 59, .configFuse = 5892, .configByPulse = true,
                            .fuses = 5893, .securedBelow = 5808};

constexpr AtfPackage kDip20{20, 20, 10, 2, {18, 3, 4, 5, 6, 7}, 8, 9, 11, 12, 19, 0};
constexpr AtfPackage kDip24{24, 24, 12, 2, {21, 3, 4, 5, 8, 9}, 10, 11, 13, 15, 22, 0};
// The 24-pin die in a 28-pin leaded carrier (pins 1, 8, 15 and 22 unused).
constexpr AtfPackage kPlcc28{28, 28, 14, 3, {25, 4, 5, 6, 10, 11}, 12, 13, 16, 18, 26, 0};
// The 22V10 class: mode pins in place of a row address.
constexpr AtfPackage k22Dip24{24, 24, 12, 2, {1, 4, 5, 6, 7, 9}, 10, 11, 13, 14, 3, 8};
constexpr AtfPackage k22Plcc28{28, 28, 14, 3, {2, 5, 6, 7, 9, 11}, 12, 13, 16, 17, 4, 10};

// Values chosen for the simulator, not taken from the parts' sheets.
constexpr AtfChipRow kRows[] = {
    {"ATF16V8B", &kDip20, &k16B, AtfAddressing::Pins, "1F16V8B0", false, 64, 4500, 10000, 10500, 12000, 14000,
     8000, 40000},
    {"ATF16V8BQL", &kDip20, &k16B, AtfAddressing::Pins, "1F16V8B1", false, 64, 4500, 10000, 10500, 12000, 14000,
     8000, 40000},
    {"ATF16V8C", &kDip20, &k16C, AtfAddressing::Pins, "1F16V8C0", false, 64, 4500, 10000, 10500, 10500, 14000,
     15000, 150000},
    {"ATF16V8CZ", &kDip20, &k16C, AtfAddressing::Pins, "1F16V8Z0", false, 64, 4500, 10000, 10500, 10500, 14000,
     40000, 150000},
    {"ATF20V8B", &kDip24, &k20B, AtfAddressing::Pins, "1F20V8B0", false, 64, 4500, 10000, 10500, 12000, 14000, 8000,
     40000},
    {"ATF20V8B(PLCC28)", &kPlcc28, &k20B, AtfAddressing::Pins, "1F20V8B0", false, 64, 4500, 10000, 10500, 12000,
     14000, 8000, 40000},
    {"ATF22V10B", &k22Dip24, &k22B, AtfAddressing::ShiftedLsbFirst, "1F22V10B0", false, 132, 4500, 10000, 11500,
     11500, 14000, 8000, 40000},
    {"ATF22V10B(PLCC28)", &k22Plcc28, &k22B, AtfAddressing::ShiftedLsbFirst, "1F22V10B0", false, 132, 4500, 10000,
     11500, 11500, 14000, 8000, 40000},
    {"ATF22V10C", &k22Dip24, &k22C, AtfAddressing::ShiftedMsbFirstDataInLsb, "1F22V10C1", false, 132, 4500, 10000,
     11500, 11500, 14000, 4000, 40000},
    {"ATF22V10CQZ", &k22Dip24, &k22C, AtfAddressing::ShiftedMsbFirstDataInLsb, "1F22V10Z3", false, 132, 4500, 10000,
     11500, 11500, 14000, 15000, 150000},
    // The record's clearing variants, stand-ins served as an ATF22V10C.
    {"EEPLD-22V10-V0", &k22Dip24, &k22C, AtfAddressing::ShiftedMsbFirstDataInLsb, "1F22V10C1", false, 132, 4500,
     10000, 11500, 11500, 14000, 4000, 40000},
    {"EEPLD-22V10-V1", &k22Dip24, &k22C, AtfAddressing::ShiftedMsbFirstDataInLsb, "1F22V10C1", false, 132, 4500,
     10000, 11500, 11500, 14000, 4000, 40000},
};

struct Registrars {
    Registrars() {
        for (const AtfChipRow& r : kRows) RegisterChipModel(r.name, [&r] { return MakeAtfChip(r); });
    }
};
const Registrars kRegistrars;

}  // namespace

const AtfChipRow* FindAtfChipRow(std::string_view name) {
    for (const AtfChipRow& r : kRows)
        if (name == r.name) return &r;
    return nullptr;
}

std::unique_ptr<ChipModel> MakeAtfChip(const AtfChipRow& row) {
    SerialRowKind kind{};
    kind.name = row.name;
    kind.pins = *row.package;
    kind.map = *row.layout;
    kind.addressing = row.addressing;
    kind.signature = {.text = row.signature, .forward = row.signatureForward, .bits = row.signatureBits};
    kind.logic = PldLogicKindOfMap(row.layout->fuses);
    kind.vccMinMv = row.vccMinMv;
    kind.editMinMv = row.editMinMv;
    kind.programMinMv = row.programMinMv;
    kind.eraseMinMv = row.eraseMinMv;
    kind.editMaxMv = row.editMaxMv;
    kind.editPinName = "edit pin";
    kind.pulseMinUs = row.pulseMinUs;
    kind.eraseMinUs = row.eraseMinUs;
    return MakeSerialRowPld(kind);
}

}  // namespace fennick::sim
