// Electrically erasable GAL6001/6002-type parts, as their programming sheets
// describe them, as a kind of the serial-row PLD model (serial_row_pld.cpp)
// that addresses itself by its register's contents. With the edit supply on
// VPP and the part powered, one register of 119 positions takes data in at
// its far end on each rising clock edge and shows position 0 on data out.
// A strobe pulse with program/verify low loads the selected register into
// it, with program/verify high writes it (cells go from 1 to 0 only, with a
// long enough pulse at the programming voltage). Position 95 = 1 selects a
// register by the address in positions 96 .. 102 (least significant first):
// array rows 0 .. 77, the signature 96, the user cells 97, the security cell
// 98. Position 95 = 0 with a single 0 among positions 31 .. 94 selects the
// array column of that place. While the architecture-mode pin is high, the
// clock and strobe reach the architecture register instead (68 positions,
// 104 on the 6002).
//
// The array is 64 columns of 114 cells: row a holds cell a of each column
// (position 31 + c), the column register cells 78 .. 113 (positions 0 .. 19
// and 103 .. 118); rows also hold eleven cells of their own (positions 20 ..
// 30). The signature register is rewritten as a whole; the bulk erase
// (architecture-mode pin, the five control pins and program/verify high
// around a long strobe) clears the array, the user and architecture cells
// and the security cell, and keeps the signature. A secured part reads its
// rows, columns, user and architecture cells as ones.
//
// The array persists as the fuse map in JEDEC numbering (fuse n is bit n % 8
// of byte n / 8), then one byte for the security cell (0xFF open), then the
// ten bytes of the signature.
#include "sim/chips/gal_6001.h"

#include <array>
#include <span>

#include "sim/chips/serial_row_pld.h"

