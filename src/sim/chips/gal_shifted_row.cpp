// Electrically erasable GAL-type parts with a shifted row address (the
// 22V10, 18V10, 20RA10 and 26CV12 classes), as rows of the serial-row PLD
// model (serial_row_pld.cpp). With the edit supply on VPP and the part powered, one
// shift register carries a row's data and, behind it, a six-bit row
// address: a rising clock edge moves the register one place towards data
// out and takes data in at its far end. A strobe pulse with program/verify
// low loads the addressed row into the register; with program/verify high
// it writes the register into the row (cells only go from 1 to 0, and only
// with a long enough pulse and enough voltage). While the architecture-mode
// pin is high the clock and strobe reach the short register of the
// output-cell fuses instead. Row 58 is the electronic signature, row 61 the
// security cell; the bulk erase (architecture mode, program/verify and the
// part's erase pins high around a long strobe) clears every cell and the
// security cell. A secured part reads its array as all ones.
//
// The 22V10 kinds take no erase pins: in architecture mode a program strobe
// of the erase length is the bulk erase, a shorter one writes the
// architecture register. Whatever else is high then does not matter.
//
// On the eight-socket board a part's architecture-mode pin is its own line.
//
// The 20XV10 latches the row address at each strobe and senses the row
// latched before: a load brings in the row of the previous strobe's address
// (a write's address included). It comes up latched on the signature row.
//
// Powered without the edit supply, a part of the 22V10, 26V12 or 26CV12 map
// works as the logic its fuse map describes.
//
// The array persists as the fuse map in JEDEC numbering (fuse n is bit n % 8
// of byte n / 8, up to the end of the user-signature row), then one byte for
// the security cell (0xFF open).
#include "sim/chips/gal_shifted_row.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "sim/chips/serial_row_pld.h"

