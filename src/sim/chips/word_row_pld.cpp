// Serial-row PLDs with word outputs and read markers, as the programmer sees
// them. Powered, with the edit supply raised, the part shifts the data pin
// into its row register on a rising clock and takes a row address in one of
// four ways:
// - address pins: six pins (which are outputs too) taken by the rising
//   address strobe; the register moves on every clock, and the read markers
//   are taken from it when the row is addressed;
// - latched (the 22V10, 26V12 and 20RA10 kinds): shifted in, least
//   significant bit first, while the address enable is high, taken by the
//   rising latch;
// - mode line (the 16-output kind): shifted in while the row-address mode pin
//   is high, taken when it falls;
// - mode group (the 16V8 and 20V8 kinds with 64-bit rows): four mode pins;
//   in mode 1 a clock takes the data pin into the six-bit row address (most
//   significant bit first), in mode 2 into the register; entering the edit
//   mode starts both afresh.
//
// Writing: a strobe pulse under the programming supply (with the write
// select high, where the part has one; in mode 3 under a mode group) writes
// the register into the addressed row: a register cell at the part's
// programming value programs its cell (fuse value 0); cells only go from 1 to
// 0. With an erase select high (under a mode group: mode 0, or mode 14 with
// the longer pulse) the pulse counts towards the erase of every cell, the
// security cell and the term-use row. Writing the security row secures the
// part: it then takes no more writes and its rows read as the part's secured
// level; the signature row still reads. The signature and identification
// rows take no writes.
//
// Reading: the read enable high at logic level (address pins), the read
// select falling (latched), the shift enable falling (mode line) or mode 4
// (mode group) starts it with the row addressed; the latched, mode-line and
// mode-group kinds take the read markers then. Each output whose read marker
// is set shows its block of an array row, one product term a clock; the
// architecture rows show one cell an output without a marker. Some kinds
// show their cells inverted. A raised id pin shows the identification on
// outputs 0-7 in any mode; other kinds show theirs in a signature row. Too
// much voltage on a pin harms the part.
//
// The array persists as the fuse map in the part's numbering (fuse n is bit
// n % 8 of byte n / 8: JEDEC numbering, or row * 64 + cell for the 64-bit
// rows), one byte for the security cell (0xFF open), then the term-use row
// where the part has one (cell p in bit p % 8 of byte p / 8).
//
// On the eight-socket board a mode-group part's mode entry 2 of socket s is
// socket pin s + 1 and its output bit 0 socket pin 48 - s; the other lines
// are shared.
//
// Powered without the edit supply, a mode-group part works as logic: the
// 20-pin parts as a 16V8 and the 24-pin parts as a 20V8 (the 28-pin carrier
// leaves pins 1, 8, 15 and 22 unused), from their fuse map in JEDEC
// numbering; so do the 22V10 and 26V12 kinds. The parts on the eight-socket board leave their outputs off,
// since their output lines are shared.
#include "sim/chips/word_row_pld.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "sim/chips/pld_logic.h"

