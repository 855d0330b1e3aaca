// The three records share one flow: IDCheck (a power-up of its own at the
// signature level, the signature read, a ramp of the programming supply for
// the older dies and a second read, power-down), then the operation's own
// power-up at the levels the die takes, the sections of the fuse map walked
// cell by cell, power-down. The records differ in pins, levels, signature
// cells, the sections and their addresses, and the pulse counts; those are
// the member rows and the section tables below.
#include "algo/cpld/text_signature_epld.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "algo/cpld/cell_records.h"
#include "algo/cpld/epld_cell_steps.h"
#include "algo/pld/text_signature.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/data_steps.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kGroupRow = 0, kGroupColumn = 1, kGroupData = 2;
constexpr int kTypeProgram = 1, kTypeSecurity = 6, kOpSignature = 20, kTypeBlank = 0;
constexpr int kRest = 50;                // 5.0 V: a switch opened at this level
constexpr std::uint32_t kPulseUs = 100;  // one programming pulse
constexpr int kPulseLimit = 100;         // the 99th pulse is the last
constexpr int kCellFuses = 8;            // progress a cell
constexpr int kMsgSecuredOrWrong = 207;
constexpr std::uint8_t kSecurityBit = 0x80;
constexpr int kAdapter256 = 82;

constexpr std::string_view kAltera95 = "ALTERA95", kAltera87 = "ALTERA87", kAltera88 = "ALTERA88",
                           kAltera89 = "ALTERA89", kAltera90 = "ALTERA90";

// How the read strobe reaches its level.
enum class ReadSwitch { Channel1, Channel2, Channel3, VppSwitch };

struct Pins {
    std::span<const int> row, column, data;
    int strobe = 0, vpp = 0;
    int vppChannel = 0;  // SupplyPinSwitch channel of the VPP pin
    ReadSwitch read = ReadSwitch::Channel1;
};

constexpr int kRow255[] = {29, 30, 31, 32}, kCol255[] = {27, 28, 33, 34, 35, 14, 23},
              kData255[] = {15, 16, 17, 18, 19, 20, 21, 22};
constexpr int kRow256A[] = {34, 35, 36, 37, 38}, kCol256A[] = {30, 31, 40, 42, 45, 5, 21, 28},
              kData256A[] = {8, 9, 12, 13, 14, 15, 18, 20};
constexpr int kRow256[] = {33, 34, 35, 36, 37}, kCol256[] = {29, 30, 39, 40, 43, 6, 21, 27},
              kData256[] = {9, 10, 13, 14, 15, 16, 19, 20};
constexpr int kRow257[] = {17, 18, 19, 20, 21, 22}, kCol257[] = {15, 16, 33, 34, 13, 14, 35, 36},
              kData257[] = {25, 26, 27, 28, 29, 30, 31, 32};

const Pins kPins255{kRow255, kCol255, kData255, 13, 25, 3, ReadSwitch::Channel1};
const Pins kPins256Adapter{kRow256A, kCol256A, kData256A, 4, 26, 2, ReadSwitch::VppSwitch};
const Pins kPins256{kRow256, kCol256, kData256, 5, 25, 1, ReadSwitch::Channel3};
const Pins kPins257{kRow257, kCol257, kData257, 8, 5, 1, ReadSwitch::Channel2};
constexpr int kHoldHigh255 = 26;  // driven high from power-up to power-down

// The package each record's pins are laid out for (socket pins of the
// part centred at the bottom of the socket, or its adapter).
constexpr int kPackagePins255 = 24, kPackagePins256 = 40, kPackagePins256Adapter = 44, kPackagePins257 = 68;

SigEpldState State_255, State_256, State_257;

// ---- Levels (0.1 V) ----
struct Levels {
    int rd, pgm, vccp;
};

Levels Levels255(int op, int code) {
    const int vccv = OpState.VCCV;
    if (op == kOpSignature) return {100, 100, vccv};
    const bool pgm = op == kTypeProgram || op == kTypeSecurity;
    switch (code) {
        case 3:
            return {100, 100, pgm ? 60 : 45};
        case 1:
            return {140, 140, vccv};
        default:
            return {127, 127, 60};
    }
}

Levels Levels256(int op, int code) {
    if (op == kOpSignature) return {100, 100, OpState.VCCV};
    return code == 1 ? Levels{100, 100, 62} : Levels{127, 127, 60};
}