namespace fennick::sim {
namespace {

constexpr int kPositions = 119;
constexpr int kRowCount = 78, kColumnCount = 64, kColumnCells = 114;
constexpr int kColumnRow = 128;  // the model's row number of column 0
constexpr int kSignatureAddress = 96, kUserAddress = 97, kSecurityAddress = 98;
constexpr int kSignatureFirst = 20, kSignatureBits = 75;
constexpr int kUserFirst6001 = 8222, kUserFirst6002 = 8258;  // the user cells' first fuse
constexpr int kEditMinMv = 9500, kVccMinMv = 4000;

// A run of architecture positions: fuse = base + step x (position - first).
struct ArchRun {
    int first, last, base, step;
};
// Both lengths share positions 2 .. 41; 22 .. 41 run in pairs down by 4.
constexpr ArchRun kArchShort[] = {{0, 0, 8221, 0},    {1, 1, 8220, 0},   {2, 11, 8179, 4},
                                  {12, 21, 8214, -4}, {42, 49, 8156, 3}, {50, 57, 8154, 3},
                                  {58, 65, 8176, -3}, {66, 66, 8218, 0}, {67, 67, 8219, 0}};
constexpr ArchRun kArchLong[] = {{0, 0, 8257, 0},     {1, 1, 8256, 0},     {2, 11, 8179, 4},   {12, 21, 8214, -4},
                                 {42, 59, 8255, -1},  {60, 77, 8220, 1},   {78, 85, 8156, 3},  {86, 93, 8154, 3},
                                 {94, 101, 8176, -3}, {102, 102, 8218, 0}, {103, 103, 8219, 0}};

struct Gal6001Row {
    const char* name;
    int pinCount, vcc, gnd, vpp, progVerify, arch, clock, dataIn, strobe, dataOut;
    std::array<int, 5> control;
    bool sixOhTwo;
    int fuses;
    int algorithmCode, deviceCode, maker;
    int programMinMv, vppMaxMv;
    std::uint32_t pulseMinUs, eraseMinUs;
};

// Values chosen for the simulator.
constexpr Gal6001Row kRows[] = {
    {"GAL6001",       24,    24,   12, 2,  23,  7,     10,    11,   13,   14,
     {4, 5, 6, 8, 9}, false, 8294, 1,  64, 161, 15000, 17000, 8000, 80000},
    {"GAL6001(PLCC28)", 28,    28,   14, 3,  27,  9,     12,    13,   16,   17,
     {5, 6, 7, 10, 11}, false, 8294, 1,  64, 161, 15000, 17000, 8000, 80000},
    {"GAL6002",       24,   24,   12, 2,  23,  7,     10,    11,   13,   14,
     {4, 5, 6, 8, 9}, true, 8330, 2,  65, 161, 15000, 17000, 8000, 80000},
    {"GAL6002(PLCC28)", 28,   28,   14, 3,  27,  9,     12,    13,   16,   17,
     {5, 6, 7, 10, 11}, true, 8330, 2,  65, 161, 15000, 17000, 8000, 80000},
    // The record's variant that does not count its erases, a stand-in served as a GAL6001.
    {"EEPLD-6001-V1",  24,    24,   12, 2,  23,  7,     10,    11,   13,   14,
     {4, 5, 6, 8, 9}, false, 8294, 1,  64, 161, 15000, 17000, 8000, 80000},
};

// The fuse of an architecture position, -1 for none.
int ArchFuse(bool sixOhTwo, int i) {
    if (i >= 22 && i <= 41) return 8216 - 4 * ((i - 22) / 2) + ((i - 22) & 1);
    for (const ArchRun& r : sixOhTwo ? std::span<const ArchRun>(kArchLong) : std::span<const ArchRun>(kArchShort))
        if (i >= r.first && i <= r.last) return r.base + r.step * (i - r.first);
    return -1;
}

int Positions(int, bool) { return kPositions; }
// The fuse behind position i of what the register selects: array rows
// 0 .. 77 and the user cells at their addresses, columns from kColumnRow;
// -1 for none.
template <int UserFirst>
int CellFuse(int row, bool, int i) {
    if (row >= kColumnRow) {
        const int column = row - kColumnRow;
        if (i <= 19) return kColumnCells * column + 78 + i;
        if (i >= 103) return kColumnCells * column + i - 5;
        return -1;
    }
    if (row < kRowCount) {
        if (i >= 31 && i <= 94) return kColumnCells * (i - 31) + row;
        if (i >= 20 && i <= 29) return kColumnCells * kColumnCount + kRowCount * (i - 20) + row;
        if (i == 30) return kColumnCells * kColumnCount + kRowCount * 10 + row;
        return -1;
    }
    if (row == kUserAddress && i >= 20 && i <= 91) return UserFirst + i - 20;
    return -1;
}

std::unique_ptr<ChipModel> MakeGal6001(const Gal6001Row& row, const Gal6001Codes& codes) {
    auto pick = [](int given, int own) { return given >= 0 ? given : own; };
    SerialRowKind kind{};
    kind.name = row.name;
    kind.pins = {.pinCount = row.pinCount,
                 .vcc = row.vcc,
                 .gnd = row.gnd,
                 .edit = row.vpp,
                 .row = {},
                 .clock = row.clock,
                 .dataIn = row.dataIn,
                 .strobe = row.strobe,
                 .dataOut = row.dataOut,
                 .progVerify = row.progVerify,
                 .archSelect = row.arch};
    kind.map.archRow = -1;
    kind.map.fuses = row.fuses;
    kind.map.securedBelow = row.fuses;
    kind.map.rowBitsOf = Positions;
    kind.map.fuseOf = row.sixOhTwo ? CellFuse<kUserFirst6002> : CellFuse<kUserFirst6001>;
    kind.addressing = SerialRowAddressing::RegisterContents;
    kind.selfAddress = {
        .flag = 95, .addressBits = 7, .columnFirst = 31, .columns = kColumnCount, .columnRow = kColumnRow};
    kind.signature = {.algorithm = pick(codes.algorithmCode, row.algorithmCode),
                      .device = pick(codes.deviceCode, row.deviceCode),
                      .maker = row.maker,
                      .verify = 1,
                      .erase = pick(codes.eraseCode, 3),
                      .program = pick(codes.programCode, 3),
                      .programVoltage = pick(codes.programVoltageCode, 23),
                      .readVoltage = pick(codes.readVoltageCode, 14),
                      .eraseCount = pick(codes.eraseCounter, 0)};
    kind.logic = PldLogicKind::None;
    kind.vccMinMv = kVccMinMv;
    kind.editMinMv = kEditMinMv;
    kind.programMinMv = kind.eraseMinMv = row.programMinMv;
    kind.editMaxMv = row.vppMaxMv;
    kind.editPinName = "VPP";
    kind.pulseMinUs = row.pulseMinUs;
    kind.eraseMinUs = row.eraseMinUs;
    kind.commitOnDataIn = false;
    kind.signatureRow = kSignatureAddress;
    kind.securityRow = kSecurityAddress;
    kind.erasePins = {row.control[0], row.control[1], row.control[2], row.control[3]};
    kind.moreErasePins = {row.control[4]};
    kind.gangPins = false;
    kind.archOwnRegister = true;
    for (int i = 0; i < (row.sixOhTwo ? 104 : 68); ++i) kind.archFuses.push_back(ArchFuse(row.sixOhTwo, i));
    kind.securityHidesArch = true;
    kind.erasePinsNeedSelect = true;
    kind.registerBits = kPositions;
    kind.storedSignatureBits = kSignatureBits;
    kind.signatureFirst = kSignatureFirst;
    return MakeSerialRowPld(kind);
}

struct Registrars {
    Registrars() {
        for (const Gal6001Row& r : kRows) RegisterChipModel(r.name, [&r] { return MakeGal6001(r, Gal6001Codes{}); });
    }
};
const Registrars kRegistrars;

}  // namespace

std::unique_ptr<ChipModel> MakeGal6001Chip(std::string_view name, const Gal6001Codes& codes) {
    for (const Gal6001Row& r : kRows)
        if (name == r.name) return MakeGal6001(r, codes);
    return nullptr;
}

}  // namespace fennick::sim
