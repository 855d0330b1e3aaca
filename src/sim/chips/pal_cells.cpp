// Bipolar fuse PALs in their programming mode. With VCC up and the enable pin
// at its read level (about 11 V) the outputs show the addressed word: a 1 for
// every intact fuse. A blow needs the clock pin and the enable pin at the
// read level and the output of the fuse at the blow level (15 V and up); the
// fuse of the addressed row, column and output then opens. The security fuse
// opens with an address pin at the blow level and another at the read level
// (or, on the 10-output parts, at row code 15 with the first output at the
// blow level); a secured part reads 0 on every output. Address pins that may
// take the programming voltage (a three-level select) count a digit of 2
// there. Thresholds are our reading of the makers' programming sequences,
// not checked against their data sheets (unconfirmed). With every pin below
// 7 V the 16L8-type parts (whatever their programming protocol), the
// registered 16R4, 16R6 and 16R8 and the PAL22V10 work as the logic
// programmed into them.
//
// Every kind here is a one-time ParallelCellPld: its store, pin decoder and
// logic come from there; what stays here is each kind's layout rows and its
// programming protocol.
#include "sim/chips/pal_cells.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "sim/chips/parallel_cells.h"
#include "sim/chips/pld_logic.h"

namespace fennick::sim {
namespace {

constexpr int kVccMinMv = 4500, kVccMaxMv = 7000;
constexpr int kEnableMinMv = 10000;  // the read and strobe level, 10 V and up
constexpr int kBlowMinMv = 14000;    // a fuse opens from here

enum class Security { Pins, RowCode, WordCode };
// GroupWord: reads with the enable at the read level and the clock high, blows
// with the clock and enable at the read level and the output at the blow
// level. WordPulse: reads with the clock at the read level; blows every output
// driven high while the enable is at the programming voltage.
enum class Protocol { GroupWord, WordPulse };

struct Layout {
    const char* prefix;
    int pins, vcc, gnd;
    std::vector<int> row, column, data;  // package pins, bit 0 (lane 0) first
    int clock, enable;
    std::uint32_t fusesPerLane, fusesPerRow, fuses;
    int rows, columns;
    Security security;
    int secHv, secEn;   // Pins: the pin at the blow level and the pin at the read level
    int secRow;         // RowCode, WordCode: the row code that reaches the security fuse
    int secColumn = 0;  // WordCode: and its column code
    Protocol protocol = Protocol::GroupWord;
    PldLogicKind logic = PldLogicKind::None;  // works as this logic while no pin is above 7 V
};

// PAL16L8: 20 pins, rows on pins 2-4, columns on 5-9, outputs 19 down to 12.
const Layout k16L8{"PAL16L8",
                   20,
                   20,
                   10,
                   {2, 3, 4},
                   {5, 6, 7, 8, 9},
                   {19, 18, 17, 16, 15, 14, 13, 12},
                   1,
                   11,
                   256,
                   32,
                   2048,
                   8,
                   32,
                   Security::Pins,
                   2,
                   5,
                   0,
                   0,
                   Protocol::GroupWord,
                   PldLogicKind::Cells16L8};
const Layout k16R8{"PAL16R8",
                   20,
                   20,
                   10,
                   {2, 3, 4},
                   {5, 6, 7, 8, 9},
                   {19, 18, 17, 16, 15, 14, 13, 12},
                   1,
                   11,
                   256,
                   32,
                   2048,
                   8,
                   32,
                   Security::Pins,
                   2,
                   5,
                   0,
                   0,
                   Protocol::GroupWord,
                   PldLogicKind::Cells16R8};
// The 16R6 and 16R4 share the 16R8's array and its programming.
Layout Registered(const char* prefix, PldLogicKind logic) {
    Layout l = k16R8;
    l.prefix = prefix;
    l.logic = logic;
    return l;
}
const Layout k16R6 = Registered("PAL16R6", PldLogicKind::Cells16R6);
const Layout k16R4 = Registered("PAL16R4", PldLogicKind::Cells16R4);
// PAL20L8: 24 pins, rows on 2-4, columns on 6-11, outputs 22 down to 15.
const Layout k20L8{"PAL20L8",
                   24,
                   24,
                   12,
                   {2, 3, 4},
                   {6, 7, 8, 9, 10, 11},
                   {22, 21, 20, 19, 18, 17, 16, 15},
                   1,
                   13,
                   320,
                   40,
                   2560,
                   8,
                   40,
                   Security::Pins,
                   2,
                   5,
                   0};
// PAL20L10: rows on 2-5, columns on 6-11, outputs 23 down to 14.
const Layout k20L10{"PAL20L10",
                    24,
                    24,
                    12,
                    {2, 3, 4, 5},
                    {6, 7, 8, 9, 10, 11},
                    {23, 22, 21, 20, 19, 18, 17, 16, 15, 14},
                    1,
                    13,
                    160,
                    40,
                    1600,
                    4,
                    40,
                    Security::RowCode,
                    0,
                    0,
                    15};
// The 20-pin parts written a word at a time; the security fuse at row 5,
// column 20 with the clock and enable at the programming voltage.
const Layout k16L8Word{"TIBPAL16L8",
                       20,
                       20,
                       10,
                       {2, 3, 4},
                       {5, 6, 7, 8, 9},
                       {19, 18, 17, 16, 15, 14, 13, 12},
                       1,
                       11,
                       256,
                       32,
                       2048,
                       8,
                       32,
                       Security::WordCode,
                       0,
                       0,
                       5,
                       20,
                       Protocol::WordPulse,
                       PldLogicKind::Cells16L8};

// The pins of a layout as the decoder reads them: powered up to the VCC
// limit, harmed above it.
CellPins PinsOf(const char* prefix, int pins, int vcc, int gnd, int vccMaxMv) {
    CellPins p{prefix, pins, vcc, gnd};
    p.vccMaxMv = vccMaxMv;
    p.vccHarmMv = vccMaxMv;
    return p;
}

// The fuses of a one-time cell part: one bit a fuse (1 blown) with the
// security fuse in the last byte. The socket's stuck-bit fault names a fuse
// that never opens.
class FuseCells : public ParallelCellPld {
public:
    FuseCells(const CellPins& pins, std::size_t fuses)
        : ParallelCellPld(pins, CellKind::OneTime, (fuses + 7) / 8 + 1) {}

protected:
    bool Blown(std::uint32_t f) const { return Programmed(f); }
    // A blow pulse on fuse f; -2 the security fuse, other negatives none.
    void Blow(SocketPins& s, int fuse) {
        if (fuse == -2) {
            Security() = 1;
            return;
        }
        if (fuse < 0) return;
        const auto f = static_cast<std::uint32_t>(fuse);
        const auto& faults = s.SocketFaults();
        Pulse(f, faults.stuckBitMask && faults.stuckBitAddr == f);
    }
};

class PalCells : public FuseCells {
public:
    explicit PalCells(const Layout& l) : FuseCells(PinsOf(l.prefix, l.pins, l.vcc, l.gnd, kVccMaxMv), l.fuses), l_(l) {
        if (l.logic != PldLogicKind::None) SetLogic(l.logic);
    }