Levels Levels257(int op, int code) {
    if (op == kOpSignature) return {100, 100, 50};
    const bool pgm = op == kTypeProgram;
    switch (code) {
        case 2:
            return {100, 100, pgm ? 60 : 45};
        case 0:
            return {127, 127, 60};
        case 1:
            return {140, 140, 50};
        default:  // 9, the blank signature
            return {127, 127, pgm ? 60 : 50};
    }
}

// ---- Fuse maps ----
using Cell = SigEpldCell;

Cell MakeCell(int section, int row, int column, std::uint16_t mask) {
    Cell c;
    c.section = section;
    c.row = row;
    c.column = column;
    c.fuse.fill(-1);
    c.mask = mask;
    return c;
}

enum class Loop { RowCol, Row, Col };

struct Section {
    int index = 0;
    Loop loop = Loop::RowCol;
    int rows = 1, columns = 1;
    bool skippedByBlankCheck = false;
    std::function<Cell(int row, int column)> at;
};

constexpr int RowTab_255[] = {6, 0, 4, 9, 2};

std::vector<Section> Sections255(int code) {
    const bool late = code == 1 || code == 3;  // the dies with the moved architecture cells
    auto lanes = [](Cell c, int base, int step) {
        for (int l = 0; l < 8; ++l) c.fuse[static_cast<std::size_t>(l)] = base + step * l;
        return c;
    };
    std::vector<Section> s;
    s.push_back({0, Loop::RowCol, 10, 40, false,
                 [=](int r, int c) { return lanes(MakeCell(0, r, c, 0xFF), 40 * r + c, 400); }});
    s.push_back({1, Loop::RowCol, 10, 40, false,
                 [=](int r, int c) { return lanes(MakeCell(1, r, c + 64, 0xFF), 3200 + 40 * r + c, 400); }});
    s.push_back({2, Loop::Row, 5, 1, false, [=](int r, int) {
                     return lanes(late ? MakeCell(2, RowTab_255[r], 107, 0xFF) : MakeCell(2, r + 10, 40, 0xFF),
                                  6400 + r, 5);
                 }});
    s.push_back({3, Loop::Row, 5, 1, false, [=](int r, int) {
                     return lanes(late ? MakeCell(3, RowTab_255[r], 45, 0xFF) : MakeCell(3, r + 10, 104, 0xFF),
                                  6440 + r, 5);
                 }});
    s.push_back({4, Loop::Row, 1, 1, true, [=](int, int) {
                     Cell c = late ? MakeCell(4, 7, 107, 0x01) : MakeCell(4, 15, 40, 0x01);
                     c.fuse[0] = 6480;
                     return c;
                 }});
    s.push_back({5, Loop::Row, 1, 1, true, [=](int, int) {
                     Cell c = late ? MakeCell(5, 7, 45, 0x01) : MakeCell(5, 15, 104, 0x01);
                     c.fuse[0] = 6481;
                     return c;
                 }});
    return s;
}

// -1: the lane is not used in the section.
constexpr std::int32_t FuseTab_256[10][8] = {
    {0, 720, 2880, 3600, 4320, 5040, 7200, 7920},
    {-1, 1440, 2160, -1, -1, 5760, 6480, -1},
    {8640, 9360, 11520, 12240, 12960, 13680, 15840, 16560},
    {-1, 10080, 10800, -1, -1, 14400, 15120, -1},
    {17280, 17285, 17300, 17305, 17310, 17315, 17330, 17335},
    {-1, 17290, 17295, -1, -1, 17320, 17325, -1},
    {17340, 17345, 17360, 17365, 17370, 17375, 17390, 17395},
    {-1, 17350, 17355, -1, -1, 17380, 17385, -1},
    {17400, -1, -1, -1, -1, -1, -1, -1},
    {17401, -1, -1, -1, -1, -1, -1, -1},
};
constexpr int RowTabA_256[] = {6, 0, 4, 9, 2};
constexpr int RowTabB_256[] = {22, 16, 20, 25, 18};