namespace fennick::sim {

// The rows of a kind: which register position holds which product term,
// the outputs' read markers and blocks, the architecture rows and the
// special rows.
struct WordRowLayout {
    struct ArchRow {
        int row;
        std::vector<int> fuse, position;  // an output's cell and the register position it takes; -1 none
    };
    RowAddress address = RowAddress::Latched;
    int length = 0, inputs = 0, addrBits = 6, outputs = 0;
    std::vector<int> termAt;         // register position (first shifted 0) -> product term
    std::vector<int> marker, count;  // an output's read marker position and block length
    std::vector<ArchRow> arch;
    int signatureRow = -1, securityRow = -1, termUseRow = -1;
    int fuses = 0;
    bool inverted = false;  // a cell shows inverted
    int programBit = 0;     // the register value that programs its cell
    // Cell (row, term) is fuse row * length + term; else term * inputs + row.
    bool rowMajor = false;
    int cellRows = 0;                             // rows below it hold product-term cells
    int markedRows = 0;                           // rows below it show only on marked outputs
    std::vector<int> rowIndex;                    // row address -> the row as laid out here (empty: the same)
    std::vector<int> outputBit;                   // output -> word bit (empty: the same)
    int blankLevel = 0;                           // what an output shows where the word has no cell
    bool offPastBlock = false;                    // an output past the end of its block is off instead
    int securedLevel = 0, securedRows = 1 << 10;  // a secured part's rows below securedRows
    int readOnlyRow = -1;                         // takes no writes
    bool signatureOneWord = false;                // the signature shows in word 0 only
    std::uint32_t wrongIdMask = 0x0100;           // the bit another part's identification differs in
    PldLogicKind logic = PldLogicKind::None;      // works as logic without the edit supply
};

namespace {

std::size_t U(int i) { return static_cast<std::size_t>(i); }
constexpr int kNoRow = 1 << 10;  // a row address the layout has no row for

// ---- Kinds with a latched address: position p holds product term
// length - 1 - p and the outputs read the blocks that begin at `bases`.

WordRowLayout Reversed(int length, int inputs, std::vector<int> bases, std::vector<int> counts) {
    WordRowLayout l;
    l.length = length, l.inputs = inputs, l.outputs = static_cast<int>(bases.size());
    l.count = std::move(counts);
    l.signatureRow = 58;
    l.cellRows = l.markedRows = inputs;
    for (int p = 0; p < length; ++p) l.termAt.push_back(length - 1 - p);
    for (int base : bases) l.marker.push_back(length - 1 - base);
    return l;
}

WordRowLayout Layout22V10() {
    WordRowLayout l =
        Reversed(132, 44, {122, 111, 98, 83, 66, 49, 34, 21, 10, 0}, {10, 11, 13, 15, 17, 17, 15, 13, 11, 10});
    const std::vector<int> runs = {6, 14, 22, 46, 54, 70, 86, 102, 110, 126};
    for (int row : {60, 61}) {
        WordRowLayout::ArchRow a{row, {}, runs};
        for (int m = 0; m < 10; ++m) a.fuse.push_back(5826 + (row - 60) - 2 * m);
        l.arch.push_back(a);
    }
    l.securityRow = 59;
    l.termUseRow = 57;
    l.fuses = 5828;
    l.logic = PldLogicKind::Cells22V10;
    return l;
}

WordRowLayout Layout26V12(std::vector<int> runEnds) {
    WordRowLayout l = Reversed(150, 52, {140, 131, 120, 107, 92, 75, 58, 43, 30, 19, 10, 0},
                               {10, 9, 11, 13, 15, 17, 17, 15, 13, 11, 9, 10});
    for (int t = 0; t < 4; ++t) {
        WordRowLayout::ArchRow a{60 + t, {}, runEnds};
        for (int o = 0; o < 12; ++o) a.fuse.push_back(7811 + 12 * t - o);
        l.arch.push_back(a);
    }
    l.securityRow = 59;
    l.fuses = 7848;
    l.logic = PldLogicKind::Cells26V12;
    return l;
}

WordRowLayout Layout20RA10() {
    std::vector<int> bases, counts;
    for (int o = 0; o < 10; ++o) bases.push_back(8 * o), counts.push_back(8);
    WordRowLayout l = Reversed(80, 40, bases, counts);
    WordRowLayout::ArchRow a{63, {}, {}};
    for (int o = 0; o < 10; ++o) a.fuse.push_back(3200 + o), a.position.push_back(72 - 8 * o);
    l.arch.push_back(a);
    l.signatureRow = 40;
    l.securityRow = 62;
    l.fuses = 3210;
    return l;
}

// ---- The 16-output kind (mode line): each output's terms in the order
// they are shifted (runs of ascending terms), its architecture cells in rows
// 61-68 and its cell in row 69; cells show inverted.
struct Runs {
    std::vector<std::pair<int, int>> runs;
};
WordRowLayout Layout29M16(const std::array<Runs, 16>& order, const std::array<int, 16>& archFirst,
                          const std::array<int, 16>& resetFuse, int fuses) {
    WordRowLayout l;
    l.address = RowAddress::ModeLine;
    l.inputs = 58, l.addrBits = 7, l.outputs = 16;
    l.signatureRow = 58, l.securityRow = 60;
    l.fuses = fuses;
    l.inverted = true;
    l.blankLevel = 1;
    l.cellRows = l.markedRows = l.inputs;
    for (const Runs& r : order) {
        int n = 0;
        for (auto [first, last] : r.runs)
            for (int t = first; t <= last; ++t, ++n) l.termAt.push_back(t);
        l.count.push_back(n);
        l.marker.push_back(static_cast<int>(l.termAt.size()) - 1);
    }
    l.length = static_cast<int>(l.termAt.size());
    for (int t = 0; t < 9; ++t) {
        WordRowLayout::ArchRow a{61 + t, {}, l.marker};
        for (int o = 0; o < 16; ++o)
            a.fuse.push_back(t < 8 ? archFirst[U(o)] + t : resetFuse[U(o)] ? resetFuse[U(o)] : -1);
        l.arch.push_back(a);
    }
    return l;
}

// ---- The strobed-row-address kind (160 product terms of 40 inputs, sixteen
// outputs): rows taken from six pins, ten words of an array row, one of an
// architecture row, row 46 the security cell. A register cell 1 programs
// its cell (the part keeps its data inverted). The read marker of output o
// is the last bit of its ten-bit group: group g (shifted g-th) is output
// 15 - g for the first eight groups and g - 8 for the others, as the terms
// are shifted; output o lies on word bit 15 - o below 8, o - 8 above.
WordRowLayout LayoutStrobed() {
    constexpr int kRowCells = 160, kWalkRows = 47, kArrayRows = 40, kLastArch = 45, kOutputs = 16;
    // Walk index of each physical row: the array rows hold the inputs in this order.
    constexpr std::array<int, kWalkRows> kRowOrder = {19, 17, 15, 13, 11, 9,  7,  5,  3,  1,  2,  0,  6,  4,  10, 8,
                                                      14, 12, 18, 16, 22, 20, 26, 24, 30, 28, 34, 32, 38, 36, 27, 25,
                                                      31, 29, 35, 33, 39, 37, 23, 21, 40, 42, 44, 43, 41, 45, 46};
    WordRowLayout l;
    l.address = RowAddress::Pins;
    l.length = kRowCells, l.inputs = kArrayRows, l.outputs = kOutputs;
    l.securityRow = 46, l.fuses = 6482;
    l.inverted = true, l.programBit = 1, l.securedLevel = 1;
    l.cellRows = l.markedRows = kArrayRows;
    l.wrongIdMask = 0x04;
    l.rowIndex.assign(64, kNoRow);
    for (int i = 0; i < kWalkRows; ++i) l.rowIndex[U(kRowOrder[U(i)])] = i;
    for (int p = 0; p < kRowCells; ++p) l.termAt.push_back(p < 80 ? 159 - p : 10 * ((p - 80) / 10) + 9 - (p - 80) % 10);
    for (int o = 0; o < kOutputs; ++o) {
        l.marker.push_back(o >= 8 ? 159 - 10 * o : 89 + 10 * o);
        l.count.push_back(10);
        l.outputBit.push_back(o >= 8 ? o - 8 : 15 - o);
    }
    // The cell behind word bit k of an architecture row of index i; the
    // rows take ten copies of each cell, group h (from the last shifted)
    // for word bit (h + 8) % 16.
    auto archFuse = [](int i, int k) {
        if (i == kLastArch) return k == 9 ? 6480 : k == 8 ? 6481 : -1;
        return k <= 7 ? 6400 + i + 5 * k : 6435 + i - 5 * k;
    };
    for (int i = kArrayRows; i <= kLastArch; ++i) {
        WordRowLayout::ArchRow a{i, {}, {}};
        for (int o = 0; o < kOutputs; ++o) {
            const int k = l.outputBit[U(o)];
            a.fuse.push_back(archFuse(i, k));
            a.position.push_back(kRowCells - 1 - 10 * ((k + 8) % kOutputs));
        }
        l.arch.push_back(a);
    }
    return l;
}

// ---- The 64-bit-row kinds (mode group): output b carries the cells 8b to
// 8b + 7 of the addressed row, the last of them first, each clock moving to
// the one before; the array rows and the two rows after them show on marked
// outputs only (the last bit of each output's eight). Row 58 takes no
// writes (the 20-pin parts show their identification there, word 0), row 59
// is the security cell; a secured part reads its array rows as all ones.
WordRowLayout LayoutRow64(int arrayRows, bool idInRow) {
    WordRowLayout l;
    l.address = RowAddress::ModeGroup;
    l.length = 64, l.inputs = arrayRows, l.outputs = 8;
    l.rowMajor = true;
    l.fuses = 64 * 64;
    l.cellRows = 64, l.markedRows = arrayRows + 2;
    l.securityRow = 59, l.readOnlyRow = 58;
    l.signatureRow = idInRow ? 58 : -1;
    l.signatureOneWord = true;
    l.offPastBlock = true;
    l.securedLevel = 1, l.securedRows = arrayRows;
    l.wrongIdMask = 0x04;
    l.logic = arrayRows == 32 ? PldLogicKind::Cells16V8 : PldLogicKind::Cells20V8;
    for (int p = 0; p < 64; ++p) l.termAt.push_back(p);
    for (int b = 0; b < 8; ++b) l.marker.push_back(8 * b + 7), l.count.push_back(8);
    return l;
}

const WordRowLayout kStrobed = LayoutStrobed();
const WordRowLayout k22V10 = Layout22V10();
const WordRowLayout k26V12A = Layout26V12({6, 14, 22, 30, 54, 70, 78, 94, 110, 126, 134, 142});
const WordRowLayout k26V12B = Layout26V12({10, 22, 35, 48, 61, 74, 87, 100, 113, 126, 138, 149});
const WordRowLayout k20RA10 = Layout20RA10();
const WordRowLayout k29M16 = Layout29M16(
    {{{{{8, 8}, {0, 7}}},
      {{{17, 24}}},
      {{{33, 44}}},
      {{{57, 72}}},
      {{{89, 104}}},
      {{{121, 132}}},
      {{{145, 152}}},
      {{{161, 169}}},
      {{{170, 177}}},
      {{{153, 160}}},
      {{{133, 144}}},
      {{{105, 120}}},
      {{{73, 88}}},
      {{{45, 56}}},
      {{{25, 32}}},
      {{{9, 16}}}}},
    {10324, 10340, 10356, 10374, 10392, 10410, 10428, 10444, 10452, 10436, 10419, 10401, 10383, 10365, 10348, 10332},
    {0, 0, 10364, 10382, 10400, 10418, 0, 0, 0, 0, 10427, 10409, 10391, 10373, 0, 0}, 10460);
const WordRowLayout k29MA16 = Layout29M16(
    {{{{{9, 9}, {8, 8}, {10, 10}, {0, 7}}},
      {{{22, 29}}},
      {{{38, 49}}},
      {{{62, 77}}},
      {{{94, 109}}},
      {{{126, 137}}},
      {{{150, 157}}},
      {{{166, 173}, {176, 176}, {175, 175}, {174, 174}}},
      {{{186, 186}, {185, 185}, {187, 187}, {177, 184}}},
      {{{158, 165}}},
      {{{138, 149}}},
      {{{110, 125}}},
      {{{78, 93}}},
      {{{50, 61}}},
      {{{30, 37}}},
      {{{11, 18}, {21, 21}, {20, 20}, {19, 19}}}}},
    {10904, 10920, 10936, 10954, 10972, 10990, 11008, 11024, 11032, 11016, 10999, 10981, 10963, 10945, 10928, 10912},
    {0, 0, 10944, 10962, 10980, 10998, 0, 0, 0, 0, 11007, 10989, 10971, 10953, 0, 0}, 11040);
const WordRowLayout k16V8Rows = LayoutRow64(32, true);
const WordRowLayout k20V8Rows = LayoutRow64(40, false);

// The same die in a 28-pin carrier leaves package pins 1, 8, 15 and 22
// unused: DIP pin n is carrier pin n + 1, and one more from DIP pins 7, 13
// and 19 on.
constexpr int CarrierPin(int pin) { return pin ? pin + 1 + (pin >= 7) + (pin >= 13) + (pin >= 19) : 0; }
template <std::size_t N>
constexpr std::array<int, N> CarrierPins(std::array<int, N> pins) {
    for (int& pin : pins) pin = CarrierPin(pin);
    return pins;
}
constexpr WordRowPackage InCarrier(const WordRowPackage& dip) {
    WordRowPackage p = dip;
    p.pinCount = 28;
    for (int* pin : {&p.vcc, &p.gnd, &p.clock, &p.data, &p.editSupply, &p.progSupply, &p.strobe, &p.writeSelect,
                     &p.idPin, &p.readEnable, &p.addrStrobe, &p.latch, &p.enable, &p.readSelect, &p.shiftEnable,
                     &p.rowMode})
        *pin = CarrierPin(*pin);
    p.eraseSelects = CarrierPins(p.eraseSelects);
    p.rowPins = CarrierPins(p.rowPins);
    p.mode = CarrierPins(p.mode);
    p.outputs = CarrierPins(p.outputs);
    return p;
}

// The latched-address packages share their first six pins: the clock, data,
// the edit and programming supplies, the latch and the address enable.
constexpr WordRowPackage Latched(int pinCount, int vcc, int gnd, int strobe, std::array<int, 2> eraseSelects,
                                 int readSelect, std::array<int, 16> outputs) {
    return {.pinCount = pinCount, .vcc = vcc, .gnd = gnd, .clock = 1, .data = 2, .editSupply = 3, .progSupply = 4,
            .strobe = strobe, .eraseSelects = eraseSelects, .latch = 5, .enable = 6, .readSelect = readSelect,
            .outputs = outputs};
}

// Packages in package pins (DIP24: socket pin less 12; 28 pins: less 10).
constexpr WordRowPackage kStrobedDip24{.pinCount = 24,
                                       .vcc = 24,
                                       .gnd = 12,
                                       .clock = 1,
                                       .data = 15,
                                       .editSupply = 13,
                                       .progSupply = 14,
                                       .strobe = 11,
                                       .eraseSelects = {8, 0},
                                       .writeSelect = 6,
                                       .idPin = 2,
                                       .readEnable = 2,
                                       .addrStrobe = 23,
                                       .rowPins = {17, 18, 19, 20, 21, 22},
                                       .outputs = {3, 4, 5, 6, 7, 8, 9, 10, 15, 16, 17, 18, 19, 20, 21, 22}};
constexpr WordRowPackage kStrobedPlcc28{.pinCount = 28,
                                        .vcc = 28,
                                        .gnd = 14,
                                        .clock = 2,
                                        .data = 18,
                                        .editSupply = 16,
                                        .progSupply = 17,
                                        .strobe = 13,
                                        .eraseSelects = {9, 0},
                                        .writeSelect = 7,
                                        .idPin = 3,
                                        .readEnable = 3,
                                        .addrStrobe = 27,
                                        .rowPins = {21, 22, 23, 24, 25, 26},
                                        .outputs = {4, 5, 6, 7, 8, 9, 10, 12, 18, 20, 21, 22, 23, 24, 25, 26}};
constexpr WordRowPackage k22V10Dip24 = Latched(24, 24, 12, 9, {11, 7}, 10, {14, 15, 16, 17, 18, 19, 20, 21, 22, 23});
constexpr WordRowPackage k22V10Plcc28 = InCarrier(k22V10Dip24);
constexpr WordRowPackage k26V12Dip28 =
    Latched(28, 7, 21, 11, {13, 8}, 12, {15, 16, 17, 18, 19, 20, 22, 23, 24, 25, 26, 27});
constexpr WordRowPackage k20RA10Dip24 = Latched(24, 24, 12, 9, {7, 0}, 10, {23, 22, 21, 20, 19, 18, 17, 16, 15, 14});
constexpr WordRowPackage k20RA10Plcc28 = InCarrier(k20RA10Dip24);
constexpr WordRowPackage k29M16Dip24{.pinCount = 24,
                                     .vcc = 24,
                                     .gnd = 12,
                                     .clock = 1,
                                     .data = 21,
                                     .editSupply = 11,
                                     .progSupply = 23,
                                     .strobe = 9,
                                     .eraseSelects = {4, 8},
                                     .shiftEnable = 2,
                                     .rowMode = 14,
                                     .outputs = {3, 4, 5, 6, 7, 8, 9, 10, 15, 16, 17, 18, 19, 20, 21, 22}};
constexpr WordRowPackage k29M16Plcc28 = InCarrier(k29M16Dip24);
constexpr WordRowPackage kRow64Dip20{.pinCount = 20,
                                     .vcc = 20,
                                     .gnd = 10,
                                     .clock = 1,
                                     .data = 2,
                                     .editSupply = 3,
                                     .progSupply = 3,
                                     .strobe = 8,
                                     .mode = {4, 5, 6, 7},
                                     .outputs = {12, 13, 14, 15, 16, 17, 18, 19}};
constexpr WordRowPackage kRow64Dip24{.pinCount = 24,
                                     .vcc = 24,
                                     .gnd = 12,
                                     .clock = 1,
                                     .data = 2,
                                     .editSupply = 3,
                                     .progSupply = 3,
                                     .strobe = 8,
                                     .idPin = 2,
                                     .mode = {4, 5, 6, 7},
                                     .outputs = {15, 16, 17, 18, 19, 20, 21, 22}};
constexpr WordRowPackage kRow64Plcc28 = InCarrier(kRow64Dip24);


// Values chosen for the simulator (identifications, supply windows and
// erase times are not from the parts' data sheets).
const WordRowChipRow kRows[] = {
    {"PALCE610", &kStrobed, &kStrobedDip24, 0xFC, 4500, 8500, 8500, 8500, 14000, 50000, 50000},
    {"PALCE610(PLCC28)", &kStrobed, &kStrobedPlcc28, 0xFC, 4500, 8500, 8500, 8500, 14000, 50000, 50000},
    {"PALCE22V10", &k22V10, &k22V10Dip24, 2u << 6, 4500, 8500, 0, 12500, 14500, 20000, 200000, 1},
    {"PALCE22V10(PLCC28)", &k22V10, &k22V10Plcc28, 3u << 6, 4500, 8500, 0, 12500, 14500, 20000, 200000, 1},
    {"SERROW-22V10-PT", &k22V10, &k22V10Dip24, 15u << 6, 4500, 8500, 0, 12500, 14500, 20000, 200000, 4},
    {"SERROW-22V10-LV", &k22V10, &k22V10Dip24, 9u << 6, 4000, 8000, 0, 8500, 11000, 20000, 40000, 1},
    {"PALCE26V12", &k26V12A, &k26V12Dip28, 0x000, 4000, 8500, 0, 12500, 14500, 20000, 200000, 4},
    {"SERROW-26V12-B", &k26V12B, &k26V12Dip28, 0xC00, 4000, 8500, 0, 9000, 11000, 20000, 80000, 1},
    {"PALCE29M16", &k29M16, &k29M16Dip24, 0x0660, 4500, 8500, 0, 9000, 11000, 20000, 80000, 1},
    {"PALCE29M16(PLCC28)", &k29M16, &k29M16Plcc28, 0x0660, 4500, 8500, 0, 9000, 11000, 20000, 80000, 1},
    {"PALCE29MA16", &k29MA16, &k29M16Dip24, 0x6006, 4500, 8500, 0, 9000, 11000, 20000, 80000, 1},
    {"SERROW-20RA10", &k20RA10, &k20RA10Dip24, 0x005, 4500, 8500, 0, 9000, 11000, 20000, 40000, 1},
    {"SERROW-20RA10(PLCC28)", &k20RA10, &k20RA10Plcc28, 0x005, 4500, 8500, 0, 9000, 11000, 20000, 40000, 1},
    // Edit mode from 8.5 V, writes from 10 ms, erase 50 ms (mode 14: 200 ms).
    {"PALCE16V8", &k16V8Rows, &kRow64Dip20, 128, 4500, 8500, 8500, 13000, 14500, 10000, 50000, 1, 200000},
    {"PALCE16V8Z", &k16V8Rows, &kRow64Dip20, 64, 4500, 8500, 8500, 8500, 11000, 10000, 50000, 1, 200000},
    {"PALCE20V8", &k20V8Rows, &kRow64Dip24, 1, 4500, 8500, 8500, 13000, 14500, 10000, 50000, 1, 200000},
    {"PALCE20V8(PLCC28)", &k20V8Rows, &kRow64Plcc28, 1, 4500, 8500, 8500, 13000, 14500, 10000, 50000, 1, 200000},
    {"PALCE20V8Z", &k20V8Rows, &kRow64Dip24, 64, 4500, 8500, 8500, 8500, 11000, 10000, 50000, 1, 200000},
};

constexpr int kLogicMaxMv = 7000, kMaxCells = 188;
constexpr int kModeAddress = 1, kModeData = 2, kModeProgram = 3, kModeRead = 4, kModeErase = 0, kModeLongErase = 14;

class WordRowPld : public WordRowChip {
public:
    explicit WordRowPld(const WordRowChipRow& row)
        : row_(row),
          array_(U((row.layout->fuses + 7) / 8 + 1 + (row.layout->termUseRow >= 0 ? (row.layout->length + 7) / 8 : 0)),
                 0xFF) {
        const WordRowPackage& p = *row.package;
        for (std::size_t i = 0; i < mode_.size(); ++i) mode_[i] = p.mode[i] ? Sock(p.mode[i]) : 0;
        for (std::size_t i = 0; i < out_.size(); ++i) out_[i] = p.outputs[i] ? Sock(p.outputs[i]) : 0;
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {row_.package->pinCount, {row_.package->gnd}, {row_.package->vcc}}; }
    void SeatInSocket(int socket, int sockets) override {
        if (sockets <= 1 || row_.layout->address != RowAddress::ModeGroup) return;
        gang_ = true;
        mode_[2] = 1 + socket;
        out_[0] = 48 - socket;
    }
    void StickCell(int row, int position) override { stuck_.push_back(CellFuse(row, Layout().termAt[U(position)])); }

