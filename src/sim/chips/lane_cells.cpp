// EPROM-cell and one-time logic arrays reached a cell of lanes at a time.
// Powered, with the read strobe low and no pulse on, the data pins show the
// addressed cell: a programmed lane low (high on the parts that read
// without inversion), the others high. With the programming supply on its
// pin, each rising edge of the pulse pin at the high voltage programs the
// lanes whose data pins are driven high; a lane may ask for several pulses.
// Security is either a cell of the array (programmed, the part is secured)
// or a set of pins lifted to the high voltage together. A secured part shows
// every lane programmed. Thresholds are our reading of the makers'
// programming sequences, not checked against their data sheets
// (unconfirmed).
//
// The image: two bytes a key (lanes 0-15, 1 programmed), then one byte for
// the security state.
#include "sim/chips/lane_cells.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/chip_model.h"
#include "sim/chips/parallel_cells.h"

namespace fennick::sim {
namespace {

constexpr int kVccMinMv = 4000, kVccMaxMv = 7000;
constexpr int kHighVoltageMv = 9500;       // a select, the pulse and the programming supply count from here
constexpr std::uint64_t kMinPulseUs = 50;  // a shorter pulse programs nothing

// Pins are socket pins.
struct LaneLayout {
    const char* prefix;
    int pins, vcc, gnd;  // package pins, for the probe
    std::vector<int> address, selects, data;
    int strobe, pulse, vpp;         // vpp 0: programming needs no supply pin
    std::vector<int> securityPins;  // all at the high voltage at once secure the part
    int secKey = -1, secLane = 0;   // or this cell's lane, programmed
    bool readsHigh = false;         // a programmed lane reads high
    int pinMaxMv = 14500;
    // Works as this logic while no pin is above 7 V; the store cell
    // (LaneCellId) of fuse n of its JEDEC map.
    PldLogicKind logic = PldLogicKind::None;
    std::uint32_t (*logicCell)(int fuse) = nullptr;
};

// The 20-pin word array's map (16L8 and 16R8): fuse 256 L + 32 row +
// column is lane L of the key row + 8 x column (row on the first three
// address pins).
std::uint32_t WordArray16Cell(int fuse) {
    const auto n = static_cast<std::uint32_t>(fuse);
    return LaneCellId((n / 32) % 8 | (n % 32) << 3, static_cast<int>(n / 256));
}

// Where fuse n of the 22V10 JEDEC map sits: the reset row or the preset row
// (column 0-43), the output-enable term or product term `index` of output
// lane `lane`, or select fuse `index` (S0, S1) of that lane.
struct Place22V10 {
    enum Row { Reset, Preset, Enable, Term, Select } row = Reset;
    int lane = 0, index = 0, column = 0;
};
constexpr std::array<int, 10> k22V10Terms{8, 10, 12, 14, 16, 16, 14, 12, 10, 8};
constexpr std::uint32_t kNoCell = 0xFFFFFFFF;  // a fuse the part has no cell for

std::optional<Place22V10> PlaceOf22V10(int n) {
    constexpr int kColumns = 44, kPreset = 5764, kSelects = 5808, kEnd = 5828;
    if (n < 0 || n >= kEnd) return std::nullopt;
    if (n < kColumns) return Place22V10{Place22V10::Reset, 0, 0, n};
    if (n >= kSelects) return Place22V10{Place22V10::Select, (n - kSelects) / 2, (n - kSelects) % 2, 0};
    if (n >= kPreset) return Place22V10{Place22V10::Preset, 0, 0, n - kPreset};
    // Each lane's rows from the first output's enable term on.
    int row = n / kColumns - 1;
    const int column = n % kColumns;
    for (int lane = 0; lane < static_cast<int>(k22V10Terms.size()); ++lane) {
        const int terms = k22V10Terms[static_cast<std::size_t>(lane)];
        if (row == 0) return Place22V10{Place22V10::Enable, lane, 0, column};
        if (row <= terms) return Place22V10{Place22V10::Term, lane, row - 1, column};
        row -= terms + 1;
    }
    return std::nullopt;
}

// The cell of a 22V10 fuse on the ten-lane parts: the address code and
// selects (bit 0 pin 17, bit 1 pin 23) of the cell, from the place.
struct LaneCell22V10 {
    std::uint32_t address;
    unsigned selects;
    int lane;
};
template <LaneCell22V10 (*Cell)(const Place22V10&)>
std::uint32_t LaneCell22V10Id(int fuse) {
    const auto p = PlaceOf22V10(fuse);
    if (!p) return kNoCell;
    const LaneCell22V10 c = Cell(*p);
    // A select pin at the high voltage also reads as its address bit (pin 17
    // bit 3, pin 23 bit 9).
    const std::uint32_t address = c.address | ((c.selects & 1) ? 1u << 3 : 0u) | ((c.selects & 2) ? 1u << 9 : 0u);
    return LaneCellId(LaneCellKey(address, c.selects, 10), c.lane);
}

// Where a lane model keeps each kind of 22V10 fuse: the row and column
// fields of the cell address, and per kind of fuse its row, the selects it
// takes and its lane.
struct LaneLayout22V10 {
    int rowShift, columnShift;
    int resetRow;
    unsigned resetSelects;
    int resetLane, presetRow;
    unsigned presetSelects;
    int presetLane, enableRow;
    unsigned enableSelects;
    int selectRowBase, selectRowStep, selectColumn;
    unsigned selectSelects;
};

template <const LaneLayout22V10& L>
LaneCell22V10 LayoutCell(const Place22V10& p) {
    const auto at = [](int row, int column) {
        return static_cast<std::uint32_t>(row) << L.rowShift | static_cast<std::uint32_t>(column) << L.columnShift;
    };
    switch (p.row) {
        case Place22V10::Reset:
            return {at(L.resetRow, p.column), L.resetSelects, L.resetLane};
        case Place22V10::Preset:
            return {at(L.presetRow, p.column), L.presetSelects, L.presetLane};
        case Place22V10::Enable:
            return {at(L.enableRow, p.column), L.enableSelects, p.lane};
        case Place22V10::Term:
            return {at(p.index, p.column), 0u, p.lane};
        case Place22V10::Select:
            return {at(L.selectRowBase + L.selectRowStep * p.index, L.selectColumn), L.selectSelects, p.lane};
    }
    return {};
}

// Row on pins 14-17, column on 18-23 (PALC22V10, PALC22V10B): the terms in
// rows 0-15, the enable terms in row 0 with pin 17 selected, the select
// fuses at column 63 rows 1 (S0) and 2 (S1), the reset and preset rows in
// row 3 on lanes 1 and 8.
constexpr LaneLayout22V10 kRowsLow{0, 4, 3, 1, 1, 3, 1, 8, 0, 1, 1, 1, 63, 1};
// Column on pins 14-19, row on 20-23 (PALC22V10D, TICPAL22V10): the terms
// in rows 0-15, the enable terms in row 7 with pin 23 selected, the select
// fuses in rows 0 (S0) and 2 (S1) of column 0 (PALC22V10D) or 63
// (TICPAL22V10) with pin 23, the reset and preset rows in row 15 on lanes 3
// and 6.
constexpr LaneLayout22V10 kRowsHighSelect0{6, 0, 15, 0, 3, 15, 0, 6, 7, 2, 0, 2, 0, 2};
constexpr LaneLayout22V10 kRowsHighSelect63{6, 0, 15, 0, 3, 15, 0, 6, 7, 2, 0, 2, 63, 2};

// The bipolar part's fields (A the column on pins 18-23, B the row on
// 14-17, the select as bit 10): the terms in rows 0-15, the enable terms in
// row 0 selected, the select fuses at column 63 rows 1 (S0) and 2 (S1)
// selected, the reset and preset rows in row 3 selected on lanes 1 and 8.
std::uint32_t BitBlow22V10Cell(int fuse) {
    const auto p = PlaceOf22V10(fuse);
    if (!p) return kNoCell;
    // The select pin is field B's bit 3 too.
    const auto key = [](int a, int b, bool select) {
        return static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(select ? b | 8 : b) << 6 |
               (select ? 1u << 10 : 0u);
    };
    switch (p->row) {
        case Place22V10::Reset:
            return LaneCellId(key(p->column, 3, true), 1);
        case Place22V10::Preset:
            return LaneCellId(key(p->column, 3, true), 8);
        case Place22V10::Enable:
            return LaneCellId(key(p->column, 0, true), p->lane);
        case Place22V10::Term:
            return LaneCellId(key(p->column, p->index, false), p->lane);
        case Place22V10::Select:
            return LaneCellId(key(63, 1 + p->index, true), p->lane);
    }
    return kNoCell;
}

// 24-pin ten-lane parts: address pins 14-23, lanes on 35 down to 26, pin 25
// strobe and pulse, pin 13 the programming supply; pins 17 and 23 select.
LaneLayout TenLane(const char* prefix) {
    return {prefix,
            24,
            24,
            12,
            {14, 15, 16, 17, 18, 19, 20, 21, 22, 23},
            {17, 23},
            {35, 34, 33, 32, 31, 30, 29, 28, 27, 26},
            25,
            25,
            13,
            {}};
}
// The EPROM 22V10 whose security is cell (5, 63) with pin 17 selected, lane 1.
LaneLayout TenLaneSecuredByCell(const char* prefix, std::uint32_t address, unsigned selects) {
    LaneLayout l = TenLane(prefix);
    l.secKey = static_cast<int>(LaneCellKey(address, selects, 10));
    l.secLane = 1;
    return l;
}
LaneLayout TenLaneSecuredByPins(const char* prefix, bool readsHigh) {
    LaneLayout l = TenLane(prefix);
    l.securityPins = {15, 25};
    l.readsHigh = readsHigh;
    return l;
}

// The twelve-lane EPLD, bare and on its adapter: four row bits, the page
// pin and seven column bits; the row-bit-3 and column-bit-6 pins select;
// pin 24 strobes and pulses, pin 25 the programming supply. Security is
// cell (8, 255) of the upper page with both selects, lane 7.
LaneLayout TwelveLane(std::vector<int> address, std::vector<int> data) {
    LaneLayout l{"EPLD-12LANE", 48, 18, 20, std::move(address), {}, std::move(data), 24, 24, 25, {}};
    l.selects = {l.address[3], l.address[11]};
    l.secKey = static_cast<int>(LaneCellKey(8 | 1u << 4 | 127u << 5, 3, 12));
    l.secLane = 7;
    return l;
}

// The one-time word arrays: no selects; pin 25 strobes and pulses with the
// programming level on the holding pin; two pins at the high voltage secure.
LaneLayout WordArray(const char* prefix, int pins, std::vector<int> address, std::vector<int> data, int hold,
                     int secPin) {
    return {prefix, pins, pins, pins / 2, std::move(address), {}, std::move(data), 25, 25, hold, {secPin, 25}};
}

// How the lane parts' pins read: socket pins, a pin at the high voltage
// reads 1, a ground-switched one 0.
CellPins LanePins(const char* prefix, int pins, int vcc, int gnd, int pinMaxMv, int vccHarmMv) {
    CellPins p{prefix, pins, vcc, gnd, true, kVccMinMv, kVccMaxMv, kHighVoltageMv, true};
    p.groundSwitchedReadsLow = true;
    p.pinMaxMv = pinMaxMv;
    p.vccHarmMv = vccHarmMv;
    return p;
}

// The cells of a part, two bytes a key, then the security byte. A lane is
// bit 16 x key + lane of the store, which is also the cell that NeedPulses
// and PulsesGiven name (LaneCellId).
class LaneStore : public ParallelCellPld {
public:
    LaneStore(const CellPins& pins, std::size_t keys) : ParallelCellPld(pins, CellKind::OneTime, 2 * keys + 1) {}

protected:
    bool Programmed(std::uint32_t key, int lane) const { return ParallelCellPld::Programmed(LaneCellId(key, lane)); }
    // One pulse on a lane: it programs once the lane has had the pulses it
    // needs, unless the socket's stuck bit names it.
    void Pulse(SocketPins& s, std::uint32_t key, int lane) {
        const auto& faults = s.SocketFaults();
        ParallelCellPld::Pulse(LaneCellId(key, lane), faults.stuckBitMask && faults.stuckBitAddr == key &&
                                                          ((faults.stuckBitMask >> lane) & 1));
    }
};

class LaneCells : public LaneStore {
public:
    explicit LaneCells(LaneLayout l)
        : LaneStore(LanePins(l.prefix, l.pins, l.vcc, l.gnd, l.pinMaxMv, kVccMaxMv),
                    std::size_t{1} << (l.address.size() + l.selects.size())),
          l_(std::move(l)) {
        if (l_.logic != PldLogicKind::None)
            SetLogic(l_.logic, [this](int n) { return ParallelCellPld::Programmed(l_.logicCell(n)); });
    }
    // Parts whose pins move with the socket adapter: the layout for any
    // adapter other than 0.
    LaneCells(LaneLayout bare, LaneLayout adapted) : LaneCells(std::move(bare)) { adapted_ = std::move(adapted); }