std::vector<Section> Sections256(int code) {
    auto cell = [](int section, int row, int column, int offset) {
        std::uint16_t mask = 0;
        Cell c = MakeCell(section, row, column, 0);
        for (int l = 0; l < 8; ++l) {
            const std::int32_t t = FuseTab_256[section][l];
            if (t < 0) continue;
            c.fuse[static_cast<std::size_t>(l)] = t + offset;
            mask = static_cast<std::uint16_t>(mask | (1u << l));
        }
        c.mask = mask;
        return c;
    };
    std::vector<Section> s;
    constexpr int kArrayRow[] = {0, 16, 0, 16}, kArrayCol[] = {0, 0, 128, 128};
    for (int k = 0; k < 4; ++k)
        s.push_back({k, Loop::RowCol, 10, 72, false,
                     [=](int r, int c) { return cell(k, r + kArrayRow[k], c + kArrayCol[k], 72 * r + c); }});
    for (int k = 4; k < 8; ++k)
        s.push_back({k, Loop::Row, 5, 1, false, [=](int r, int) {
                         if (code == 1) {
                             const int row = (k == 4 || k == 6) ? RowTabA_256[r] : RowTabB_256[r];
                             return cell(k, row, k < 6 ? 203 : 77, r);
                         }
                         const int row = r + ((k == 4 || k == 6) ? 10 : 26);
                         return cell(k, row, k < 6 ? 72 : 200, r);
                     }});
    s.push_back(
        {8, Loop::Col, 1, 1, true, [=](int, int) { return code == 1 ? cell(8, 7, 203, 0) : cell(8, 15, 200, 0); }});
    s.push_back(
        {9, Loop::Col, 1, 1, true, [=](int, int) { return code == 1 ? cell(9, 7, 77, 0) : cell(9, 15, 72, 0); }});
    return s;
}

constexpr std::int32_t FuseTab_257[12][8] = {
    {2640, 1760, 880, 0, 41360, 40480, 39600, 38720},         {6160, 5280, 4400, 3520, 37840, 36960, 36080, 35200},
    {9680, 8800, 7920, 7040, 34320, 33440, 32560, 31680},     {17600, 18480, 19360, 20240, 21120, 22000, 22880, 23760},
    {14080, 14960, 15840, 16720, 24640, 25520, 26400, 27280}, {10560, 11440, 12320, 13200, 28160, 29040, 29920, 30800},
    {42255, 42250, 42245, 42240, 42475, 42470, 42465, 42460}, {42275, 42270, 42265, 42260, 42455, 42450, 42445, 42440},
    {42295, 42290, 42285, 42280, 42435, 42430, 42425, 42420}, {42340, 42345, 42350, 42355, 42360, 42365, 42370, 42375},
    {42320, 42325, 42330, 42335, 42380, 42385, 42390, 42395}, {42300, 42305, 42310, 42315, 42400, 42405, 42410, 42415},
};
constexpr int RowTab_257[] = {6, 0, 4, 9, 2};

// A single cell: lanes and their fuses.
struct SingleCell257 {
    int section, row, column;
    int laneA;
    std::int32_t fuseA;
    int laneB = -1;
    std::int32_t fuseB = -1;
    int laneC = -1, laneD = -1;
    std::int32_t fuseC = -1, fuseD = -1;
};

Cell Single(const SingleCell257& d) {
    Cell c = MakeCell(d.section, d.row, d.column, 0);
    const std::pair<int, std::int32_t> lanes[] = {
        {d.laneA, d.fuseA}, {d.laneB, d.fuseB}, {d.laneC, d.fuseC}, {d.laneD, d.fuseD}};
    for (const auto& [lane, fuse] : lanes) {
        if (lane < 0) continue;
        c.fuse[static_cast<std::size_t>(lane)] = fuse;
        c.mask = static_cast<std::uint16_t>(c.mask | (1u << lane));
    }
    return c;
}

// Codes 0 and 9 (the 12.7 V dies) and codes 2 and 1 place the architecture
// cells differently.
constexpr SingleCell257 kSingles257Low[] = {
    {12, 15, 88, 2, 42485, 3, 42481, 4, 5, 42480, 42484},
    {13, 15, 216, 2, 42486, 3, 42482, 4, 5, 42483, 42487},
};
constexpr SingleCell257 kSingles257High[] = {
    {20, 37, 219, 7, 42480}, {21, 33, 219, 0, 42481},           {22, 33, 93, 0, 42482},
    {23, 37, 93, 7, 42483},  {24, 35, 219, 7, 42484, 0, 42485}, {25, 35, 93, 0, 42486, 7, 42487},
};