    void PinsChanged(SocketPins& s) override {
        const WordRowPackage& p = *row_.package;
        const WordRowLayout& l = Layout();
        CheckLimits(s);
        const bool powered = s.Millivolts(Sock(p.gnd)) == 0 && s.Millivolts(Sock(p.vcc)) >= row_.vccMinMv;
        const bool id = powered && p.idPin && s.Millivolts(Sock(p.idPin)) >= row_.idMinMv;
        const bool edit = powered && !id && s.Millivolts(Sock(p.editSupply)) >= row_.editMinMv;
        const int clock = High(s, p.clock), strobe = High(s, p.strobe);
        if (!powered) eraseCount_ = 0;
        if (edit && !inEdit_ && l.address == RowAddress::ModeGroup) {
            // Entering the edit mode: the registers start afresh.
            reg_.fill(0);
            addr_ = 0, rowAddr_ = 0, rowIndex_ = 0, reading_ = false;
            lastClock_ = clock, lastStrobe_ = strobe, lastMode_ = Mode(s);
        }
        inEdit_ = edit;
        if (edit) {
            if (l.address == RowAddress::Pins)
                StepPins(s, clock);
            else if (l.address == RowAddress::ModeGroup)
                StepModes(s, clock);
            else
                StepSerial(s, clock);
            if (strobe && !lastStrobe_) strobeRiseUs_ = s.NowUs();
            if (!strobe && lastStrobe_) Pulse(s, s.NowUs() - strobeRiseUs_);
        } else {
            rowAddr_ = -1;
            reading_ = false;
        }
        lastClock_ = clock, lastStrobe_ = strobe;

        if (id) {
            // The identification on word bits 0-7.
            const std::uint32_t value = Id(s);
            for (std::size_t k = 0; k < out_.size(); ++k)
                if (out_[k]) s.Drive(out_[k], k < 8 ? static_cast<int>((value >> k) & 1) : -1);
            driving_ = true;
        } else if (edit && reading_ && rowAddr_ >= 0) {
            for (int o = 0; o < l.outputs; ++o) s.Drive(out_[U(Bit(o))], OutputLevel(s, o));
            driving_ = true;
        } else if (driving_) {
            for (int pin : out_)
                if (pin) s.Drive(pin, -1);
            driving_ = false;
        }
        auto drive = [&](int pin, int level) { s.Drive(Sock(LogicPin(pin)), level); };
        if (powered && !id && !edit && !gang_ && l.logic != PldLogicKind::None)
            logic_.Run([&](int n) { return MapFuse(s, n); },
                       [&](int pin) { return s.DrivenLevel(Sock(LogicPin(pin))); }, drive);
        else
            logic_.Stop(drive);
    }

private:
    const WordRowLayout& Layout() const { return *row_.layout; }
    int Sock(int pin) const { return SocketPinOf(pin, row_.package->pinCount); }
    bool High(SocketPins& s, int pin) const { return pin && s.DrivenLevel(Sock(pin)) == 1; }
    int Bit(int o) const { return Layout().outputBit.empty() ? o : Layout().outputBit[U(o)]; }
    // Register position p: the p-th of the last `length` bits shifted.
    int Cell(int p) const { return reg_[U(Layout().length - 1 - p)]; }
    void Shift(SocketPins& s) {
        for (int c = kMaxCells - 1; c > 0; --c) reg_[U(c)] = reg_[U(c - 1)];
        reg_[0] = static_cast<std::uint8_t>(High(s, row_.package->data));
    }
    void TakeRow(int address) {
        const WordRowLayout& l = Layout();
        rowAddr_ = address;
        rowIndex_ = l.rowIndex.empty()                              ? address
                    : address < static_cast<int>(l.rowIndex.size()) ? l.rowIndex[U(address)]
                                                                    : kNoRow;
    }
    void TakeMarkers() {
        const WordRowLayout& l = Layout();
        for (int o = 0; o < l.outputs; ++o) shown_[U(o)] = Cell(l.marker[U(o)]) != 0;
    }