    void PinsChanged(SocketPins& s) override {
        HarmCheck(s);
        const bool powered = Powered(s);
        if (l_.protocol == Protocol::WordPulse) return WordPulse(s, powered);
        const bool enable = Mv(s, l_.enable) >= kEnableMinMv;
        const bool clockHv = Mv(s, l_.clock) >= kEnableMinMv;
        int hot = -1;
        for (std::size_t k = 0; k < l_.data.size(); ++k)
            if (Mv(s, l_.data[k]) >= kBlowMinMv) hot = static_cast<int>(k);

        // Blow and security pulses count on their rising edge.
        const int row = Code(s, l_.row), col = Code(s, l_.column);
        int blow = -1;  // fuse being blown, -2 the security fuse
        if (powered && enable && clockHv && hot >= 0) {
            if (l_.security == Security::RowCode && row == l_.secRow && hot == 0)
                blow = -2;
            else if (row < l_.rows && col < l_.columns)
                blow = static_cast<int>(Fuse(row, col, hot));
        }
        if (powered && l_.security == Security::Pins && Mv(s, l_.secHv) >= kBlowMinMv &&
            Mv(s, l_.secEn) >= kEnableMinMv)
            blow = -2;
        if (blow != blowing_ && blow != -1) Blow(s, blow);
        blowing_ = blow;

        if (RunLogicIfIdle(s, powered)) return;
        const bool read = powered && enable && !clockHv && hot < 0 && Level(s, l_.clock) == 1;
        ShowWord(s, read, row, col);
    }

private:
    void WordPulse(SocketPins& s, bool powered) {
        const bool enable = Mv(s, l_.enable) >= kEnableMinMv;
        const bool clockHv = Mv(s, l_.clock) >= kEnableMinMv;
        const int row = Code(s, l_.row), col = Code(s, l_.column);
        const bool inArray = row < l_.rows && col < l_.columns;
        if (powered && enable && clockHv && row == l_.secRow && col == l_.secColumn) Security() = 1;
        unsigned hot = 0;
        if (powered && enable && !clockHv && inArray)
            for (std::size_t k = 0; k < l_.data.size(); ++k)
                if (s.DrivenLevel(Sock(l_.data[k])) == 1) hot |= 1u << k;
        for (std::size_t k = 0; k < l_.data.size(); ++k)
            if ((hot >> k) & 1 && !((hotLanes_ >> k) & 1))
                Blow(s, static_cast<int>(Fuse(row, col, static_cast<int>(k))));
        hotLanes_ = hot;
        if (RunLogicIfIdle(s, powered)) return;
        ShowWord(s, powered && clockHv && !enable, row, col);
    }
    // The addressed word on the outputs: 1 for every intact fuse.
    void ShowWord(SocketPins& s, bool read, int row, int col) {
        const bool inArray = row < l_.rows && col < l_.columns;
        for (std::size_t k = 0; k < l_.data.size(); ++k) {
            int level = -1;
            if (read) level = inArray && !Secured() && !Blown(Fuse(row, col, static_cast<int>(k))) ? 1 : 0;
            s.Drive(Sock(l_.data[k]), level);
        }
    }
    // The code on address pins; a pin at the programming voltage is a digit
    // of 2 in base 3 (the two-level groups never reach it while selecting).
    int Code(SocketPins& s, const std::vector<int>& pins) const {
        int code = 0, weight = 1;
        bool ternary = false;
        for (int p : pins) ternary |= Mv(s, p) >= kEnableMinMv;
        for (int p : pins) {
            const int digit = Mv(s, p) >= kEnableMinMv ? 2 : Level(s, p);
            code += digit * weight;
            weight *= ternary ? 3 : 2;
        }
        return code;
    }
    std::uint32_t Fuse(int row, int col, int lane) const {
        return static_cast<std::uint32_t>(col) + l_.fusesPerRow * static_cast<std::uint32_t>(row) +
               l_.fusesPerLane * static_cast<std::uint32_t>(lane);
    }