    bool SeatOn(int adapter) override {
        if (adapter != 0 && !adapted_.data.empty()) l_ = adapted_;
        return true;
    }

    bool Secured() const override {
        if (Security() != 0) return true;
        return l_.secKey >= 0 && Programmed(static_cast<std::uint32_t>(l_.secKey), l_.secLane);
    }

    void PinsChanged(SocketPins& s) override {
        HarmCheck(s, "socket pin ");
        const bool powered = Powered(s);
        const std::uint32_t address = Bits(s, l_.address);
        unsigned selects = 0;
        for (std::size_t i = 0; i < l_.selects.size(); ++i)
            if (Hv(s, l_.selects[i])) selects |= 1u << i;
        const std::uint32_t key = LaneCellKey(address, selects, static_cast<int>(l_.address.size()));

        if (powered && !l_.securityPins.empty()) {
            bool all = true;
            for (int p : l_.securityPins) all = all && Hv(s, p);
            if (all) Security() = 1;
        }
        // A pulse programs the lanes driven high at its start once it has
        // lasted long enough.
        const bool pulse = powered && Hv(s, l_.pulse) && (l_.vpp == 0 || Hv(s, l_.vpp));
        if (pulse && !pulsing_) {
            pulseKey_ = key;
            pulseStart_ = s.NowUs();
            pulseLanes_ = 0;
            for (std::size_t k = 0; k < l_.data.size(); ++k)
                if (s.DrivenLevel(l_.data[k]) == 1 && !Hv(s, l_.data[k])) pulseLanes_ |= 1u << k;
        }
        if (!pulse && pulsing_ && s.NowUs() - pulseStart_ >= kMinPulseUs)
            for (std::size_t k = 0; k < l_.data.size(); ++k)
                if ((pulseLanes_ >> k) & 1) Pulse(s, pulseKey_, static_cast<int>(k));
        pulsing_ = pulse;

        if (RunLogicIfIdle(s, powered)) return;
        const bool read = powered && !Hv(s, l_.pulse) && s.DrivenLevel(l_.strobe) == 0;
        const bool secured = Secured();
        for (std::size_t k = 0; k < l_.data.size(); ++k) {
            int level = -1;
            if (read) {
                const bool programmed = secured || Programmed(key, static_cast<int>(k));
                level = programmed == l_.readsHigh ? 1 : 0;
            }
            s.Drive(l_.data[k], level);
        }
    }

private:
    LaneLayout l_, adapted_;
    bool pulsing_ = false;
    std::uint32_t pulseKey_ = 0, pulseLanes_ = 0;
    std::uint64_t pulseStart_ = 0;
};

// The bipolar array blown a fuse at a time (24 pins): field A on pins 18-23,
// field B on 14-17, pin 17 at the high voltage the row select. With pin 25
// at the read level (9.5 V and up) and pin 13 not, the lanes on pins 35 down
// to 26 show the cell, a blown fuse low. With pins 13 and 25 at that level,
// a data pin lifted to the blow level (14 V and up) blows its lane. The
// security fuse is lane 1 of field A 63, field B 5 with the select; a
// secured part shows every fuse blown.
constexpr int kBlowMv = 14000;
constexpr int kBitBlowPinMaxMv = 16500;

class BitBlowCells : public LaneStore {
public:
    explicit BitBlowCells(const char* prefix) : LaneStore(Pins(prefix), kKeys) {
        SetLogic(PldLogicKind::Cells22V10, [this](int n) { return ParallelCellPld::Programmed(BitBlow22V10Cell(n)); });
    }