    // Address pins: the register moves on every clock (and the word with it
    // while reading); the rising address strobe takes the row and the read
    // markers.
    void StepPins(SocketPins& s, int clock) {
        const WordRowPackage& p = *row_.package;
        const int astb = High(s, p.addrStrobe);
        reading_ = High(s, p.readEnable);
        if (clock && !lastClock_) {
            Shift(s);
            if (reading_) ++word_;
        }
        if (astb && !lastAstb_) {
            int address = 0;
            for (int i = 0; i < 6; ++i) address |= High(s, p.rowPins[U(i)]) << i;
            TakeRow(address);
            word_ = 0;
            TakeMarkers();
        }
        lastAstb_ = astb;
    }

    // Latched and mode-line kinds.
    void StepSerial(SocketPins& s, int clock) {
        const WordRowPackage& p = *row_.package;
        const WordRowLayout& l = Layout();
        const bool latched = l.address == RowAddress::Latched;
        const int addressing = latched ? High(s, p.enable) : High(s, p.rowMode);
        const int take = latched ? High(s, p.latch) : addressing;
        const int readCtl = latched ? High(s, p.readSelect) : High(s, p.shiftEnable);
        if (clock && !lastClock_) {
            if (addressing)
                addr_ = (addr_ >> 1) | (High(s, p.data) << (l.addrBits - 1));
            else if (reading_)
                ++word_;
            else
                Shift(s);
        }
        // Latched kinds take the address on the rising latch while the
        // enable is high; the 16-output kind when its mode pin falls.
        if (latched ? (take && !lastTake_ && addressing) : (!take && lastTake_)) {
            TakeRow(addr_);
            reading_ = false;
        }
        if (!readCtl && lastReadCtl_ && rowAddr_ >= 0) {
            reading_ = true;
            word_ = 0;
            TakeMarkers();
        }
        if (readCtl) reading_ = false;
        lastTake_ = take, lastReadCtl_ = readCtl;
    }