    Layout l_;
    int blowing_ = -1;
    unsigned hotLanes_ = 0;
};

// Fuse PALs blown through their outputs: the select-enable pin on the
// programming supply (about 10.5 V) opens the address inputs, some of which
// take three levels; with the program-enable pin low the outputs show the
// addressed word. A blow holds the program-enable pin high with the fuse's
// output on the programming supply and VCC raised above 8 V; the security
// fuse opens with its own pins on the programming supply under the same
// pulse.
enum class Decode { Binary, ThreeLevel, ColumnStates };

struct OutputLayout {
    const char* prefix;
    int pins, vcc, gnd;
    std::vector<int> outputs;  // output k
    std::vector<int> row;      // Binary: bit 0 first; ThreeLevel: most significant digit first
    Decode rowDecode;
    std::vector<int> column;
    Decode columnDecode;
    int selectEnable, programEnable;
    bool blowNeedsSelect;
    std::vector<int> securityPins;  // all on the programming supply under a pulse
    std::uint32_t perRow, perLane, fuses;
    int rows, columns;
    // Where the map is not rows by columns: the fuse of a cell's output (-1
    // none), and the cell and output of the security fuse.
    int (*fuse)(int row, int column, int output) = nullptr;
    int secRow = -1, secColumn = -1, secOutput = -1;
    int securedLevel = 0;                     // what every output of a secured part shows
    PldLogicKind logic = PldLogicKind::None;  // works as logic while no pin is above 7 V
};

// The 22V10 layout: term codes 0 to 15 the product terms after the
// output-enable term; 16 the output-enable term; 20 the reset and preset
// rows; 17 the two select fuses of each output (columns 44, 45) and, on the
// larger map, one more each (column 46).
constexpr std::array<int, 10> k22V10Terms{8, 10, 12, 14, 16, 16, 14, 12, 10, 8};
constexpr std::array<int, 10> k22V10Base{44, 440, 924, 1496, 2156, 2904, 3652, 4312, 4884, 5368};
int Fuse22V10(int t, int a, int i) {
    const auto k = static_cast<std::size_t>(i);
    if (t == 20) return a < 44 ? (i == 1 ? a : (i == 8 ? 5764 + a : -1)) : -1;
    if (t == 16) return a < 44 ? k22V10Base[k] + a : -1;
    if (t >= 0 && t < 16) return a < 44 && t + 1 <= k22V10Terms[k] ? k22V10Base[k] + 44 * (t + 1) + a : -1;
    if (t == 17) {
        if (a == 44 || a == 45) return 5808 + 2 * i + (a - 44);
        if (a == 46) return 5828 + i;
    }
    return -1;
}

constexpr int kSelectMinMv = 9000, kRaisedVccMv = 8000, kRaisedVccMaxMv = 11000;

const OutputLayout kOut16L8{"DMPAL16L8",
                            20,
                            20,
                            10,
                            {19, 18, 17, 16, 15, 14, 13, 12},
                            {7, 8},
                            Decode::ThreeLevel,
                            {2, 3, 4, 5},
                            Decode::ThreeLevel,
                            9,
                            11,
                            true,
                            {9, 7, 8, 13},
                            32,
                            256,
                            2048,
                            8,
                            32,
                            nullptr,
                            -1,
                            -1,
                            -1,
                            0,
                            PldLogicKind::Cells16L8};
const OutputLayout kOutAm16L8{"AMPAL16L8",
                              20,
                              20,
                              10,
                              {19, 18, 17, 16, 15, 14, 13, 12},
                              {6, 7, 8},
                              Decode::Binary,
                              {2, 3, 4, 5},
                              Decode::ColumnStates,
                              9,
                              11,
                              true,
                              {9, 4, 6},
                              32,
                              256,
                              2048,
                              8,
                              32,
                              nullptr,
                              -1,
                              -1,
                              -1,
                              1,
                              PldLogicKind::Cells16L8};
const OutputLayout kOut20L8{"DMPAL20L8",
                            24,
                            24,
                            12,
                            {22, 21, 20, 19, 18, 17, 16, 15},
                            {10, 9, 8},
                            Decode::Binary,
                            {7, 6, 5, 4, 3, 2},
                            Decode::Binary,
                            11,
                            13,
                            false,
                            {11, 10},
                            40,
                            320,
                            2560,
                            8,
                            40};
const OutputLayout kOutTerms20L8{"AMPAL20L8",
                                 24,
                                 24,
                                 12,
                                 {22, 21, 20, 19, 18, 17, 16, 15},
                                 {9, 10},
                                 Decode::ThreeLevel,
                                 {2, 3, 4, 5},
                                 Decode::ThreeLevel,
                                 11,
                                 13,
                                 true,
                                 {11, 9, 10, 16},
                                 40,
                                 320,
                                 2560,
                                 8,
                                 40};
const OutputLayout kOut22V10{"PAL22V10",
                             24,
                             24,
                             12,
                             {23, 22, 21, 20, 19, 18, 17, 16, 15, 14},
                             {2, 3, 4, 5},
                             Decode::Binary,
                             {6, 7, 8, 9, 10},
                             Decode::Binary,
                             11,
                             13,
                             true,
                             {},
                             0,
                             0,
                             5838,
                             0,
                             0,
                             Fuse22V10,
                             21,
                             0,
                             1,
                             0,
                             PldLogicKind::Cells22V10};

class OutputPulseCells : public FuseCells {
public:
    explicit OutputPulseCells(const OutputLayout& l)
        : FuseCells(PinsOf(l.prefix, l.pins, l.vcc, l.gnd, kRaisedVccMaxMv), l.fuses), l_(l) {
        SetLogic(l.logic);
    }

