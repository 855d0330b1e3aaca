// CoolRunner-II CPLDs behind their JTAG port (8-bit instructions), on the
// PLCC44 adapter that seats package pin n on socket pin n + 2:
//   1    the identifier        232  enter programming   240  leave programming
//   238  read: the scan's address selects the row the next capture shifts out
//   234  program: row and address, written by the wait in Run-Test/Idle (10 ms)
//   237  erase, done by a wait of 100 ms in Run-Test/Idle
// Rows are addressed by the Gray code of their index; the row past the array
// holds the DONE and security bits, and the chip is secured while its
// security cells read 0x2A (variant 64 from cell 0, variant 32 from cell 1).
//
// CoolRunner XPLA3 CPLDs (5-bit instructions), 3.3 V, in PLCC44 (pin n on
// socket pin n + 2) and in TQFP100 on their adapter:
//   1  the identifier   9  enter programming   16  leave programming
//   12 read: an address scan selects the row, the next capture shifts it out
//   11 program: row and address, written by 10 ms in Run-Test/Idle
//   10 erase, done by 100 ms in Run-Test/Idle after its update
// The upper half of the rows has the top address bit set, the lower half
// not, each by the Gray code of its index in the half; the special row
// follows the upper half. Its cell 0 is the security bit (0: secured), cell
// 1 the ISP bit.
#include "sim/chips/row_scan_cpld.h"

namespace fennick::sim {
namespace {

std::uint32_t FromGray(std::uint32_t g) {
    for (std::uint32_t s = g >> 1; s; s >>= 1) g ^= s;
    return g;
}

// The instruction codes of a family's programming mode (the identifier is 1
// in both).
struct ScanCodes {
    int irLen;
    std::uint32_t enter, leave, program, read, erase;
};
constexpr ScanCodes kXc2cCodes{8, 232, 240, 234, 238, 237};
constexpr ScanCodes kXpla3Codes{5, 9, 16, 11, 12, 10};

// What both families' setups share: the codes, the identifier and geometry,
// a row written by 10 ms and the part erased by 100 ms in Run-Test/Idle.
void SetScan(RowScanSetup& s, const ScanCodes& codes, std::uint32_t idcode, int rows, int rowBits, int addrBits) {
    s.irLen = codes.irLen;
    s.idInstr = 1;
    s.idcode = idcode;
    s.rows = rows;
    s.rowBits = rowBits;
    s.addrBits = addrBits;
    s.enter = codes.enter;
    s.leave = {codes.leave};
    s.program = codes.program;
    s.read = codes.read;
    s.erase = codes.erase;
    s.programUs = 10'000;
    s.eraseUs = 100'000;
}

struct Xc2cChip {
    const char* name;
    std::uint32_t idcode;
    int rows, rowBits, addrBits, markFirst;
};

const Xc2cChip kXc2c[] = {
    {"XC2C32", 0x06C1C093, 48, 260, 6, 1},
    {"XC2C32A", 0x06E1C093, 48, 260, 6, 1},
    {"XC2C64", 0x06C5E093, 96, 274, 7, 0},
    {"XC2C64A", 0x06E5E093, 96, 274, 7, 0},
};

// Core supply 1.8 V: it works from 1.7 V and is harmed above 2.0 V.
RowScanSetup Xc2cSetup(const Xc2cChip& c) {
    RowScanSetup s;
    s.wiring.tms = 18;
    s.wiring.tck = 19;
    s.wiring.tdi = 17;
    s.wiring.tdo = 32;
    s.wiring.rails = {{{23, 34, 43}, 1700, 2000}};
    s.wiring.gnd = {12, 25, 33};
    SetScan(s, kXc2cCodes, c.idcode, c.rows, c.rowBits, c.addrBits);
    const int rows = c.rows;
    s.rowOf = [rows](std::uint32_t a) {
        const std::uint32_t r = FromGray(a);
        return r <= static_cast<std::uint32_t>(rows) ? static_cast<int>(r) : -1;
    };
    s.markFirst = c.markFirst;
    s.markBits = 7;
    s.markSecured = 0x2A;
    s.probe = {44, {10, 23, 31}, {21, 32, 41}};
    return s;
}

struct Xpla3Chip {
    const char* name;
    std::uint32_t idcode;
    int rows, rowBits, addrBits;
    bool tqfp100;
};

const Xpla3Chip kXpla3[] = {
    {"XCR3032XL", 0x0480D093, 104, 114, 7, false},
    {"XCR3064XL", 0x0484D02B, 208, 123, 8, false},
    {"XCR3128XL", 0x04889093, 208, 266, 8, true},
};

RowScanSetup Xpla3Setup(const Xpla3Chip& c) {
    RowScanSetup s;
    if (c.tqfp100) {
        s.wiring.tms = 13, s.wiring.tck = 11, s.wiring.tdi = 12, s.wiring.tdo = 25;
        s.wiring.rails = {{{3, 27}, 3000, 4000}};
        s.wiring.gnd = {4, 30};
    } else {
        s.wiring.tms = 15, s.wiring.tck = 34, s.wiring.tdi = 9, s.wiring.tdo = 40;
        s.wiring.rails = {{{5, 17, 25, 37}, 3000, 4000}};
        s.wiring.gnd = {24, 32, 44};
        s.probe = {44, {22, 30, 42}, {3, 15, 23, 35}};
    }
    SetScan(s, kXpla3Codes, c.idcode, c.rows, c.rowBits, c.addrBits);
    const int rows = c.rows, top = 1 << (c.addrBits - 1);
    s.rowOf = [rows, top](std::uint32_t a) {
        const int k = static_cast<int>(FromGray(a & static_cast<std::uint32_t>(top - 1)));
        const int half = rows / 2;
        if (a & static_cast<std::uint32_t>(top)) return k < half ? k : k == half ? rows : -1;
        return k < half ? half + k : -1;
    };
    s.markFirst = 0;
    s.markBits = 1;
    s.markSecured = 0;
    return s;
}

struct Registrars {
    Registrars() {
        for (const Xc2cChip& c : kXc2c)
            RegisterChipModel(c.name, [&c] { return std::make_unique<RowScanChip>(Xc2cSetup(c)); });
        for (const Xpla3Chip& c : kXpla3)
            RegisterChipModel(c.name, [&c] { return std::make_unique<RowScanChip>(Xpla3Setup(c)); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