std::vector<Section> Sections257(int code) {
    const bool high = code == 2 || code == 1;
    auto cell = [](int section, int row, int column, int offset) {
        Cell c = MakeCell(section, row, column, 0xFF);
        for (int l = 0; l < 8; ++l) c.fuse[static_cast<std::size_t>(l)] = FuseTab_257[section][l] + offset;
        return c;
    };
    std::vector<Section> s;
    constexpr int kArrayRow[] = {0, 16, 32, 0, 16, 32}, kArrayCol[] = {128, 128, 128, 0, 0, 0};
    for (int k = 0; k < 6; ++k)
        s.push_back({k, Loop::RowCol, 10, 88, false,
                     [=](int r, int c) { return cell(k, r + kArrayRow[k], c + kArrayCol[k], 88 * r + c); }});
    for (int k = 6; k < 12; ++k)
        s.push_back({k, Loop::Row, 5, 1, false, [=](int r, int) {
                         const int plane = (k - 6) % 3;  // + 0, 16 or 32
                         if (high) {
                             // The row bits are ORed in. Sections 9-11 lie at
                             // column 219 for both dies: at 93 they would be the
                             // cells of sections 6-8.
                             const int row = RowTab_257[r] | (16 * plane);
                             return cell(k, row, k < 9 ? 93 : 219, r);
                         }
                         return cell(k, r + 10 + 16 * plane, k < 9 ? 216 : 88, r);
                     }});
    for (const SingleCell257& d : high ? std::span<const SingleCell257>(kSingles257High) : kSingles257Low)
        s.push_back({d.section, Loop::Col, 1, 1, false, [d](int, int) { return Single(d); }});
    s.push_back({14, Loop::Col, 1, 1, true, [=](int, int) {
                     return Single({14, high ? 39 : 47, high ? 219 : 88, 7, 42488});
                 }});
    s.push_back({15, Loop::Col, 1, 1, true, [=](int, int) {
                     return Single({15, high ? 39 : 47, high ? 93 : 216, 7, 42489});
                 }});
    return s;
}

// ---- Members ----
struct Member {
    int algo;
    SigEpldState* state;
    Levels (*levels)(int op, int code);
    std::vector<Section> (*sections)(int code);
    int sigColumnA, sigColumnB;  // bytes 0-4 at (10 + i, A), 5-10 at (5 + i, B)
    int overprogramFactor;       // x n; code 1 of 255 and 257 takes 1
    bool progressFirst;          // progress reported before the cell is programmed
    bool delayOnEveryModel;      // HwFunc.Delay around reads and pulses, not DelayQ
    int securityPulses;
};

const Member kMembers[] = {
    {kAlgoSigEpld255, &State_255, Levels255, Sections255, 41, 105, 8, false, false, 100},
    {kAlgoSigEpld256, &State_256, Levels256, Sections256, 73, 201, 3, true, true, 25},
    {kAlgoSigEpld257, &State_257, Levels257, Sections257, 89, 217, 8, false, false, 100},
};

const Member& MemberOf(int algo) {
    for (const Member& m : kMembers)
        if (m.algo == algo) return m;
    return kMembers[0];
}

// ---- One run of a record ----
// The module steps of each record (PowerUpSigEpld_255, CellAddrSigEpld_256,
// FuseMapSigEpld_257 ...) are these, run with the record's member row.
class SigEpld {
public:
    explicit SigEpld(const Member& m) : m_(m), st_(*m.state) {}

    // The pins for the package and adapter; false (and the refusal logged)
    // when the record has none for them.
    bool PickPins() {
        const int pins = PackagePinCount();
        switch (m_.algo) {
            case kAlgoSigEpld255:
                if (pins == kPackagePins255) p_ = kPins255;
                break;
            case kAlgoSigEpld256:
                if (CurDev.AdtNo == kAdapter256 && pins == kPackagePins256Adapter)
                    p_ = kPins256Adapter;
                else if (CurDev.AdtNo != kAdapter256 && pins == kPackagePins256)
                    p_ = kPins256;
                break;
            case kAlgoSigEpld257:
                if (pins == kPackagePins257) p_ = kPins257;
                break;
            default:
                break;
        }
        if (p_.strobe != 0) return true;
        RefusePinMap("EPLD cells");
        return false;
    }