    int Mode(SocketPins& s) const {
        int m = 0;
        for (std::size_t i = 0; i < mode_.size(); ++i)
            m |= static_cast<int>(mode_[i] && s.DrivenLevel(mode_[i]) == 1) << i;
        return m;
    }
    // Mode group: mode 1 shifts the address, 2 the register; mode 4 reads.
    void StepModes(SocketPins& s, int clock) {
        const int mode = Mode(s);
        if (mode != lastMode_) {
            reading_ = mode == kModeRead;
            if (reading_) {
                word_ = 0;
                TakeMarkers();
            }
        }
        if (clock && !lastClock_) {
            if (mode == kModeAddress) TakeRow(((rowAddr_ << 1) | High(s, row_.package->data)) & 63);
            if (mode == kModeData) Shift(s);
            if (mode == kModeRead) ++word_;
        }
        modeNow_ = mode;
        lastMode_ = mode;
    }

    void CheckLimits(SocketPins& s) {
        const WordRowPackage& p = *row_.package;
        for (int pin = 1; pin <= p.pinCount; ++pin) {
            const bool supply = pin == p.editSupply || pin == p.progSupply || pin == p.idPin;
            const int limit = supply ? row_.hvMaxMv : kLogicMaxMv;
            if (s.Millivolts(Sock(pin)) > limit && !harmed_) {
                harmed_ = true;
                s.Damage(std::string(row_.name) + ": pin " + std::to_string(pin) + " above its limit");
            }
        }
    }