    bool Secured() const override { return Programmed(kSecKey, 1); }

    void PinsChanged(SocketPins& s) override {
        HarmCheck(s, "socket pin ");
        const bool powered = Powered(s);
        const std::uint32_t a = Bits(s, kFieldA), b = Bits(s, kFieldB);
        const bool select = Hv(s, 17);
        const std::uint32_t key = a | b << 6 | (select ? 1u << 10 : 0u);
        const bool enable = powered && Hv(s, 25);
        const bool clockHv = Hv(s, 13);
        unsigned hot = 0;
        for (int k = 0; k < 10; ++k)
            if (s.Millivolts(35 - k) >= kBlowMv) hot |= 1u << k;
        const unsigned blowing = enable && clockHv ? hot : 0;
        for (int k = 0; k < 10; ++k)
            if ((blowing >> k) & 1 && !((blowing_ >> k) & 1)) Pulse(s, key, k);
        blowing_ = blowing;
        if (RunLogicIfIdle(s, powered)) return;
        const bool read = enable && !clockHv && hot == 0;
        const bool secured = Secured();
        for (int k = 0; k < 10; ++k) s.Drive(35 - k, read ? (secured || Programmed(key, k) ? 0 : 1) : -1);
    }

private:
    static constexpr std::uint32_t kKeys = 1u << 11;
    // Field B 5 with pin 17 (its bit 3) on the select reads 13.
    static constexpr std::uint32_t kSecKey = 63 | 13u << 6 | 1u << 10;
    static constexpr int kFieldA[] = {18, 19, 20, 21, 22, 23};
    static constexpr int kFieldB[] = {14, 15, 16, 17};
    // Only the pins' limit harms it; VCC has none of its own. Its inputs
    // see no ground switch.
    static CellPins Pins(const char* prefix) {
        CellPins p = LanePins(prefix, 24, 24, 12, kBitBlowPinMaxMv, kBitBlowPinMaxMv);
        p.groundSwitchedReadsLow = false;
        return p;
    }

