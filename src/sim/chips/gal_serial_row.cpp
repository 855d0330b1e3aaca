// Electrically erasable GAL-type parts of the 16V8 and 20V8 classes, as
// rows of the serial-row PLD model (serial_row_pld.cpp): the edit supply
// (9.5 V or more) on the VPP pin, the row address on six pins, the AND array
// (one row per input column, one bit per product term), the user signature,
// the architecture row (address 60, 82 bits; 90 on the high-drive parts),
// the coded electronic signature (58), the row of used terms (45) on the
// parts that keep one, the security cell (61) and the bulk erase (63), both
// taking data in high. The 3.3 V part that programs at 5 V needs the full
// VCC for a write.
//
// Powered without the edit supply, a part of the 16V8 or 20V8 class works as
// the logic its fuse map describes (simple, complex or registered); inputs
// have pull-ups. The high-drive parts leave their outputs off.
//
// The array persists as the fuse map in JEDEC numbering (fuse n is bit n % 8
// of byte n / 8), then the 64 bits of the used-terms row, then one byte for
// the security cell (0xFF open).
#include "sim/chips/gal_serial_row.h"


namespace fennick::sim {
namespace {

constexpr GalPackage kDip20{20, 20, 10, 2, {18, 3, 4, 5, 6, 7}, 8, 9, 11, 12, 19};
constexpr GalPackage kDip24{24, 24, 12, 2, {21, 3, 4, 5, 8, 9}, 10, 11, 13, 15, 22};
// The 24-pin die in a 28-pin leaded carrier (pins 1, 8, 15 and 22 unused).
constexpr GalPackage kPlcc28{28, 28, 14, 3, {25, 4, 5, 6, 10, 11}, 12, 13, 16, 18, 26};

constexpr GalRun kArch16Early[] = {{2128, 2159}, {2048, 2051}, {2193, 2193}, {2120, 2127},
                                   {2192, 2192}, {2052, 2055}, {2160, 2191}};
constexpr GalRun kArch16[] = {{2048, 2051}, {2193, 2193}, {2120, 2123}, {2128, 2191},
                              {2124, 2127}, {2192, 2192}, {2052, 2055}};
constexpr GalRun kArch20Early[] = {{2640, 2671}, {2560, 2563}, {2705, 2705}, {2632, 2639},
                                   {2704, 2704}, {2564, 2567}, {2672, 2703}};
constexpr GalRun kArch20[] = {{2560, 2563}, {2705, 2705}, {2632, 2635}, {2640, 2703},
                              {2636, 2639}, {2704, 2704}, {2564, 2567}};

// The high-drive parts (16VP8, 20VP8): power in the middle of the package
// sides, and eight more architecture fuses, one an output cell, shifted
// first from the highest down.
constexpr GalPackage kDip20Vp{20, 15, 5, 2, {18, 20, 3, 4, 6, 7}, 8, 9, 10, 11, 19};
constexpr GalPackage kDip24Vp{24, 18, 6, 2, {21, 23, 3, 4, 8, 9}, 10, 11, 12, 14, 22};
constexpr GalPackage kPlcc28Vp{28, 21, 7, 3, {25, 27, 4, 5, 10, 11}, 12, 13, 14, 17, 26};
constexpr GalRun kArch16Vp[] = {{2201, 2201}, {2200, 2200}, {2199, 2199}, {2198, 2198}, {2197, 2197},
                                {2196, 2196}, {2195, 2195}, {2194, 2194}, {2048, 2051}, {2193, 2193},
                                {2120, 2123}, {2128, 2191}, {2124, 2127}, {2192, 2192}, {2052, 2055}};
constexpr GalRun kArch20Vp[] = {{2713, 2713}, {2712, 2712}, {2711, 2711}, {2710, 2710}, {2709, 2709},
                                {2708, 2708}, {2707, 2707}, {2706, 2706}, {2560, 2563}, {2705, 2705},
                                {2632, 2635}, {2640, 2703}, {2636, 2639}, {2704, 2704}, {2564, 2567}};

constexpr GalLayout k16Early{32, 2056, 2194, kArch16Early};
constexpr GalLayout k16{32, 2056, 2194, kArch16};
constexpr GalLayout k20Early{40, 2568, 2706, kArch20Early};
constexpr GalLayout k20{40, 2568, 2706, kArch20};
constexpr GalLayout k16Vp{32, 2056, 2202, kArch16Vp, 90};
constexpr GalLayout k20Vp{40, 2568, 2714, kArch20Vp, 90};

// Values chosen for the simulator; the signature codes follow the layout the
// programming sheets give.
constexpr GalChipRow kRows[] = {
    // 5 V parts: a full signature, one coding programming values without one.
    {"GAL16V8D", &kDip20, &k16, 5, 26, 161, 1, 3, 3, 21, 14, 4000, 15000, 17000, 8000, 80000, 4000, false},
    {"GAL16V8", &kDip20, &k16Early, 2, 0, 143, 0, 0, 0, 0, 0, 4000, 16000, 17500, 12000, 100000, 4000, false},
    {"GAL20V8B", &kDip24, &k20, 5, 58, 161, 1, 3, 3, 21, 14, 4000, 15000, 17000, 8000, 80000, 4000, false},
    {"GAL20V8", &kDip24, &k20Early, 3, 32, 32, 0, 0, 0, 0, 0, 4000, 14000, 15500, 30000, 100000, 4000, false},
    {"GAL20V8B(PLCC28)", &kPlcc28, &k20, 5, 58, 161, 1, 3, 3, 21, 14, 4000, 15000, 17000, 8000, 80000, 4000, false},
    // 3.3 V parts (one raises VCC to 5 V to program) and their used-terms row.
    {"GAL16LV8D", &kDip20, &k16, 21, 27, 161, 2, 2, 3, 20, 10, 2700, 14500, 16500, 8000, 40000, 4500, true},
    {"GAL20LV8D", &kDip24, &k20, 37, 58, 161, 2, 2, 3, 20, 10, 2700, 14500, 16500, 8000, 40000, 2700, false},
    // High-drive parts whose full signature names the programming values.
    {"GAL16VP8B", &kDip20Vp, &k16Vp, 5, 0x1D, 161, 1, 3, 3, 21, 14, 4500, 15000, 17000, 8000, 80000, 4500, false,
     false},
    {"GAL20VP8B", &kDip24Vp, &k20Vp, 5, 0x3D, 161, 1, 3, 3, 21, 14, 4500, 15000, 17000, 8000, 80000, 4500, false,
     false},
    {"GAL20VP8B(PLCC28)", &kPlcc28Vp, &k20Vp, 5, 0x3D, 161, 1, 3, 3, 21, 14, 4500, 15000, 17000, 8000, 80000, 4500,
     false, false},
};

constexpr int kArchRow = 60, kTermRow = 45;
constexpr int kRowBits = 64, kSignatureBits = 90;
constexpr int kEditMinMv = 9500;

struct Registrars {
    Registrars() {
        for (const GalChipRow& r : kRows) RegisterChipModel(r.name, [&r] { return MakeGalChip(r); });
    }
};
const Registrars kRegistrars;

}  // namespace

const GalChipRow* FindGalChipRow(std::string_view name) {
    for (const GalChipRow& r : kRows)
        if (name == r.name) return &r;
    return nullptr;
}

std::unique_ptr<ChipModel> MakeGalChip(const GalChipRow& row) {
    const GalPackage& p = *row.package;
    const GalLayout& l = *row.layout;
    // The used-terms row follows the fuse map from its next whole byte.
    const int termFuse = (l.fuses + 7) / 8 * 8;
    SerialRowKind kind{};
    kind.name = row.name;
    kind.pins = {p.pinCount, p.vcc, p.gnd, p.vpp, p.row, p.clock, p.dataIn, p.strobe, p.dataOut, p.progVerify, 0};
    kind.map = {.columns = l.columns, .rowBits = kRowBits, .uesFuse = l.uesFuse, .uesSkip = 0, .archRow = kArchRow,
                .arch = l.arch, .termRow = row.termRow ? kTermRow : -1, .termFuse = termFuse,
                .fuses = termFuse + kRowBits, .securedBelow = l.columns * kRowBits};
    kind.addressing = SerialRowAddressing::Pins;
    kind.signature = {.bits = kSignatureBits, .algorithm = row.algorithmCode, .device = row.deviceCode,
                      .maker = row.maker, .verify = row.verifyCode, .erase = row.eraseCode,
                      .program = row.programCode, .programVoltage = row.programVoltageCode,
                      .readVoltage = row.readVoltageCode};
    kind.logic = !row.logic ? PldLogicKind::None
                 : l.columns == 32 ? PldLogicKind::Cells16V8
                                   : PldLogicKind::Cells20V8;
    kind.vccMinMv = row.vccMinMv;
    kind.editMinMv = kEditMinMv;
    kind.programMinMv = kind.eraseMinMv = row.programMinMv;
    kind.editMaxMv = row.vppMaxMv;
    kind.editPinName = "VPP";
    kind.programVccMinMv = row.programVccMinMv;
    kind.pulseMinUs = row.pulseMinUs;
    kind.eraseMinUs = row.eraseMinUs;
    kind.commitOnDataIn = true;
    return MakeSerialRowPld(kind);
}

}  // namespace fennick::sim