    void PinsChanged(SocketPins& s) override {
        HarmCheck(s);
        const bool powered = Powered(s);
        const bool raised = Mv(s, l_.vcc) >= kRaisedVccMv;
        const bool select = Mv(s, l_.selectEnable) >= kSelectMinMv;
        const bool program = Level(s, l_.programEnable) == 1;
        int hot = -1;
        for (std::size_t k = 0; k < l_.outputs.size(); ++k)
            if (Mv(s, l_.outputs[k]) >= kSelectMinMv) hot = static_cast<int>(k);
        const int row = Decoded(s, l_.row, l_.rowDecode), col = Decoded(s, l_.column, l_.columnDecode);

        int blow = -1;  // the fuse under a pulse, -2 the security fuse
        if (powered && raised && program) {
            bool all = !l_.securityPins.empty();
            for (int p : l_.securityPins) all = all && Mv(s, p) >= kSelectMinMv;
            if (all || (row == l_.secRow && col == l_.secColumn && hot == l_.secOutput && select))
                blow = -2;
            else if (hot >= 0 && (select || !l_.blowNeedsSelect))
                blow = FuseAt(row, col, hot);
        }
        if (blow != blowing_ && blow != -1) Blow(s, blow);
        blowing_ = blow;

        if (RunLogicIfIdle(s, powered)) return;
        const bool read = powered && !raised && select && !program && hot < 0;
        for (std::size_t k = 0; k < l_.outputs.size(); ++k) {
            int level = -1;
            if (read) {
                const int f = FuseAt(row, col, static_cast<int>(k));
                level = Secured() ? l_.securedLevel : (f >= 0 && !Blown(static_cast<std::uint32_t>(f)) ? 1 : 0);
            }
            s.Drive(Sock(l_.outputs[k]), level);
        }
    }

private:
    int State(SocketPins& s, int pin) const { return Mv(s, pin) >= kSelectMinMv ? 2 : Level(s, pin); }
    int Decoded(SocketPins& s, const std::vector<int>& pins, Decode d) const {
        int v = 0;
        switch (d) {
            case Decode::Binary:
                // A pin on the programming supply counts twice its weight.
                for (std::size_t i = 0; i < pins.size(); ++i) v += State(s, pins[i]) << i;
                return v;
            case Decode::ThreeLevel:
                for (int p : pins) v = v * 3 + State(s, p);
                return v;
            case Decode::ColumnStates: {
                // Pins 2 to 5 carry bits 0 to 3; columns 16 to 23 put the
                // third pin's place on the supply at pin 5, 24 to 31 at pin 4
                // with bit 2 moved to pin 5.
                const int a = State(s, pins[0]), b = State(s, pins[1]), c = State(s, pins[2]), e = State(s, pins[3]);
                if (a == 2 || b == 2) return -1;
                if (c == 2) return e == 2 ? -1 : 24 + a + 2 * b + 4 * e;
                if (e == 2) return 16 + a + 2 * b + 4 * c;
                return a + 2 * b + 4 * c + 8 * e;
            }
        }
        return -1;
    }
    int FuseAt(int row, int col, int k) const {
        if (l_.fuse) return l_.fuse(row, col, k);
        if (row < 0 || row >= l_.rows || col < 0 || col >= l_.columns) return -1;
        return static_cast<int>(l_.perRow * static_cast<std::uint32_t>(row) + static_cast<std::uint32_t>(col) +
                                l_.perLane * static_cast<std::uint32_t>(k));
    }