    int CellFuse(int row, int term) const {
        const WordRowLayout& l = Layout();
        return l.rowMajor ? row * l.length + term : term * l.inputs + row;
    }
    bool Fuse(int n) const { return (array_[U(n / 8)] >> (n % 8)) & 1; }
    void Clear(int n) { array_[U(n / 8)] &= static_cast<std::uint8_t>(~(1u << (n % 8))); }
    std::size_t SecurityByte() const { return U((Layout().fuses + 7) / 8); }
    bool Secured() const { return array_[SecurityByte()] != 0xFF; }
    bool Stuck(SocketPins& s, int fuse) const {
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && static_cast<std::uint32_t>(fuse / 8) == f.stuckBitAddr &&
            ((f.stuckBitMask >> (fuse % 8)) & 1))
            return true;
        return std::find(stuck_.begin(), stuck_.end(), fuse) != stuck_.end();
    }
    int CellValue(SocketPins& s, int fuse) const { return fuse >= 0 && (Fuse(fuse) || Stuck(s, fuse)) ? 1 : 0; }
    const WordRowLayout::ArchRow* Arch(int row) const {
        for (const auto& a : Layout().arch)
            if (a.row == row) return &a;
        return nullptr;
    }
    // Another part's identification: one bit of it differs.
    std::uint32_t Id(SocketPins& s) const {
        return s.SocketFaults().wrongId ? row_.id ^ Layout().wrongIdMask : row_.id;
    }

