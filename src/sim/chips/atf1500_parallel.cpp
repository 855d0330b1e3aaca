// ATF1500-type CPLDs in their parallel programming mode, on the 44-pin
// adapter (package pin n on socket pin n + 2), as a kind of the serial-row
// PLD model (serial_row_pld.cpp). With the part powered on its four supply
// pins and 11 V on VPP (package pin 1), eight pins (4 .. 9, 12, 13, bit 0
// first) address a row and a 177-stage shift register reaches it: a rising
// clock (pin 43) moves it one stage towards data out (pin 24) and takes data
// in (pin 11) at its far end. A strobe pulse (pin 2) with program enable
// (pin 44) low loads the addressed row into the register; with program
// enable high it writes the row from the stages' inputs, that is what the
// register would hold after one more clock (so bit 176 is the level standing
// on data in). Cells only go from 1 to 0, and only for a pulse of at least
// 1 ms. Row 246 is the bulk erase (at least 20 ms), which clears the
// security cell too; row 255 holds the 12-character signature (last
// character first, least significant bit first). Bit 176 of row 0 is the
// security cell: once it is 0 the array reads as zeros and takes no
// programming until an erase. Above 13 V on VPP or on the clock (which
// takes the high voltage in the older parts' entry) harms the part; the
// entry sequence itself is not modelled (a trace shows it).
//
// The image keeps rows 0 .. 151 and then row 254, 23 bytes each.
#include "sim/chips/serial_row_pld.h"

namespace fennick::sim {
namespace {

constexpr int kRowBits = 177, kStoredRowBits = 23 * 8, kArrayRows = 152, kExtraRow = 254;
constexpr int kSecurityFuse = 176;  // bit 176 of row 0

// Row of the image, -1 for an address without cells.
int Stored(int row) { return row < kArrayRows ? row : row == kExtraRow ? kArrayRows : -1; }
int RowBits(int row, bool) { return Stored(row) >= 0 ? kRowBits : 0; }
int RowFuse(int row, bool, int bit) { return Stored(row) >= 0 ? Stored(row) * kStoredRowBits + bit : -1; }

struct Atf1500Row {
    const char* name;
    const char* signature;  // twelve characters
};
const Atf1500Row kRows[] = {
    {"ATF1500", "001F15000000"},
    {"ATF1500A", "001F1500A000"},
};

// The model's own figures.
std::unique_ptr<ChipModel> MakeAtf1500(const Atf1500Row& row) {
    SerialRowKind kind{};
    kind.name = row.name;
    kind.pins = {.pinCount = 44,
                 .vcc = 3,
                 .gnd = 10,
                 .edit = 1,
                 .row = {4, 5, 6, 7, 8, 9},
                 .clock = 43,
                 .dataIn = 11,
                 .strobe = 2,
                 .dataOut = 24,
                 .progVerify = 44,
                 .archSelect = 0};
    kind.moreRowPins = {12, 13};
    kind.moreVcc = {15, 23, 35};
    kind.moreGnd = {22, 30, 42};
    kind.highVoltagePin = 43;
    kind.map.archRow = -1;
    kind.map.fuses = (kArrayRows + 1) * kStoredRowBits;
    kind.map.rowBitsOf = RowBits;
    kind.map.fuseOf = RowFuse;
    kind.addressing = SerialRowAddressing::Pins;
    kind.signature = {.text = row.signature, .forward = false, .bits = 96};
    kind.logic = PldLogicKind::None;
    kind.vccMinMv = 4500;
    kind.editMinMv = kind.programMinMv = kind.eraseMinMv = 10500;
    kind.editMaxMv = 13000;
    kind.editPinName = "high voltage";
    kind.pulseMinUs = 1000;
    kind.eraseMinUs = 20000;
    kind.commitOnDataIn = false;
    kind.signatureRow = 255;
    kind.securityRow = -1;
    kind.loadClears = true;
    kind.gangPins = false;
    kind.bulkEraseRow = 246;
    kind.registerBits = kRowBits;
    kind.writesStageInputs = true;
    kind.securityFuse = kSecurityFuse;
    kind.securedReadsZeros = true;
    kind.wrongIdFirst = '9';
    return MakeSerialRowPld(kind);
}

struct Registrars {
    Registrars() {
        for (const Atf1500Row& r : kRows) RegisterChipModel(r.name, [&r] { return MakeAtf1500(r); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