    OutputLayout l_;
    int blowing_ = -1;
};

// Fuse arrays read and blown one fuse at a time: row and column codes on the
// address pins (a ground-switched pin reads 0), the supply pin on only while a
// fuse is handled, the strobe active (low, or switched to ground) to read the
// fuse on the output: 0 intact, 1 blown. A blow is the strobe's pulse with the
// programming pin at 12 V and up (and, where the part has one, the blow
// enable high); the security fuse opens with the strobe and the programming
// supply on its own pin. The array is kept by physical cell, row code times
// the column codes plus column code; the stuck-bit fault's address and the
// pulses a fuse needs count in the same cells. The programmer reads and
// blows the fuses with VCC raised (8.7 V); at the operating level, with no
// pin above 7 V, the PAL16L8B works as its 16L8 logic instead.
struct SingleLayout {
    const char* prefix;
    int pins, vcc, gnd;
    std::vector<int> row, column;  // bit 0 first
    int output, strobe;
    int vpp, blowEnable, securityPin;  // 0: none
    // Works as this logic while no pin is above 7 V; fuse n of its JEDEC map
    // is the cell at row code n / jedecColumns, column code n % jedecColumns.
    PldLogicKind logic = PldLogicKind::None;
    int jedecColumns = 0;
};

constexpr int kVppMinMv = 12000;

const SingleLayout k153{"82S153", 20, 20, 10, {6, 5, 4, 3, 2, 1}, {15, 14, 13, 12, 9, 8, 7}, 16, 11, 18, 17, 0};
const SingleLayout k173{"PLS173", 24, 24, 12, {1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11, 14, 15}, 20, 13, 22, 0, 0};
const SingleLayout k16L8B{
    "PAL16L8B", 20, 20, 10, {2, 3, 4, 5, 6, 7, 8}, {9, 12, 13, 14, 15, 16}, 18, 11, 1, 0, 2, PldLogicKind::Cells16L8,
    32};
const SingleLayout k20L8B{"PAL20L8B", 24, 24, 12, {2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 14, 15, 16}, 22, 13, 1, 0, 2};

class SingleFuseCells : public FuseCells {
public:
    explicit SingleFuseCells(const SingleLayout& l)
        : FuseCells(Pins(l), std::size_t{1} << (l.row.size() + l.column.size())), l_(l) {
        if (l.logic != PldLogicKind::None)
            SetLogic(l.logic, [this](int n) {
                const auto row = static_cast<std::uint32_t>(n / l_.jedecColumns);
                const auto col = static_cast<std::uint32_t>(n % l_.jedecColumns);
                return Blown(row << l_.column.size() | col);
            });
    }

