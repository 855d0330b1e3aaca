// The LC4000-family CPLDs behind their JTAG port (8-bit instructions): rows
// of cells reached through a row counter that the address instructions set
// to row 0 and that moves on after each row read or written, and a 32-bit
// user signature with a register of its own.
//   22  the identifier        28, 21  address register, then address set (timed)
//   1   the row register      42  senses the current row (timed), then shifts it out
//   33  enter programming     39  row register: each row loaded is written by the wait after it
//   26  user signature latch  47  writes it (timed)       23  senses it (timed)
//   3   bulk erase (timed)    9   security (timed)        20, 30  erase done, leave
// A secured chip reads zeros from its array rows (the signature stays
// readable) until an erase.
#include <vector>

#include "sim/chips/jtag_tap.h"

namespace fennick::sim {
namespace {

constexpr std::uint64_t kSenseUs = 20, kProgramUs = 10'000, kEraseUs = 40'000, kAddressUs = 10;

// The port and supply pins of a package's adapter in the socket.
struct AdapterPins {
    int tdi, tdo, tms, tck;
    std::vector<int> vcc, gnd;
    ProbePins probe;  // package pins as the insertion test sees them; none on TQFP100
};
const AdapterPins kTq44{9, 40, 31, 18, {5, 17, 25, 37}, {12, 24, 32, 44}, {44, {10, 22, 30, 42}, {3, 15, 23, 35}}};
const AdapterPins kTq48{3, 37, 27, 13, {6, 30}, {7, 31}, {48, {7, 31}, {6, 30}}};
const AdapterPins kTq100{12, 25, 13, 11, {3, 27}, {4, 28}, {}};

struct Lc4000Chip {
    const char* name;
    std::uint32_t idcode;
    int rows, rowBits, addrBits;
    int minMv, maxMv;  // core supply: working range's low end and the harm limit
    const AdapterPins& pins;
};

const Lc4000Chip kChips[] = {
    {"LC4032V", 0x01805043, 100, 172, 68, 3000, 4000, kTq44},
    {"LC4032B", 0x01805043, 100, 172, 68, 2300, 3000, kTq44},
    {"LC4032C", 0x01804043, 100, 172, 68, 1650, 2200, kTq44},
    {"LC4032V(TQFP48)", 0x01805043, 100, 172, 68, 3000, 4000, kTq48},
    {"LC4064V", 0x01809043, 95, 352, 68, 3000, 4000, kTq44},
    {"LC4064B", 0x01809043, 95, 352, 68, 2300, 3000, kTq44},
    {"LC4064C", 0x01808043, 95, 352, 68, 1650, 2200, kTq44},
    {"LC4064V(TQFP100)", 0x01809043, 100, 356, 138, 3000, 4000, kTq100},
    {"LC4128V", 0x0180D043, 100, 740, 196, 3000, 4000, kTq100},
    {"LC4128C", 0x0180C043, 100, 740, 196, 1650, 2200, kTq100},
    {"LC4256V", 0x01811043, 95, 1592, 260, 3000, 4000, kTq100},
    {"LC4128B", 0x0180D043, 100, 740, 196, 2300, 3000, kTq100},
    {"LC4256B", 0x01811043, 95, 1592, 260, 2300, 3000, kTq100},
    {"LC4256C", 0x01810043, 95, 1592, 260, 1650, 2200, kTq100},
    {"LC4384V", 0x01815043, 95, 2616, 388, 3000, 4000, kTq100},
    {"LC4384B", 0x01815043, 95, 2616, 388, 2300, 3000, kTq100},
    {"LC4384C", 0x01814043, 95, 2616, 388, 1650, 2200, kTq100},
    {"LC4512V", 0x01825043, 95, 3632, 516, 3000, 4000, kTq100},
    {"LC4512B", 0x01825043, 95, 3632, 516, 2300, 3000, kTq100},
    {"LC4512C", 0x01824043, 95, 3632, 516, 1650, 2200, kTq100},
    // Stand-ins: one for each identifier entry that no named part takes.
    {"CPLD364-E18", 0x01815043, 95, 1592, 260, 3000, 4000, kTq100},
    {"CPLD364-E19", 0x01815043, 100, 1624, 324, 3000, 4000, kTq100},
    {"CPLD364-E20", 0x01814043, 45, 132, 32, 3000, 4000, kTq44},
    {"CPLD364-E21", 0x0181D043, 45, 132, 32, 3000, 4000, kTq44},
    {"CPLD364-E22", 0x0181D043, 45, 132, 32, 3000, 4000, kTq44},
    {"CPLD364-E23", 0x0181C043, 45, 132, 32, 3000, 4000, kTq44},
    {"CPLD364-E24", 0x01821043, 45, 132, 32, 3000, 4000, kTq44},
    {"CPLD364-E25", 0x01821043, 45, 132, 32, 3000, 4000, kTq44},
    {"CPLD364-E26", 0x01820043, 45, 132, 32, 3000, 4000, kTq44},
    {"CPLD364-E27", 0x0187D043, 45, 132, 32, 3000, 4000, kTq44},
    {"CPLD364-E28", 0x0187D043, 45, 132, 32, 3000, 4000, kTq44},
    {"CPLD364-E29", 0x0187C043, 45, 132, 32, 3000, 4000, kTq44},
    {"CPLD364-E30", 0x1187C043, 45, 132, 32, 3000, 4000, kTq44},
    {"CPLD364-E31", 0x11804043, 45, 132, 32, 3000, 4000, kTq44},
    {"CPLD364-E32", 0x1180C043, 45, 132, 32, 3000, 4000, kTq44},
    {"CPLD364-E33", 0x11810043, 45, 132, 32, 3000, 4000, kTq44},
};

RowTapSetup SetupOf(const Lc4000Chip& c) {
    RowTapSetup s;
    s.wiring.tck = c.pins.tck;
    s.wiring.tms = c.pins.tms;
    s.wiring.tdi = c.pins.tdi;
    s.wiring.tdo = c.pins.tdo;
    s.wiring.rails = {{c.pins.vcc, c.minMv, c.maxMv}};
    s.wiring.gnd = c.pins.gnd;
    s.irLen = 8;
    s.idInstr = 22;
    s.idcode = c.idcode;
    s.rows = c.rows;
    s.rowBits = c.rowBits;
    s.addrBits = c.addrBits;
    s.addressing = TapAddressing::AutoIncrement;
    s.userBits = 32;
    s.needsProgramMode = true;
    s.probe = c.pins.probe;
    s.instructions = {
        {22, TapOp::Idcode},
        {28, TapOp::Address},
        {21, TapOp::AddressInit, kAddressUs},
        {1, TapOp::Register, 0, c.rowBits},
        {42, TapOp::ReadRow, kSenseUs},
        {33, TapOp::EnterProgram},
        {30, TapOp::LeaveProgram},
        {39, TapOp::ProgramRow, kProgramUs},
        {26, TapOp::LoadUser},
        {47, TapOp::ProgramUser, kProgramUs},
        {23, TapOp::ReadUser, kSenseUs},
        {3, TapOp::Erase, kEraseUs},
        {20, TapOp::Nothing},
        {9, TapOp::Secure, kProgramUs},
    };
    return s;
}

struct Registrars {
    Registrars() {
        for (const Lc4000Chip& c : kChips)
            RegisterChipModel(c.name, [&c] { return std::make_unique<RowTapChip>(SetupOf(c)); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