    void PowerUpSigEpld(int op) {
        USB_Func.ReadFunc = [] { return static_cast<std::uint32_t>(HwFunc.GetGroup(kGroupData, 0, 7)); };
        OpState.blankchar = 0;
        OpState.ChkAfterSec = 0;
        if (m_.algo == kAlgoSigEpld257) OpState.ErrFlag = 0;
        DefineGroups();
        // Record 256 runs every operation at the levels IDCheck chose for
        // the die; its table gives those for any operation but 20.
        const Levels l = m_.levels(op, st_.IdCode);
        st_.RdLevel = static_cast<std::uint16_t>(l.rd);
        st_.PgmLevel = static_cast<std::uint16_t>(l.pgm);
        vccp_ = l.vccp;
        OpState.VCCP = vccp_;
        const int cols = static_cast<int>(p_.column.size());
        switch (m_.algo) {
            case kAlgoSigEpld255:
                HwFunc.SetPull(0, kRest);
                HwFunc.SetLevels(st_.RdLevel, 0, st_.PgmLevel, 0);
                break;
            case kAlgoSigEpld256:
                HwFunc.SetPull(1, kRest);
                HwFunc.SetLevels(0, 0, 0, 0);
                break;
            default:
                HwFunc.SetPull(0, kRest);
                HwFunc.SetLevels(st_.PgmLevel, st_.RdLevel, 0, 0);
                break;
        }
        HwFunc.GndOnOff(1);
        HwFunc.DelayMs(100);
        ReleasePins(1, 48);
        HwFunc.SetGroup(kGroupRow, 0, 2, 0);  // the first three row pins of every record
        HwFunc.SetGroup(kGroupColumn, 0, cols - 1, 0);
        HwFunc.SetPin(p_.strobe, 1);
        HwFunc.SetPin(p_.vpp, 0);
        if (m_.algo == kAlgoSigEpld255) HwFunc.SetPin(kHoldHigh255, 1);
        HwFunc.VccOnOff(1, vccp_);
        const std::uint32_t settle = m_.algo == kAlgoSigEpld255 ? 10 : 100;
        HwFunc.Delay(settle);
        SupplyPinSwitch(p_.vppChannel, p_.vpp, 1, st_.PgmLevel);
        HwFunc.Delay(settle);
    }

    void PowerDownSigEpld() {
        SupplyPinSwitch(p_.vppChannel, p_.vpp, 0, kRest);
        HwFunc.Delay(m_.algo == kAlgoSigEpld255 ? 10 : 100);
        HwFunc.VccOnOff(0, kRest);
        UsbFlush();
    }

    PowerScope Hold() {
        return PowerScope([this] {
            PowerDownSigEpld();
            PowerDownSocket();
        });
    }

    void CellAddrSigEpld(int row, int column) {
        HwFunc.SetGroup(kGroupRow, 0, static_cast<int>(p_.row.size()) - 1, static_cast<std::uint64_t>(row));
        HwFunc.SetGroup(kGroupColumn, 0, static_cast<int>(p_.column.size()) - 1, static_cast<std::uint64_t>(column));
    }