    unsigned blowing_ = 0;
};

struct Registrars {
    Registrars() {
        // The EPROM 22V10s read inverted: security cell (5, 63) with pin 17
        // selected (row on pins 14-17, column on 18-23).
        for (const char* name : {"PALC22V10", "PALC22V10B"})
            RegisterChipModel(name, [name] {
                LaneLayout l = TenLaneSecuredByCell(name, 5 | 8 | (63u << 4), 1);
                l.logic = PldLogicKind::Cells22V10;
                l.logicCell = LaneCell22V10Id<LayoutCell<kRowsLow>>;
                return std::make_unique<LaneCells>(std::move(l));
            });
        // The 84-column part: security cell (3, 127), pin 23 selected.
        RegisterChipModel(
            "ATV750", [] { return std::make_unique<LaneCells>(TenLaneSecuredByCell("ATV750", 3 | (63u << 4), 2)); });
        // Secured by pins 15 and 25 at the high voltage.
        for (const char* name : {"WIDE-22V10", "PLDC20G10", "PLDC20RA10"})
            RegisterChipModel(name, [name] { return std::make_unique<LaneCells>(TenLaneSecuredByPins(name, false)); });
        // Its select fuses sit in column 0.
        RegisterChipModel("PALC22V10D", [] {
            LaneLayout l = TenLaneSecuredByPins("PALC22V10D", false);
            l.logic = PldLogicKind::Cells22V10;
            l.logicCell = LaneCell22V10Id<LayoutCell<kRowsHighSelect0>>;
            return std::make_unique<LaneCells>(std::move(l));
        });
        RegisterChipModel("EPLD-12LANE", [] {
            return std::make_unique<LaneCells>(TwelveLane({21, 22, 23, 26, 27, 41, 42, 43, 44, 5, 6, 7},
                                                          {33, 31, 29, 15, 17, 19, 35, 37, 39, 13, 11, 9}),
                                               TwelveLane({21, 22, 23, 26, 27, 43, 44, 45, 46, 3, 4, 5},
                                                          {34, 32, 30, 15, 17, 19, 37, 39, 41, 12, 10, 8}));
        });
        for (const char* name : {"PALC16L8", "PALC16R8"})
            RegisterChipModel(name, [name] {
                LaneLayout l =
                    WordArray(name, 20, {16, 17, 18, 19, 20, 21, 22, 23}, {33, 32, 31, 30, 29, 28, 27, 26}, 15, 17);
                l.logic = std::string_view(name) == "PALC16L8" ? PldLogicKind::Cells16L8 : PldLogicKind::Cells16R8;
                l.logicCell = WordArray16Cell;
                return std::make_unique<LaneCells>(std::move(l));
            });
        RegisterChipModel("PALC20L8", [] {
            return std::make_unique<LaneCells>(WordArray("PALC20L8", 24, {14, 15, 16, 17, 18, 19, 20, 21, 22, 23},
                                                         {34, 33, 32, 31, 30, 29, 28, 27}, 13, 15));
        });
        RegisterChipModel("PALC20L10", [] {
            return std::make_unique<LaneCells>(WordArray("PALC20L10", 24, {14, 15, 16, 17, 18, 19, 20, 21},
                                                         {35, 34, 33, 32, 31, 30, 29, 28, 27, 26}, 13, 15));
        });
        RegisterChipModel("TIBPAL22V10", [] { return std::make_unique<BitBlowCells>("TIBPAL22V10"); });
        // Its select fuses sit in column 63.
        RegisterChipModel("TICPAL22V10", [] {
            LaneLayout l = TenLaneSecuredByPins("TICPAL22V10", true);
            l.logic = PldLogicKind::Cells22V10;
            l.logicCell = LaneCell22V10Id<LayoutCell<kRowsHighSelect63>>;
            return std::make_unique<LaneCells>(std::move(l));
        });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