    // What output o drives now: 0, 1 or -1 (off).
    int OutputLevel(SocketPins& s, int o) const {
        const WordRowLayout& l = Layout();
        const int row = rowIndex_;
        if (row == l.signatureRow) {
            if (l.signatureOneWord && word_ != 0) return -1;
            return static_cast<int>((Id(s) >> Bit(o)) & 1);
        }
        int fuse = -1;
        if (row < l.cellRows) {
            if (row < l.markedRows && !shown_[U(o)]) return -1;
            if (word_ < l.count[U(o)])
                fuse = CellFuse(row, l.termAt[U(l.marker[U(o)] - word_)]);
            else if (l.offPastBlock)
                return -1;
        } else if (const auto* a = Arch(row)) {
            fuse = a->fuse[U(o)];
        }
        if (Secured() && row < l.securedRows) return l.securedLevel;
        if (fuse < 0) return l.blankLevel;
        return CellValue(s, fuse) ^ (l.inverted ? 1 : 0);
    }

    void Pulse(SocketPins& s, std::uint64_t heldUs) {
        const WordRowPackage& p = *row_.package;
        const WordRowLayout& l = Layout();
        if (s.Millivolts(Sock(p.progSupply)) < row_.programMinMv) return;
        if (l.address == RowAddress::ModeGroup) {
            if ((modeNow_ == kModeErase && heldUs >= row_.eraseMinUs) ||
                (modeNow_ == kModeLongErase && heldUs >= row_.longEraseMinUs)) {
                std::fill(array_.begin(), array_.end(), 0xFF);
                return;
            }
            if (modeNow_ != kModeProgram) return;
        } else {
            if (p.writeSelect && !High(s, p.writeSelect)) return;
            if (High(s, p.eraseSelects[0]) || High(s, p.eraseSelects[1])) {
                if (heldUs >= row_.eraseMinUs && ++eraseCount_ >= row_.erasePulses) {
                    std::fill(array_.begin(), array_.end(), 0xFF);
                    eraseCount_ = 0;
                }
                return;
            }
        }
        if (heldUs < row_.pulseMinUs || Secured() || rowAddr_ < 0) return;
        const int row = rowIndex_;
        if (row == l.readOnlyRow || row == l.signatureRow) return;
        if (row == l.securityRow) {
            array_[SecurityByte()] = 0;
            return;
        }
        if (row == l.termUseRow) {
            for (int c = 0; c < l.length; ++c)
                if (Cell(c) == l.programBit)
                    array_[SecurityByte() + 1 + U(c / 8)] &= static_cast<std::uint8_t>(~(1u << (c % 8)));
            return;
        }
        if (row < l.cellRows) {
            for (int c = 0; c < l.length; ++c)
                if (Cell(c) == l.programBit) Clear(CellFuse(row, l.termAt[U(c)]));
            return;
        }
        if (const auto* a = Arch(row))
            for (std::size_t o = 0; o < a->fuse.size(); ++o)
                if (a->fuse[o] >= 0 && Cell(a->position[o]) == l.programBit) Clear(a->fuse[o]);
    }