    // The cell addressed: the strobe to the read level, the data group read
    // (queued on the USB models), the strobe back.
    std::uint32_t RdCellSigEpld() {
        StrobeRead(true);
        Wait(5);
        const auto v = static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupData, 0, 7));
        StrobeRead(false);
        Wait(5);
        return v;
    }
    // A read whose value is needed at once: one exchange on the USB models.
    int ReadNow() { return TakeEpldCellWord(RdCellSigEpld()); }

    void PgmPulseSigEpld() {
        HwFunc.SetGroup(kGroupData, 0, 7, OpState.pgm_d);
        Wait(5);
        PinPulseUs(p_.strobe, 2, kPulseUs);
        Wait(5);
        HwFunc.FloatGroup(kGroupData, 0, 7);
    }

    // The 11 signature bytes at the current levels.
    std::array<std::uint8_t, 11> ReadId() {
        std::array<std::uint8_t, 11> id{};
        for (int i = 0; i < 11; ++i) {
            CellAddrSigEpld(i < 5 ? 10 + i : 5 + i, i < 5 ? m_.sigColumnA : m_.sigColumnB);
            id[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(RdCellSigEpld());
        }
        if (!LptDirect) {
            if (UsbExecute() != 1)
                id.fill(0);
            else
                for (auto& b : id) b = static_cast<std::uint8_t>(USB_Func.ReadFunc());
        }
        for (int i = 0; i < 11; ++i) {
            const auto v = id[static_cast<std::size_t>(i)];
            DbgPrintf("ReadId() %02d %02x %c", i, v, v >= 0x20 && v < 0x7F ? static_cast<char>(v) : '.');
        }
        return id;
    }

    // 1 with IdCode set, or -1; the part is powered down either way.
    int IDCheck() {
        PowerScope power = Hold();
        PowerUpSigEpld(kOpSignature);
        const auto first = ReadId();
        int code = FirstRule(m_.algo, first).value_or(-1);
        if (code < 0 && NeedsRamp(m_.algo, first)) {
            RampVppSigEpld();
            const auto second = ReadId();
            code = SigEpldCode(m_.algo, first, second).value_or(-1);
            if (code < 0 && !TextMatchesAny(m_.algo, second)) LogMsgNo(kMsgSecuredOrWrong);
        }
        if (code >= 0) st_.IdCode = static_cast<std::uint16_t>(code);
        if (m_.algo != kAlgoSigEpld256) DbgPrintf("IDCheck() ID:%d", code);
        return code >= 0 ? kSuccess : kFailure;
    }

    // FuseMapSigEpld: the lanes of the cell to the per-fuse step.
    int FuseMapSigEpld(const Cell& c, int type) {
        OpState.pgm_d = 0;
        st_.CellMask = c.mask;
        for (int l = 0; l < 8; ++l) {
            const std::int32_t f = c.fuse[static_cast<std::size_t>(l)];
            if (f < 0) continue;
            if (const int e = PldFuseBitPack(static_cast<std::uint32_t>(f), l, OpState.read_d, type); e != kSuccess)
                return kFailure;
        }
        return kSuccess;
    }

    bool Holds() const { return (OpState.read_d & st_.CellMask) == OpState.pgm_d; }

    // The verify-program loop: nothing when the cell already holds its
    // value; else pulses until it does (99 at most), factor x n more
    // without a read, and a final read.
    int VerifyProgram(int factor) {
        if (ReadNow() != kSuccess) return kFailure;
        if (Holds()) return kSuccess;
        int n = 1;
        for (;; ++n) {
            if (n >= kPulseLimit) return kFailure;
            PgmPulseSigEpld();
            if (ReadNow() != kSuccess) return kFailure;
            if (Holds()) break;
        }
        for (int k = 0; k < factor * n; ++k) PgmPulseSigEpld();
        if (ReadNow() != kSuccess) return kFailure;
        return Holds() ? kSuccess : kFailure;
    }

    int PgmCellSigEpld(const Cell& c) {
        FuseMapSigEpld(c, kTypeProgram);
        if (m_.progressFirst)
            if (const int e = PldProgress(kCellFuses); e != kSuccess) return e;
        CellAddrSigEpld(c.row, c.column);
        const int factor = (m_.algo != kAlgoSigEpld256 && st_.IdCode == 1) ? 1 : m_.overprogramFactor;
        const int r = VerifyProgram(factor);
        if (m_.progressFirst) return r;
        if (PldProgress(kCellFuses) != kSuccess) return 3;
        return r;
    }

    int WalkRead(int type) {
        for (const Section& s : m_.sections(st_.IdCode)) {
            if (type == kTypeBlank && s.skippedByBlankCheck) continue;
            ReserveCmpBuf(static_cast<std::size_t>(2 * s.rows * s.columns));
            FuseCell issue = [&](int r, int c, int, int, int index) {
                const Cell cell = s.at(r, c);
                CellAddrSigEpld(cell.row, cell.column);
                const std::uint32_t w = RdCellSigEpld();
                KeepEpldCellWord(index, w);
                return PldProgress(kCellFuses);
            };
            FuseCheck check = [&](int r, int c, int, int t) { return FuseMapSigEpld(s.at(r, c), t); };
            const int e = RunLoop(s, issue, check, type);
            if (e != kSuccess) return e;
        }
        return kSuccess;
    }

    int WalkProgram() {
        for (const Section& s : m_.sections(st_.IdCode)) {
            FuseCell1 cell = [&](int r, int c, int) { return PgmCellSigEpld(s.at(r, c)); };
            int e = kSuccess;
            switch (s.loop) {
                case Loop::RowCol:
                    e = PldRowColLoop1(0, s.rows, 0, s.columns, cell, 0);
                    break;
                case Loop::Row:
                    e = PldRowLoop1(0, s.rows, 0, cell, 0);
                    break;
                case Loop::Col:
                    e = PldColLoop1(0, 0, s.columns, cell, 0);
                    break;
            }
            if (e != kSuccess) return e;
        }
        return kSuccess;
    }

    // SecSigEpld: the die's security cell, bit 7 (bit 0 on record 257),
    // pulsed without a read.
    void BlowSecurity() {
        int row = 15, column = 104;
        std::uint8_t bit = kSecurityBit;
        const int code = st_.IdCode;
        switch (m_.algo) {
            case kAlgoSigEpld255:
                if (code == 3 || code == 1) row = 8, column = 45;
                break;
            case kAlgoSigEpld256:
                if (code == 1)
                    row = 8, column = 77;
                else
                    row = 15, column = 200;
                break;
            default:
                if (code == 0 || code == 9)
                    row = 47, column = 216;
                else
                    row = 40, column = 93;
                bit = 0x01;
                break;
        }
        OpState.pgm_d = bit;
        CellAddrSigEpld(row, column);
        for (int k = 0; k < m_.securityPulses; ++k) PgmPulseSigEpld();
    }

private:
    void DefineGroups() {
        Fill(kGroupRow, p_.row);
        Fill(kGroupColumn, p_.column);
        Fill(kGroupData, p_.data);
    }
    static void Fill(int g, std::span<const int> pins) {
        auto& group = PinGroups[static_cast<std::size_t>(g)];
        group.fill(0);
        for (std::size_t i = 0; i < pins.size() && i + 1 < group.size(); ++i)
            group[i] = static_cast<std::uint8_t>(pins[i]);
    }
    void Wait(std::uint32_t units) {
        if (m_.delayOnEveryModel)
            HwFunc.Delay(units);
        else
            HwFunc.DelayQ(units);
    }
    void StrobeRead(bool on) {
        const int level = on ? st_.RdLevel : kRest;
        switch (p_.read) {
            case ReadSwitch::Channel1:
                SupplyPinSwitch(1, p_.strobe, on, level);
                break;
            case ReadSwitch::Channel2:
                SupplyPinSwitch(2, p_.strobe, on, level);
                break;
            case ReadSwitch::Channel3:
                SupplyPinSwitch(3, p_.strobe, on, level);
                break;
            case ReadSwitch::VppSwitch:
                HwFunc.VppPin(p_.strobe, on ? 1 : 0);
                break;
        }
    }
    // RampVppSigEpld: the programming supply from 10.0 V to the older dies'
    // read level in 0.1 V steps of 10 us.
    void RampVppSigEpld() {
        const int to = m_.algo == kAlgoSigEpld257 ? 125 : 127;
        const int channel = m_.algo == kAlgoSigEpld255 ? 3 : 1;
        const std::uint32_t settle = m_.algo == kAlgoSigEpld257 ? 100 : 10;
        HwFunc.RampUp(channel, 100, to, 1, 10);
        HwFunc.Delay(settle);
        st_.RdLevel = static_cast<std::uint16_t>(to);
        HwFunc.Delay(settle);
    }
    static int RunLoop(const Section& s, const FuseCell& issue, const FuseCheck& check, int type) {
        switch (s.loop) {
            case Loop::RowCol:
                return PldRowColLoop(0, s.rows, 0, s.columns, issue, check, 0, type);
            case Loop::Row:
                return PldRowLoop(0, s.rows, 0, issue, check, 0, type);
            case Loop::Col:
                return PldColLoop(0, 0, s.columns, issue, check, 0, type);
        }
        return kFailure;
    }

    static std::string_view Text(std::span<const std::uint8_t, 11> id) {
        return {reinterpret_cast<const char*>(id.data()), 8};
    }
    static bool Blank(std::span<const std::uint8_t, 11> id) {
        return std::all_of(id.begin(), id.begin() + 10, [](std::uint8_t b) { return b == 0xFF; });
    }
    // The die that answers at the signature level (no ramp).
    static std::optional<int> FirstRule(int algo, std::span<const std::uint8_t, 11> id) {
        if (Text(id) != kAltera95) return std::nullopt;
        const std::uint8_t b8 = id[8], b9 = id[9];
        switch (algo) {
            case kAlgoSigEpld255:
                if (b8 >= 0xF3 && b8 <= 0xF6 && b9 == 0xCF) return 3;
                return std::nullopt;
            case kAlgoSigEpld256:
                return 1;
            default:
                if (b8 >= 0xF3 && b8 <= 0xF5 && b9 == 0xDF) return 2;
                return std::nullopt;
        }
    }
    // Record 255 refuses an "ALTERA95" text with wrong code bytes at once.
    static bool NeedsRamp(int algo, std::span<const std::uint8_t, 11> id) {
        return !(algo == kAlgoSigEpld255 && Text(id) == kAltera95);
    }

public:
    // The texts a record knows after the ramp (a match with wrong code
    // bytes fails without message 207).
    static bool TextMatchesAny(int algo, std::span<const std::uint8_t, 11> id) {
        const std::string_view t = Text(id);
        switch (algo) {
            case kAlgoSigEpld255:
                return t == kAltera87 || t == kAltera90 || t == kAltera89 || Blank(id);
            case kAlgoSigEpld256:
                return t == kAltera87 || Blank(id);
            default:
                return t == kAltera88 || t == kAltera89 || Blank(id);
        }
    }
    static std::optional<int> AfterRamp(int algo, std::span<const std::uint8_t, 11> id) {
        const std::string_view t = Text(id);
        const std::uint8_t b8 = id[8], b9 = id[9], b10 = id[10];
        switch (algo) {
            case kAlgoSigEpld255:
                if (t == kAltera87) return b8 == 0xF7 && b9 == 0xEF ? std::optional<int>(0) : std::nullopt;
                if (t == kAltera90) return b8 == 0xFE && b9 == 0x7F ? std::optional<int>(2) : std::nullopt;
                if (t == kAltera89)
                    return b8 == 0xFB && b9 == 0xDF && (b10 == 0x0C || b10 == 0x10) ? std::optional<int>(1)
                                                                                    : std::nullopt;
                if (Blank(id)) return 4;
                return std::nullopt;
            case kAlgoSigEpld256:
                if (t == kAltera87 || Blank(id)) return 0;
                return std::nullopt;
            default:
                if (t == kAltera88) return b8 == 0xF7 && b9 == 0xEF ? std::optional<int>(0) : std::nullopt;
                if (t == kAltera89) return b8 == 0xFB && b9 == 0xDF ? std::optional<int>(1) : std::nullopt;
                if (Blank(id)) return 9;
                return std::nullopt;
        }
    }
    static std::optional<int> First(int algo, std::span<const std::uint8_t, 11> id) { return FirstRule(algo, id); }
    static bool Ramps(int algo, std::span<const std::uint8_t, 11> id) { return NeedsRamp(algo, id); }

private:
    const Member& m_;
    SigEpldState& st_;
    Pins p_{};
    int vccp_ = kRest;
};

