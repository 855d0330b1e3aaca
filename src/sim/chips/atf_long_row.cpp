// ATF-type simple PLDs with long rows (the ATF750C and ATF2500C kinds), as
// rows of the serial-row PLD model (serial_row_pld.cpp). The row address is
// the last bits clocked in behind the row's data (least significant first),
// with one more bit standing on data in on the parts that take it so; the
// architecture select reaches the architecture rows, addressed like the
// others. The pulse enable is the model's program/verify. The mode pins at
// their erase value, or the erase pins all high, turn a write pulse into the
// bulk erase. A secured part reads its AND array as all ones and takes no
// writes; its status row reads 0 in its last bit. The one-bit row's cell is
// programmed by a pulse; where the part has a fuse select, that pin picks
// the second cell and, after a load of the row, puts it on data out.
//
// The image keeps the cells in JEDEC numbering (fuse n is bit n % 8 of byte
// n / 8), then one byte for the security cell (0xFF open).
#include "sim/chips/atf_long_row.h"

#include "sim/chips/serial_row_pld.h"

namespace fennick::sim {
namespace {

// What a package changes of a kind of part: its pins.
struct LongRowPackage {
    int vcc, gnd, edit, pulseEnable, clock, dataIn, strobe, dataOut, archSelect, fuseSelect;
    std::array<int, 4> modePins, erasePins;
};

// A kind of part: its pins in the DIP and on the carrier, and what the die
// keeps whatever its package.
struct LongRowKind {
    int dipPins;
    LongRowPackage dip, carrier;
    int eraseMode, clockedAddressBits;
    bool topBitOnDataIn;
    int (*rowBits)(int row, bool arch);
    int (*fuseOf)(int row, bool arch, int bit);
    int fuses, securedBelow, signatureRow, signatureBits, securityRow, statusRow;
    int oneBitRow, oneBitFuse, selectedFuse;
    int vccMinMv, editMinMv, programMinMv, editMaxMv;
};

// A part of a kind by its name, package pins, signature text and pulses.
constexpr AtfLongRowChip LongRowPart(const LongRowKind& k, const char* name, int pins, const char* signature,
                                     std::uint32_t pulseMinUs, std::uint32_t eraseMinUs) {
    const LongRowPackage& p = pins == k.dipPins ? k.dip : k.carrier;
    return {name,
            pins,
            p.vcc,
            p.gnd,
            p.edit,
            p.pulseEnable,
            p.clock,
            p.dataIn,
            p.strobe,
            p.dataOut,
            p.archSelect,
            p.fuseSelect,
            p.modePins,
            p.erasePins,
            k.eraseMode,
            k.clockedAddressBits,
            k.topBitOnDataIn,
            k.rowBits,
            k.fuseOf,
            k.fuses,
            k.securedBelow,
            k.signatureRow,
            k.signatureBits,
            signature,
            k.securityRow,
            k.statusRow,
            k.oneBitRow,
            k.oneBitFuse,
            k.selectedFuse,
            k.vccMinMv,
            k.editMinMv,
            k.programMinMv,
            k.editMaxMv,
            pulseMinUs,
            eraseMinUs};
}

// ---- The ATF750C kind: 84 rows of 171 bits, the upper half of each in runs
// of falling columns; the user signature in row 84; seven architecture rows;
// fuses 14499 and 14500 in the one-bit row 125. ----
int Atf750Column(int m) {
    struct Run {
        int lo, hi;
    };
    constexpr Run kRuns[] = {{85, 105}, {106, 124}, {125, 141}, {142, 156}, {157, 169}};
    for (const Run& r : kRuns)
        if (m >= r.lo && m <= r.hi) return r.lo + r.hi - m;
    return m;
}
int Atf750RowBits(int row, bool arch) {
    if (arch) return row >= 96 && row <= 102 ? 10 : 0;
    if (row <= 84 || row == 111 || row == 127) return 171;
    return row == 125 ? 1 : 0;
}
int Atf750Fuse(int row, bool arch, int bit) {
    if (arch) {
        const int i = row - 96;
        return i < 3 ? 14364 + i + 3 * bit : 14392 + i + 4 * bit;
    }
    if (row < 84) return 84 * Atf750Column(bit) + row;
    if (row == 84) return bit < 107 ? -1 : 14435 + bit - 107;
    return row == 125 ? 14499 : -1;
}

// 24-pin parts (pin n on socket pin n + 12) and the same die in a 28-pin carrier.
// clang-format off
constexpr LongRowKind kAtf750{
    24,
    {24, 12, 2, 3, 10, 11, 13, 14, 8, 5, {4, 6, 7, 9}, {0, 0, 0, 0}},   // DIP24
    {28, 14, 3, 4, 12, 13, 16, 17, 10, 6, {5, 7, 9, 11}, {0, 0, 0, 0}}, // PLCC28 carrier
    15, 6, true,                              // erase mode, clocked address bits, top bit on data in
    Atf750RowBits, Atf750Fuse,
    14501, 14364, 127, 171, 124, 111,         // fuses, secured below, signature row and bits, security, status
    125, 14499, 14500,                        // one-bit row, its fuse, the selected one
    // VCC: the write level of the parallel models' channel 4 (4.1 V) where no relay adds to it.
    4000, 10000, 11500, 14000};
// clang-format on

constexpr AtfLongRowChip Atf750(const char* name, int pins, const char* signature, std::uint32_t pulseMinUs,
                                std::uint32_t eraseMinUs) {
    return LongRowPart(kAtf750, name, pins, signature, pulseMinUs, eraseMinUs);
}

// ---- The ATF2500C kind: 172 rows of 416 bits in four quarters of a fixed
// column order, the user signature in row 172, eight architecture rows of 24
// bits, fuse 71745 in the one-bit row 253. ----
int Atf2500Column(int i) {
    const int k = i % 104;
    int c = 0;
    if (k == 0)
        c = 34;
    else if (k == 1)
        c = 103;
    else if (k <= 18)
        c = k - 2;
    else if (k <= 35)
        c = 52 - k;
    else if (k <= 52)
        c = k - 1;
    else if (k <= 69)
        c = 121 - k;
    else if (k <= 86)
        c = k - 1;
    else
        c = 189 - k;
    return 104 * (i / 104) + c;
}
int Atf2500RowBits(int row, bool arch) {
    if (arch) return row >= 184 && row <= 191 ? 24 : 0;
    if (row <= 172 || row == 255) return 416;
    return row == 253 ? 1 : 0;
}
int Atf2500Fuse(int row, bool arch, int bit) {
    if (arch) return row <= 187 ? row + 4 * bit + 71368 : row + 4 * bit + 71461;
    if (row < 172) return row + 172 * Atf2500Column(bit);
    if (row == 172) return bit < 352 ? -1 : 71394 + bit;
    return row == 253 ? 71745 : -1;
}

// DIP40 (pin n on socket pin n + 4) and PLCC44 on its adapter (n + 2).
// clang-format off
constexpr LongRowKind kAtf2500{
    40,
    {11, 10, 17, 3, 21, 20, 40, 24, 37, 0, {0, 0, 0, 0}, {1, 18, 22, 23}}, // DIP40
    {12, 11, 19, 3, 23, 22, 44, 27, 41, 0, {0, 0, 0, 0}, {1, 20, 24, 25}}, // PLCC44 adapter
    -1, 8, false,                             // erase mode, clocked address bits, top bit on data in
    Atf2500RowBits, Atf2500Fuse,
    71810, 71552, 255, 416, 252, -1,          // fuses, secured below, signature row and bits, security, status
    253, 71745, 71745,                        // one-bit row, its fuse, the selected one
    4500, 10000, 12000, 14000};
// clang-format on

constexpr AtfLongRowChip Atf2500(const char* name, int pins, const char* signature, std::uint32_t pulseMinUs,
                                 std::uint32_t eraseMinUs) {
    return LongRowPart(kAtf2500, name, pins, signature, pulseMinUs, eraseMinUs);
}

// Values chosen for the simulator, not taken from the parts' sheets.
constexpr AtfLongRowChip kRows[] = {
    Atf750("ATF750C", 24, "001FV750C000", 8000, 40000),
    Atf750("ATF750C(PLCC28)", 28, "001FV750C000", 8000, 40000),
    Atf750("ATF750CL", 24, "001FV750CL00", 8000, 40000),
    Atf750("ATF750LVC", 24, "001FV750LVC0", 8000, 40000),
    Atf750("ATF750LVCL", 24, "001FV750LVZ0", 8000, 40000),
    Atf2500("ATF2500C", 40, "001F2500C000", 8000, 40000),
    Atf2500("ATF2500C(PLCC44)", 44, "001F2500C000", 8000, 40000),
    Atf2500("ATF2500CL", 40, "001F2500CL00", 4000, 12000),
    Atf2500("ATF2500C(27k)", 40, "001F2500C200", 4000, 4000),
    // The records' other variants, stand-ins served as an ATF750C or ATF2500C.
    Atf750("EEPLD-750-V0", 24, "001FV750C000", 8000, 40000),
    Atf750("EEPLD-750-V1", 24, "001FV750C000", 8000, 40000),
    Atf750("EEPLD-750-V2", 24, "001FV750C000", 8000, 40000),
    Atf750("EEPLD-750-V4", 24, "001FV750C000", 8000, 40000),
    Atf750("EEPLD-750-V5", 24, "001FV750C000", 8000, 40000),
    Atf750("EEPLD-750-V6", 24, "001FV750C000", 8000, 40000),
    Atf2500("EEPLD-2500-V1", 40, "001F2500C000", 8000, 40000),
    Atf2500("EEPLD-2500-V2", 40, "001F2500C000", 8000, 40000),
};

struct Registrars {
    Registrars() {
        for (const AtfLongRowChip& r : kRows) RegisterChipModel(r.name, [&r] { return MakeAtfLongRowChip(r); });
    }
};
const Registrars kRegistrars;

}  // namespace

const AtfLongRowChip* FindAtfLongRowChip(std::string_view name) {
    for (const AtfLongRowChip& r : kRows)
        if (name == r.name) return &r;
    return nullptr;
}

std::unique_ptr<ChipModel> MakeAtfLongRowChip(const AtfLongRowChip& row) {
    SerialRowKind kind{};
    kind.name = row.name;
    kind.pins = {row.pinCount, row.vcc,     row.gnd,        row.edit,    {}, row.clock,
                 row.dataIn,   row.strobe,  row.dataOut,    row.pulseEnable, row.archSelect};
    kind.map.configRow = row.oneBitRow;
    kind.map.configFuse = row.oneBitFuse;
    kind.map.configByPulse = true;
    kind.map.fuses = row.fuses;
    kind.map.securedBelow = row.securedBelow;
    kind.map.rowBitsOf = row.rowBits;
    kind.map.fuseOf = row.fuseOf;
    kind.map.fuseSelect = row.fuseSelect;
    kind.map.selectedFuse = row.selectedFuse;
    kind.map.statusRow = row.statusRow;
    kind.addressing = SerialRowAddressing::ShiftedLsbFirst;
    kind.signature = {.text = row.signature, .forward = false, .bits = row.signatureBits};
    kind.logic = PldLogicKind::None;
    kind.vccMinMv = row.vccMinMv;
    kind.editMinMv = row.editMinMv;
    kind.programMinMv = kind.eraseMinMv = row.programMinMv;
    kind.editMaxMv = row.editMaxMv;
    kind.editPinName = "edit pin";
    kind.pulseMinUs = row.pulseMinUs;
    kind.eraseMinUs = row.eraseMinUs;
    kind.addressBits = row.clockedAddressBits;
    kind.topBitOnDataIn = row.topBitOnDataIn;
    kind.archRowsAddressed = true;
    kind.signatureRow = row.signatureRow;
    kind.securityRow = row.securityRow;
    kind.modePins = row.modePins;
    kind.eraseMode = row.eraseMode;
    kind.erasePins = row.erasePins;
    kind.loadClears = true;
    kind.wrongIdFlipsBit = true;
    kind.gangPins = false;
    return MakeSerialRowPld(kind);
}

}  // namespace fennick::sim