    // ---- Logic (the mode-group parts) ----

    static constexpr int kFirstArchRow = 60;

    bool RowCell(SocketPins& s, int row, int cell) const { return CellValue(s, CellFuse(row, cell)) != 0; }
    // A fuse of the 16V8 or 20V8 map (JEDEC numbering) as the cell that
    // holds it: the array (column n % inputs is the row, term 63 - n / inputs
    // the cell), the XOR fuses in row 60, AC1 in row 61 (each cell's last
    // place of its eight), the term-disable fuses in the row after the
    // signature, SYN and AC0 in the last place of rows 62 and 63.
    // The 22V10 and 26V12 kinds keep their map in JEDEC numbering.
    bool MapFuse(SocketPins& s, int n) const {
        if (Layout().address == RowAddress::Latched) return n >= Layout().fuses || CellValue(s, n) != 0;
        const int inputs = Layout().inputs;
        const int xorFuse = 64 * inputs, ac1 = xorFuse + 72, ptd = xorFuse + 80, syn = ptd + 64;
        if (n < xorFuse) return RowCell(s, n % inputs, 63 - n / inputs);
        if (n < xorFuse + 8) return RowCell(s, kFirstArchRow, 8 * (xorFuse + 7 - n) + 7);
        if (n >= ac1 && n < ptd) return RowCell(s, kFirstArchRow + 1, 8 * (ac1 + 7 - n) + 7);
        if (n >= ptd && n < syn) return RowCell(s, inputs + 1, n - ptd);
        if (n == syn) return RowCell(s, kFirstArchRow + 2, 63);
        if (n == syn + 1) return RowCell(s, kFirstArchRow + 3, 63);  // AC0
        return true;                                                 // the user signature takes no part in the logic
    }
    // A pin of the DIP pinout on this package (the 26V12 is a 28-pin die).
    int LogicPin(int pin) const {
        return row_.package->pinCount != 28 || PldLogicPinCount(Layout().logic) == 28 ? pin : CarrierPin(pin);
    }

    WordRowChipRow row_;
    std::vector<std::uint8_t> array_;
    std::array<int, 4> mode_{};  // socket pins of the mode group
    std::array<int, 16> out_{};  // socket pins of the word bits; 0 none
    std::array<std::uint8_t, kMaxCells> reg_{};
    std::array<bool, 16> shown_{};  // outputs whose read marker was set
    int addr_ = 0, rowAddr_ = -1, rowIndex_ = kNoRow, word_ = 0, eraseCount_ = 0;
    int lastMode_ = 0, modeNow_ = 0;
    bool inEdit_ = false, reading_ = false;
    bool lastClock_ = false, lastStrobe_ = false, lastAstb_ = false, lastTake_ = false, lastReadCtl_ = false;
    std::uint64_t strobeRiseUs_ = 0;
    bool harmed_ = false, driving_ = false, gang_ = false;
    PldLogic logic_{row_.layout->logic};
    std::vector<int> stuck_;  // fuses whose cells stay 1
};

struct Registrars {
    Registrars() {
        for (const WordRowChipRow& r : kRows) RegisterChipModel(r.name, [&r] { return MakeWordRowChip(r); });
    }
};
const Registrars kRegistrars;

}  // namespace

const WordRowChipRow* FindWordRowChipRow(std::string_view name) {
    for (const WordRowChipRow& r : kRows)
        if (name == r.name) return &r;
    return nullptr;
}

std::unique_ptr<ChipModel> MakeWordRowChip(const WordRowChipRow& row) { return std::make_unique<WordRowPld>(row); }

}  // namespace fennick::sim