int Read(int algo, int type) {
    SigEpld e(MemberOf(algo));
    if (!e.PickPins()) return kFailure;
    if (e.IDCheck() != kSuccess) return kFailure;
    PowerScope power = e.Hold();
    e.PowerUpSigEpld(type);
    return e.WalkRead(type);
}

int Program(int algo) {
    SigEpld e(MemberOf(algo));
    if (!e.PickPins()) return kFailure;
    if (e.IDCheck() != kSuccess) return kFailure;
    PowerScope power = e.Hold();
    e.PowerUpSigEpld(kTypeProgram);
    return e.WalkProgram();
}

int Security(int algo) {
    SigEpld e(MemberOf(algo));
    if (!e.PickPins()) return kFailure;
    if (e.IDCheck() != kSuccess) return kFailure;
    PowerScope power = e.Hold();
    e.PowerUpSigEpld(kTypeSecurity);
    e.BlowSecurity();
    return kSuccess;
}

}  // namespace

SigEpldState& SigEpldStateOf(int algo) { return *MemberOf(algo).state; }

std::optional<int> SigEpldCode(int algo, std::span<const std::uint8_t, 11> first,
                               std::span<const std::uint8_t, 11> afterRamp) {
    if (const auto c = SigEpld::First(algo, first)) return c;
    if (!SigEpld::Ramps(algo, first)) return std::nullopt;
    return SigEpld::AfterRamp(algo, afterRamp);
}