    void PinsChanged(SocketPins& s) override {
        HarmCheck(s);
        const bool powered = Powered(s);
        const bool strobe = Level(s, l_.strobe) == 0;  // low, or switched to ground
        const bool vpp = Mv(s, l_.vpp) >= kVppMinMv;
        const bool enabled = l_.blowEnable == 0 || Level(s, l_.blowEnable) == 1;
        const std::uint32_t cell = Cell(s);
        int blow = -1;
        if (powered && strobe && l_.securityPin && Mv(s, l_.securityPin) >= kVppMinMv)
            blow = -2;
        else if (powered && strobe && vpp && enabled)
            blow = static_cast<int>(cell);
        if (blow != blowing_ && blow != -1) Blow(s, blow);
        blowing_ = blow;
        if (RunLogicIfIdle(s, powered)) return;
        const bool read = powered && strobe && !vpp;
        s.Drive(Sock(l_.output), read ? (Secured() || Blown(cell) ? 1 : 0) : -1);
    }

private:
    static CellPins Pins(const SingleLayout& l) {
        CellPins p = PinsOf(l.prefix, l.pins, l.vcc, l.gnd, kRaisedVccMaxMv);
        p.groundSwitchedReadsLow = true;
        return p;
    }
    std::uint32_t Cell(SocketPins& s) const { return (Bits(s, l_.row) << l_.column.size()) | Bits(s, l_.column); }