namespace fennick::sim {
namespace {

struct ShiftedChipRow {
    const char* name;
    int pinCount, vcc, gnd, vpp, progVerify, arch, clock, dataIn, strobe, dataOut;
    std::array<int, 4> erase;  // package pins that must be high for the bulk erase (0 ends)
    int rows, bits, uesRow, uesFuse, uesBits;
    int archFirst, archCount;
    bool archPairs;  // the register's bits are the fuses from archFirst with pairs swapped; else downward from it
    int algorithmCode, deviceCode, maker;
    int programMinMv, vppMaxMv;
    std::uint32_t pulseMinUs, eraseMinUs;
    // Parts of the 20RA10 map whose row address is on six pins instead
    // (address bits 0 .. 5; the first 0 means shifted).
    std::array<int, 6> rowPins{};
    // The parts with a full signature: its coded values, what VCC must
    // reach for a write, and the row of used product terms (address 45).
    int vccMinMv = 4000;
    std::array<int, 5> codes{};  // verify, erase, program, programming voltage, read voltage
    int programVccMinMv = 0;
    bool termRow = false;
    // A secured part reads its architecture fuses as ones too.
    bool securityHidesArch = false;
    // A load senses the row latched at the strobe before.
    bool readsBehind = false;
    // Architecture bit j is fuse archFirst + archOrder[j] (archCount entries).
    const int* archOrder = nullptr;
    // The address of the row of used terms (or used columns).
    int termRowAddress = 45;
    // Architecture registers whose bit j runs over `archWays` groups of
    // fuses from archFirst, the last group first (0: as archPairs says).
    int archWays = 0;
    // A part without erase pins: an architecture-mode program strobe held
    // this long is the bulk erase (0: the erase pins decide).
    std::uint32_t archEraseMinUs = 0;
};

// The shortest architecture strobe a 22V10 kind takes for its bulk erase.
// These parts erase in 100 ms and program with 80 ms at most (the longest
// pulse of the algorithm-code tables); the parts coding their own widths
// code 100 ms to erase and 10 ms to program.
constexpr std::uint32_t kErase22V10Us = 90000;

constexpr int kArch20XV10[] = {30, 20, 21, 22, 23, 24, 10, 11, 12, 13, 14, 0,  1, 2, 3, 4,
                               29, 28, 27, 26, 25, 19, 18, 17, 16, 15, 9,  8,  7, 6, 5};

// Values chosen for the simulator; the signature codes follow the layout the
// programming sheets give.
constexpr ShiftedChipRow kRows[] = {
    // The 22V10 kinds erase on a long architecture strobe (above).
    {"GAL22V10D", 24, 24, 12, 2, 3, 8, 10, 11, 13, 14, {}, 44, 132, 44, 5828, 132, 5808, 20, true, 0, 72, 161, 14000,
     17000, 8000, 80000, {}, 4000, {}, 0, false, false, false, nullptr, 45, 0, kErase22V10Us},
    {"GAL22V10D(PLCC28)",
     28,
     28,
     14,
     3,
     4,
     10,
     12,
     13,
     16,
     17,
     {},
     44,
     132,
     44,
     5828,
     132,
     5808,
     20,
     true,
     0,
     72,
     161,
     14000,
     17000,
     8000,
     80000,
     {},
     4000,
     {},
     0,
     false,
     false,
     false,
     nullptr,
     45,
     0,
     kErase22V10Us},
    {"GAL20RA10", 24,   24, 12,   2,  3,     8, 10, 11,  13,    14,    {4, 6, 7}, 40,   80,
     40,          3210, 80, 3209, 10, false, 0, 96, 161, 14000, 17000, 8000,      80000},
    {"GAL20RA10(PLCC28)", 28, 28, 14, 3, 4, 10, 12, 13, 16, 17, {5, 7, 9}, 40, 80, 40, 3210, 80, 3209, 10, false, 0, 96,
     161, 14000, 17000, 8000, 80000},
    // The stand-in for the record's variant that leaves the user signature
    // alone: the same part as the GAL20RA10.
    {"EEPLD-20RA10-V1", 24, 24, 12, 2, 3, 8, 10, 11, 13, 14, {4, 6, 7}, 40, 80, 40, 3210, 80, 3209, 10, false, 0, 96,
     161, 14000, 17000, 8000, 80000},
    {"GAL18V10", 20, 20,   10, 2,  19,  4,     6,     7,    8,     9,  {5, 18, 3, 16}, 36, 96, 44,    3476, 96,
     3456,       20, true, 0,  80, 161, 14000, 17000, 8000, 80000, {}, 4000,           {}, 0,  false, true},
    {"GAL26CV12", 28,   7,   21,   2,  3,    10, 12, 13,  14,    15,    {11, 4, 9, 6}, 52,   122,
     52,          6368, 122, 6344, 24, true, 0,  88, 161, 14000, 17000, 8000,          80000},
    // Row 40 is the architecture row (10 bits), row 41 the user signature.
    {"PALCE20RA10",
     24,
     24,
     12,
     2,
     22,
     0,
     10,
     11,
     13,
     15,
     {},
     40,
     80,
     41,
     3210,
     64,
     3200,
     10,
     false,
     0,
     0,
     0,
     14000,
     17000,
     30000,
     30000,
     {21, 3, 4, 5, 8, 9}},
    {"PALCE20RA10(PLCC28)", 28, 28, 14, 3, 26, 0, 12, 13, 16, 18, {}, 40, 80, 41, 3210, 64, 3200, 10, false, 0, 0, 0,
     14000, 17000, 30000, 30000, {25, 4, 5, 6, 10, 11}},
    // 40 rows of 40 bits, a 31-bit architecture register in its own order.
    {"GAL20XV10", 24, 24, 12, 2, 3, 8, 10, 11, 13, 14, {4, 6, 7, 9}, 40, 40, 44, 1631, 40, 1600, 31, false, 0, 101,
     161, 14000, 17000, 8000, 80000, {}, 4000, {}, 0, false, false, true, kArch20XV10},
    {"GAL20XV10(PLCC28)", 28, 28, 14, 3, 4, 10, 12, 13, 16, 17, {5, 7, 9, 11}, 40, 40, 44, 1631, 40, 1600, 31, false,
     0, 101, 161, 14000, 17000, 8000, 80000, {}, 4000, {}, 0, false, false, true, kArch20XV10},
    // The 26V12 kinds whose signature codes their programming: 150-bit rows
    // with a 48-bit architecture register of four fuses an output cell, and
    // the 3.3 V part with 122-bit rows that programs at 5 V; both keep a row
    // of used columns at address 53.
    {"GAL26V12", 28, 7, 21, 2, 3, 10, 12, 13, 14, 15, {11, 4, 9, 6}, 52, 150, 52, 7848, 150, 7800, 48, false, 5, 0x5D,
     161, 14000, 17000, 8000, 80000, {}, 4000, {2, 3, 4, 20, 10}, 0, true, false, false, nullptr, 53, 4},
    {"GAL26CLV12", 28, 7, 21, 2, 3, 10, 12, 13, 14, 15, {11, 4, 9, 6}, 52, 122, 52, 6368, 122, 6344, 24, true, 0x15,
     0x59, 161, 14000, 17000, 8000, 80000, {}, 2700, {2, 3, 4, 20, 10}, 4500, true, false, false, nullptr, 53},
    // 3.3 V part that programs at 5 V; it keeps the row of used terms.
    {"GAL22LV10D", 28, 28, 14, 3, 4, 10, 12, 13, 16, 17, {}, 44, 132, 44, 5828, 132, 5808, 20, true, 21, 73, 161,
     14000, 17000, 8000, 80000, {}, 2700, {2, 3, 3, 20, 10}, 4500, true, true, false, nullptr, 45, 0, kErase22V10Us},
    // The 24-pin 3.3 V part that programs at its own VCC, without the row of
    // used terms.
    {"GAL22LV10C", 24, 24, 12, 2, 3, 8, 10, 11, 13, 14, {}, 44, 132, 44, 5828, 132, 5808, 20, true, 37, 72, 161,
     14000, 17000, 8000, 80000, {}, 2700, {2, 3, 3, 20, 10}, 0, false, true, false, nullptr, 45, 0, kErase22V10Us},
};

constexpr int kSignatureRow = 58;
constexpr int kEditMinMv = 9500;

// The parallel-address kinds: each group of eight bits of a row runs down
// eight product terms; row 40 holds the ten architecture cells, row 41 the
// user signature.
int ParallelRowBits(int row, bool) { return row == 40 ? 10 : 80; }
int ParallelFuse(int row, bool, int j) {
    if (row < 40) return (j / 8 + 1) * 8 * 40 - (j % 8 + 1) * 40 + row;
    if (row == 40) return j < 10 ? 3200 + j : -1;
    if (row == 41) return j < 64 ? 3210 + j : -1;
    return -1;
}

int ArchFuse(const ShiftedChipRow& r, int j) {
    if (r.archOrder) return r.archFirst + r.archOrder[j];
    if (r.archWays) return r.archFirst + (r.archWays - 1 - j % r.archWays) * (r.archCount / r.archWays) + j / r.archWays;
    return r.archPairs ? r.archFirst + (j ^ 1) : r.archFirst - j;
}

std::unique_ptr<ChipModel> MakeShifted(const ShiftedChipRow& r) {
    const bool parallel = r.rowPins[0] != 0;
    const int mapBytes = (r.uesFuse + r.uesBits + 7) / 8;
    const int termBytes = r.termRow ? (r.bits + 7) / 8 : 0;
    SerialRowKind kind{};
    kind.name = r.name;
    kind.pins = {r.pinCount, r.vcc, r.gnd, r.vpp, r.rowPins, r.clock, r.dataIn, r.strobe, r.dataOut, r.progVerify,
                 r.arch};
    kind.map.columns = r.rows;
    kind.map.rowBits = r.bits;
    kind.map.uesFuse = r.uesFuse;
    kind.map.archRow = -1;
    kind.map.termRow = r.termRow ? r.termRowAddress : -1;
    kind.map.termFuse = (mapBytes + 1) * 8;
    kind.map.fuses = (mapBytes + 1 + termBytes) * 8;
    kind.map.securedBelow = r.rows * r.bits;
    if (parallel) kind.map.rowBitsOf = ParallelRowBits, kind.map.fuseOf = ParallelFuse;
    kind.addressing = parallel ? SerialRowAddressing::Pins : SerialRowAddressing::ShiftedLsbFirst;
    kind.signature = {.bits = r.bits, .algorithm = r.algorithmCode, .device = r.deviceCode, .maker = r.maker,
                      .verify = r.codes[0], .erase = r.codes[1], .program = r.codes[2],
                      .programVoltage = r.codes[3], .readVoltage = r.codes[4]};
    kind.logic = parallel                        ? PldLogicKind::None
                 : r.rows == 44 && r.bits == 132 ? PldLogicKind::Cells22V10
                 : r.rows == 52 && r.bits == 150 ? PldLogicKind::Cells26V12
                 : r.rows == 52 && r.bits == 122 ? PldLogicKind::Cells26CV12
                                                 : PldLogicKind::None;
    kind.vccMinMv = r.vccMinMv;
    kind.editMinMv = kEditMinMv;
    kind.programMinMv = kind.eraseMinMv = r.programMinMv;
    kind.editMaxMv = r.vppMaxMv;
    kind.editPinName = "VPP";
    kind.programVccMinMv = r.programVccMinMv;
    kind.pulseMinUs = r.pulseMinUs;
    kind.eraseMinUs = r.eraseMinUs;
    kind.signatureRow = parallel ? -1 : kSignatureRow;
    kind.erasePins = r.erase;
    kind.archOwnRegister = true;
    for (int j = 0; j < r.archCount; ++j) kind.archFuses.push_back(ArchFuse(r, j));
    kind.securityHidesArch = r.securityHidesArch;
    kind.fullRows = true;
    kind.uesRow = r.uesRow;
    kind.uesBits = r.uesBits;
    kind.securityByte = mapBytes;
    kind.readsBehind = r.readsBehind;
    kind.archEraseMinUs = r.archEraseMinUs;
    kind.erasePinsNeedSelect = true;
    kind.eraseTakesDataIn = true;
    kind.gangOwnPin = r.arch;
    return MakeSerialRowPld(kind);
}

struct Registrars {
    Registrars() {
        for (const ShiftedChipRow& r : kRows)
            RegisterChipModel(r.name, [&r] { return MakeShifted(r); });
    }
};
const Registrars kRegistrars;

}  // namespace

std::unique_ptr<ChipModel> MakeGalShiftedChip(std::string_view name, const std::array<int, 5>* codes) {
    for (const ShiftedChipRow& r : kRows) {
        if (name != r.name) continue;
        ShiftedChipRow row = r;
        if (codes) row.codes = *codes;
        return MakeShifted(row);
    }
    return nullptr;
}

std::unique_ptr<ChipModel> MakeGalShiftedChipWithId(std::string_view name, int algorithmCode, int deviceCode,
                                                    int maker) {
    for (const ShiftedChipRow& r : kRows) {
        if (name != r.name) continue;
        ShiftedChipRow row = r;
        row.algorithmCode = algorithmCode, row.deviceCode = deviceCode, row.maker = maker;
        return MakeShifted(row);
    }
    return nullptr;
}

std::unique_ptr<ChipModel> MakeGalShiftedChipAs(std::string_view name, std::string_view signatureOf) {
    const ShiftedChipRow* part = nullptr;
    const ShiftedChipRow* other = nullptr;
    for (const ShiftedChipRow& r : kRows) {
        if (name == r.name) part = &r;
        if (signatureOf == r.name) other = &r;
    }
    if (!part || !other) return nullptr;
    ShiftedChipRow row = *part;
    row.algorithmCode = other->algorithmCode, row.deviceCode = other->deviceCode, row.maker = other->maker;
    row.codes = other->codes;
    row.vccMinMv = other->vccMinMv, row.programVccMinMv = other->programVccMinMv;
    row.termRow = other->termRow;
    return MakeShifted(row);
}

}  // namespace fennick::sim