std::vector<SigEpldCell> SigEpldCells(int algo, int code) {
    std::vector<SigEpldCell> out;
    for (const Section& s : MemberOf(algo).sections(code))
        for (int r = 0; r < s.rows; ++r)
            for (int c = 0; c < s.columns; ++c) {
                SigEpldCell cell = s.at(r, c);
                cell.skippedByBlankCheck = s.skippedByBlankCheck;
                out.push_back(cell);
            }
    return out;
}

int RdSigEpld_255(int type) { return Read(kAlgoSigEpld255, type); }
int PgmSigEpld_255() { return Program(kAlgoSigEpld255); }
int SecSigEpld_255() { return Security(kAlgoSigEpld255); }
int RdSigEpld_256(int type) { return Read(kAlgoSigEpld256, type); }
int PgmSigEpld_256() { return Program(kAlgoSigEpld256); }
int SecSigEpld_256() { return Security(kAlgoSigEpld256); }
int RdSigEpld_257(int type) { return Read(kAlgoSigEpld257, type); }
int PgmSigEpld_257() { return Program(kAlgoSigEpld257); }
int SecSigEpld_257() { return Security(kAlgoSigEpld257); }

void RegisterSigEpld() {
    AddCellRecords({
        {kAlgoSigEpld255, RdSigEpld_255, PgmSigEpld_255, SecSigEpld_255},
        {kAlgoSigEpld256, RdSigEpld_256, PgmSigEpld_256, SecSigEpld_256},
        {kAlgoSigEpld257, RdSigEpld_257, PgmSigEpld_257, SecSigEpld_257},
    });
}

}  // namespace fennick