    SingleLayout l_;
    int blowing_ = -1;
};

// Fuse PALs with VIHH input selection (24 pins): every input but one at VIHH
// (9 V and up), the free input's level and the line-pair pin give the line,
// pin A or pin B at VIHH the half of the array, the term-select pins on VIHH
// the term of each output. With VCC at its operating level the half's
// outputs show their fuses (1 intact); with VCC raised above 9 V an output
// on VIHH blows its fuse. The security fuse needs a pulse of 15 V and up on
// pin A and on pin B with VCC raised. The array is kept as term x 40 + line.
struct VihhLayout {
    const char* prefix;
    int pins, vcc, gnd, a, b;
    std::vector<int> inputs, termsLow, termsHigh, outLow, outHigh;
    int pairLow, pairHigh;
};

constexpr int kVihhMinMv = 9000, kSecurityPulseMv = 15000, kSecurityVccMv = 6500, kVihhVccMaxMv = 13000;

const VihhLayout kVihh24{"PAL12L10",
                         24,
                         24,
                         12,
                         1,
                         13,
                         {2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                         {15, 16, 17},
                         {22, 21, 20},
                         {23, 22, 21, 20, 19},
                         {18, 17, 16, 15, 14},
                         14,
                         23};

class VihhCells : public FuseCells {
public:
    explicit VihhCells(const VihhLayout& l)
        : FuseCells(PinsOf(l.prefix, l.pins, l.vcc, l.gnd, kVihhVccMaxMv), 80 * 40), l_(l) {}

    // The security byte: bit 0 pin A's security pulse, bit 1 pin B's.
    bool Secured() const override { return Security() == 3; }

    void PinsChanged(SocketPins& s) override {
        HarmCheck(s);
        const int vcc = Mv(s, l_.vcc);
        const bool powered = Powered(s);
        const bool raised = vcc >= kVihhMinMv;
        const int a = Mv(s, l_.a), b = Mv(s, l_.b);
        // The security pulses: one on each pin.
        if (powered && vcc >= kSecurityVccMv) {
            if (a >= kSecurityPulseMv) Security() |= 1;
            if (b >= kSecurityPulseMv) Security() |= 2;
        }
        int half = -1;
        if (a >= kVihhMinMv && a < kSecurityPulseMv && b < kVihhMinMv) half = 0;
        if (b >= kVihhMinMv && b < kSecurityPulseMv && a < kVihhMinMv) half = 1;
        int free = -1, atVihh = 0;
        for (std::size_t j = 0; j < l_.inputs.size(); ++j) {
            if (Mv(s, l_.inputs[j]) >= kVihhMinMv)
                ++atVihh;
            else
                free = static_cast<int>(j);
        }
        const bool selected = powered && half >= 0 && atVihh == static_cast<int>(l_.inputs.size()) - 1;
        const auto& outs = half == 1 ? l_.outHigh : l_.outLow;
        int term = 0, line = 0, hot = -1;
        if (selected) {
            const auto& sel = half == 1 ? l_.termsHigh : l_.termsLow;
            for (std::size_t i = 0; i < sel.size(); ++i) term |= (Mv(s, sel[i]) >= kVihhMinMv ? 1 : 0) << i;
            const int pair = Mv(s, half == 1 ? l_.pairHigh : l_.pairLow) >= kVihhMinMv ? 1 : 0;
            line = 4 * free + 2 * pair + Level(s, l_.inputs[static_cast<std::size_t>(free)]);
            for (std::size_t i = 0; i < outs.size(); ++i)
                if (Mv(s, outs[i]) >= kVihhMinMv) hot = static_cast<int>(i);
        }
        int blow = -1;
        if (selected && raised && hot >= 0) blow = Cell(half, hot, term, line);
        if (blow != blowing_ && blow >= 0) Blow(s, blow);
        blowing_ = blow;
        const bool read = selected && !raised && hot < 0;
        for (int p : l_.outLow) s.Drive(Sock(p), -1);
        for (int p : l_.outHigh) s.Drive(Sock(p), -1);
        if (read)
            for (std::size_t i = 0; i < outs.size(); ++i) {
                const bool blown =
                    !Secured() && Blown(static_cast<std::uint32_t>(Cell(half, static_cast<int>(i), term, line)));
                s.Drive(Sock(outs[i]), blown ? 0 : 1);
            }
    }

private:
    static int Cell(int half, int output, int term, int line) { return (40 * half + 8 * output + term) * 40 + line; }

    VihhLayout l_;
    int blowing_ = -1;
};

// The field-programmable logic array (28 pins): 16 inputs, 48 terms, 8
// outputs. The polarity fuses are read on the outputs with VCC above 8 V and
// every input high, and blown with VCC off and the output above 15 V. With 15
// inputs above 9 V and VCC at its operating level the AND array is addressed:
// the term on outputs 0 to 5, the line by the free input (high: the true
// line); the chip enable above 9 V reads the fuse on output 7, or blows it
// with the fuse enable above 15 V. With VCC above 8 V, no input on the supply
// and inputs 6 to 15 low, the term on inputs 0 to 5 reads the OR array on the
// outputs (through each output's polarity) with the chip enable low, and an
// output above 9 V blows its OR fuse under the chip enable and fuse enable.
// The array is kept in the map's order: AND 40t + c, OR 40t + 32 + k,
// polarity 1920 + k; 1 blown.
struct FplaLayout {
    const char* prefix;
    std::vector<int> inputs, outputs;
    int chipEnable, fuseEnable, vcc, gnd;
};
const FplaLayout kFpla{
    "82S100", {9, 8, 7, 6, 5, 4, 3, 2, 27, 26, 25, 24, 23, 22, 21, 20}, {18, 17, 16, 15, 13, 12, 11, 10}, 19, 1, 28,
    14};
constexpr int kFplaPins = 28, kFplaHvMv = 9000, kFplaFuseEnableMv = 15000, kFplaOffMv = 1000;

class FplaCells : public FuseCells {
public:
    explicit FplaCells(const FplaLayout& l)
        : FuseCells(PinsOf(l.prefix, kFplaPins, l.vcc, l.gnd, kRaisedVccMaxMv), 1928), l_(l) {}

    bool Secured() const override { return false; }

    void PinsChanged(SocketPins& s) override {
        HarmCheck(s);
        const int vcc = Mv(s, l_.vcc);
        const bool grounded = Mv(s, l_.gnd) == 0;
        const bool off = vcc < kFplaOffMv, normal = vcc >= kVccMinMv && vcc < kRaisedVccMv,
                   high = vcc >= kRaisedVccMv && vcc <= kRaisedVccMaxMv;
        const bool ceHv = Mv(s, l_.chipEnable) >= kFplaHvMv, ceLow = !ceHv && Level(s, l_.chipEnable) == 0;
        const bool fe = Mv(s, l_.fuseEnable) >= kFplaFuseEnableMv;
        int atHv = 0, free = -1;
        std::uint32_t in = 0;
        for (std::size_t j = 0; j < l_.inputs.size(); ++j) {
            if (Mv(s, l_.inputs[j]) >= kFplaHvMv)
                ++atHv;
            else
                free = static_cast<int>(j);
            in |= static_cast<std::uint32_t>(Level(s, l_.inputs[j])) << j;
        }
        int hot = -1;
        for (std::size_t k = 0; k < l_.outputs.size(); ++k)
            if (Mv(s, l_.outputs[k]) >= kFplaHvMv) hot = static_cast<int>(k);

        int blow = -1;
        std::vector<int> drive(l_.outputs.size(), -1);
        if (grounded && off && hot >= 0 && Mv(s, l_.outputs[static_cast<std::size_t>(hot)]) >= kFplaFuseEnableMv) {
            blow = static_cast<int>(1920 + hot);
        } else if (grounded && normal && atHv == 15) {
            int term = 0;
            for (int b = 0; b < 6; ++b)
                term |= (s.DrivenLevel(Sock(l_.outputs[static_cast<std::size_t>(b)])) == 1 ? 1 : 0) << b;
            const int line = 2 * free + (Level(s, l_.inputs[static_cast<std::size_t>(free)]) ? 0 : 1);
            const int fuse = term < 48 ? 40 * term + line : -1;
            if (fuse >= 0 && ceHv && fe) blow = fuse;
            if (fuse >= 0 && ceHv && !fe) drive[7] = Fuse(static_cast<std::uint32_t>(fuse));
        } else if (grounded && high && atHv == 0) {
            const int term = static_cast<int>(in & 0x3F);
            if ((in >> 6) == 0x3FF && ceLow) {
                for (std::size_t k = 0; k < drive.size(); ++k) drive[k] = Fuse(static_cast<std::uint32_t>(1920 + k));
            } else if ((in >> 6) == 0 && term < 48) {
                if (hot >= 0 && ceHv && fe) blow = 40 * term + 32 + hot;
                if (ceLow)
                    for (std::size_t k = 0; k < drive.size(); ++k)
                        drive[k] = Fuse(static_cast<std::uint32_t>(40 * term + 32) + static_cast<std::uint32_t>(k)) ^
                                   (Fuse(static_cast<std::uint32_t>(1920 + k)) ^ 1);
            }
        }
        if (blow != blowing_ && blow >= 0) Blow(s, blow);
        blowing_ = blow;
        for (std::size_t k = 0; k < drive.size(); ++k) s.Drive(Sock(l_.outputs[k]), hot < 0 ? drive[k] : -1);
    }

private:
    int Fuse(std::uint32_t f) const { return Blown(f) ? 1 : 0; }

    FplaLayout l_;
    int blowing_ = -1;
};

struct Registrars {
    Registrars() {
        for (const Layout* l : {&k16L8, &k16R8, &k16R6, &k16R4, &k20L8, &k20L10, &k16L8Word})
            RegisterChipModel(l->prefix, [l] { return std::make_unique<PalCells>(*l); });
        for (const SingleLayout* l : {&k153, &k173, &k16L8B, &k20L8B})
            RegisterChipModel(l->prefix, [l] { return std::make_unique<SingleFuseCells>(*l); });
        for (const char* name : {"PLS153", "PLS155", "PLS157", "PLS159"})
            RegisterChipModel(name, [] { return std::make_unique<SingleFuseCells>(k153); });
        for (const char* name : {"82S100", "82S101", "PLS100", "PLS101"})
            RegisterChipModel(name, [] { return std::make_unique<FplaCells>(kFpla); });
        for (const char* name :
             {"PAL12L10", "PAL14L8", "PAL16L6", "PAL20L2", "VIHH-PAL-1600", "VIHH-PAL-2560", "VIHH-PAL-3200"})
            RegisterChipModel(name, [] { return std::make_unique<VihhCells>(kVihh24); });
        for (const OutputLayout* l : {&kOut16L8, &kOutAm16L8, &kOut20L8, &kOutTerms20L8, &kOut22V10})
            RegisterChipModel(l->prefix, [l] { return std::make_unique<OutputPulseCells>(*l); });
    }
};
const Registrars kRegistrars;

}  // namespace

PalCellsChip* AsPalCells(ChipModel* chip) { return dynamic_cast<PalCellsChip*>(chip); }

}  // namespace fennick::sim
