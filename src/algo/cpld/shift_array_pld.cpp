// The shift-register array PLDs. A row register, loaded one bit a row clock
// (RCLK, data on RDAT), selects the row; a column register, loaded one word
// a data clock (DCLK) over 2, 4 or 8 data lines, holds the data of every
// column of the row. A program pulse (strobe high with the program-mode pin
// high) writes the register into the selected rows; a row is read by
// shifting a marker word (all ones) in last, selecting the row and raising
// the strobe: the words then come out one a data clock, the last column
// first. The erase-mode pin with the strobe erases every selected row, and
// with the program-mode pin as well secures the part. The programming
// supply (9.2 V) stays on its pin for the whole operation.
#include "algo/cpld/shift_array_pld.h"

#include <array>
#include <optional>
#include <vector>

#include "catalogue/current_device.h"
#include "core/log.h"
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
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kAlgo = 212;
constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr int kGroupData = 0;
constexpr int kAdapter82 = 82;
constexpr int kPackagePins = 40;  // the pin maps are for the 40-pin package

// Levels in 0.1 V.
constexpr int kVcc5 = 50, kVppLevel = 92, kVppRest = 50;
constexpr std::uint32_t kRowPulseUs = 50000, kEraseMs = 100, kSecurityMs = 50;

constexpr int kTypeBlank = 0, kTypeProgram = 1;

// ---- Geometry ----

constexpr ShiftArrayGeometry kGeometry[10] = {
    {62, 72, 2, 100, 3862, 61, 7756},  {61, 56, 4, 100, 3020, -1, 12080}, {61, 72, 4, 100, 3888, -1, 15552},
    {61, 72, 4, 100, 3888, -1, 15552}, {64, 70, 4, 50, 3208, -1, 12832},  {62, 70, 4, 100, 3768, 61, 15136},
    {50, 66, 4, 50, 2984, -1, 11936},  {61, 54, 8, 100, 2904, -1, 23232}, {61, 70, 8, 100, 3768, -1, 30144},
    {74, 70, 8, 100, 4608, 73, 36992},
};

constexpr int kListA[16] = {7, 8, 15, 16, 23, 24, 31, 32, 39, 40, 47, 48, 55, 56, 63, 64};
constexpr int kListL0[16] = {8, 12, 16, 20, 24, 28, 32, 36, 37, 41, 45, 49, 53, 57, 61, 65};
constexpr int kListL6[16] = {2, 9, 10, 17, 18, 25, 26, 33, 34, 41, 42, 49, 50, 57, 58, 65};
constexpr int kOffsets[16] = {0, 9, 16, 25, 32, 41, 48, 57, 64, 73, 80, 89, 96, 105, 112, 121};

// How the listed cells of the extra rows are numbered.
enum class Extra {
    Step,    // base + step x k + r
    Paired,  // base + O(k) + r; odd k: the last three rows hold one cell, row last = r - 2
    Halves,  // SubAlgo 6: even k rows 44-47, base + 10(k/2) + r; odd k base + 4 + 10(k/2) + r
};

struct ShiftLayout {
    int mainRows;    // rows 0 .. mainRows - 1
    int mainStride;  // base c x stride + r (0: SubAlgo 0's own column 0)
    int extraFirst, extraLast;
    const int* list;
    int listLength;
    Extra extra;
    int extraBase, extraStep;
    int signatureTop;  // signature rows: top - k + 16(w - 1 - i)
};

constexpr ShiftLayout kLayouts[10] = {
    {52, 0, 52, 60, kListL0, 16, Extra::Step, 3666, 9, 7739},
    {52, 52, 52, 60, kListA, 12, Extra::Step, 2860, 9, 0},
    {52, 52, 52, 60, kListA, 16, Extra::Step, 3692, 9, 0},
    {52, 52, 52, 60, kListA, 16, Extra::Step, 3692, 9, 0},
    {44, 44, 56, 63, kListA, 16, Extra::Step, 3024, 8, 0},
    {52, 52, 52, 60, kListA, 16, Extra::Paired, 3588, 0, 15087},
    {44, 44, 44, 49, kListL6, 16, Extra::Halves, 2860, 10, 0},
    {52, 52, 52, 60, kListA, 12, Extra::Paired, 2756, 0, 0},
    {52, 52, 52, 60, kListA, 16, Extra::Paired, 3588, 0, 0},
    {64, 64, 64, 72, kListA, 16, Extra::Paired, 4416, 0, 36879},
};

// The index of the column in the row's list, -1 when it is not listed.
int ListIndex(const ShiftLayout& l, int column) {
    for (int k = 0; k < l.listLength; ++k)
        if (l.list[k] == column) return k;
    return -1;
}

// The base of a cell (fuse of bit 0), -1 none.
int CellBase(int subAlgo, int r, int c) {
    const ShiftLayout& l = kLayouts[subAlgo];
    if (r < l.mainRows) {
        if (l.mainStride != 0) return c * l.mainStride + r;
        if (c == 0) return r % 2 == 0 ? r / 2 : -1;
        return 26 + (c - 1) * 52 + r;
    }
    if (r < l.extraFirst || r > l.extraLast) return -1;
    const int k = ListIndex(l, c);
    if (k < 0) return -1;
    switch (l.extra) {
        case Extra::Step:
            return l.extraBase + l.extraStep * k + r;
        case Extra::Paired:
            if (k % 2 == 0 || r <= l.extraFirst + 5) return l.extraBase + kOffsets[k] + r;
            if (r == l.extraLast) return l.extraBase + kOffsets[k] + r - 2;
            return -1;
        case Extra::Halves:
            if (k % 2 == 0) return r <= l.extraFirst + 3 ? l.extraBase + 10 * (k / 2) + r : -1;
            return l.extraBase + 4 + 10 * (k / 2) + r;
    }
    return -1;
}

ShiftArrayFuse FuseOf(int subAlgo, int r, int c, int bit) {
    const ShiftArrayGeometry& g = kGeometry[subAlgo];
    const ShiftLayout& l = kLayouts[subAlgo];
    ShiftArrayFuse f;
    if (r == g.signatureRow) {
        const int k = ListIndex(l, c);
        if (k < 0) return f;
        f.fuse = l.signatureTop - k + 16 * (g.width - 1 - bit);
        f.signature = true;
        return f;
    }
    const int base = CellBase(subAlgo, r, c);
    if (base >= 0) f.fuse = base + bit * g.plane;
    return f;
}

bool Skipped(int subAlgo, int row) { return subAlgo == 4 && row >= 44 && row <= 55; }

// ---- Pins ----

struct ShiftPins {
    int dclk, rclk, rdat, stb, pgm, era, xclk, vpp;
    std::array<int, 8> data;
};
constexpr ShiftPins kPinsSub0Adt82{13, 35, 17, 12, 34, 37, 41, 15, {19, 30}};
constexpr ShiftPins kPinsSub0{13, 15, 17, 12, 14, 37, 36, 11, {18, 26}};
constexpr ShiftPins kPinsSub12{11, 14, 19, 13, 16, 15, 22, 12, {17, 18, 20, 21}};
constexpr ShiftPins kPinsSub456Adt82{15, 37, 17, 13, 34, 35, 21, 12, {11, 16, 33, 38}};
constexpr ShiftPins kPinsSub456{11, 37, 17, 13, 14, 15, 19, 12, {30, 16, 31, 32}};
constexpr ShiftPins kPinsSub789{11, 14, 25, 13, 16, 15, 22, 12, {26, 27, 28, 29, 30, 31, 32, 33}};

// SubAlgo 3 has no pins of its own: it is refused.
std::optional<ShiftPins> PinsOf(int subAlgo, int adapter) {
    switch (subAlgo) {
        case 0:
            return adapter == kAdapter82 ? kPinsSub0Adt82 : kPinsSub0;
        case 1:
        case 2:
            return kPinsSub12;
        case 4:
        case 5:
        case 6:
            return adapter == kAdapter82 ? kPinsSub456Adt82 : kPinsSub456;
        case 7:
        case 8:
        case 9:
            return kPinsSub789;
        default:
            return std::nullopt;
    }
}

// ---- Session ----

using WordStepFn = int (*)(int row, int column, int type);

struct Session {
    ShiftPins pins{};
    int subAlgo = 0;
    ShiftArrayGeometry g{};
    WordStepFn wordStep = nullptr;
    int vccp = kVcc5;
};

// The word step: each SubAlgo's own entry into the shared one. Clears
// WrData, maps the cell and takes its w bits through PldFuseBitPack; a
// signature cell is programmed complemented.
int WordStep(int subAlgo, int row, int column, int type) {
    const ShiftArrayGeometry& g = kGeometry[subAlgo];
    const std::uint32_t mask = (1u << g.width) - 1;
    OpState.pgm_d = 0;
    const std::uint32_t word = OpState.read_d & mask;
    bool signature = false;
    for (int i = 0; i < g.width; ++i) {
        const ShiftArrayFuse f = FuseOf(subAlgo, row, column, i);
        if (f.fuse < 0) continue;
        signature = f.signature;
        const auto fuse = static_cast<std::uint32_t>(f.fuse);
        if (type == kTypeProgram) {
            PldFuseBitPack(fuse, i, 0, type);
            continue;
        }
        if (f.signature && type == kTypeBlank) {
            // SubAlgo 0 and 5 skip their signature cells; SubAlgo 9 wants
            // them to read 0, and a cell that does not fails at its fuse.
            if (subAlgo != 9) continue;
            if ((word >> i) & 1) {
                OpState.ErrFlag = 1;
                OpState.FailAddr = fuse;
                return kFailure;
            }
            continue;
        }
        if (const int r = PldFuseBitPack(fuse, i, word, type); r != kSuccess) return r;
    }
    if (type == kTypeProgram && signature) OpState.pgm_d = ~OpState.pgm_d & mask;
    return kSuccess;
}

int WordStepSub0_212(int row, int column, int type) { return WordStep(0, row, column, type); }
int WordStepSub1_212(int row, int column, int type) { return WordStep(1, row, column, type); }
int WordStepSub2_212(int row, int column, int type) { return WordStep(2, row, column, type); }
int WordStepSub4_212(int row, int column, int type) { return WordStep(4, row, column, type); }
int WordStepSub5_212(int row, int column, int type) { return WordStep(5, row, column, type); }
int WordStepSub6_212(int row, int column, int type) { return WordStep(6, row, column, type); }
int WordStepSub7_212(int row, int column, int type) { return WordStep(7, row, column, type); }
int WordStepSub8_212(int row, int column, int type) { return WordStep(8, row, column, type); }
int WordStepSub9_212(int row, int column, int type) { return WordStep(9, row, column, type); }

constexpr WordStepFn kWordSteps[10] = {WordStepSub0_212, WordStepSub1_212, WordStepSub2_212, WordStepSub2_212,
                                       WordStepSub4_212, WordStepSub5_212, WordStepSub6_212, WordStepSub7_212,
                                       WordStepSub8_212, WordStepSub9_212};

void ClockShiftPld_212(int pin) {
    HwFunc.DelayQ(2);
    PinPulseUs(pin, kPulseHighLow, 2);
    HwFunc.DelayQ(2);
}

void SetData(const Session& s, std::uint32_t value) { HwFunc.SetGroup(kGroupData, 0, s.g.width - 1, value); }

void SelRowShiftPld_212(const Session& s, int row) {
    const ShiftPins& p = s.pins;
    if (s.subAlgo == 4) {
        for (int b = 0; b < 6; ++b) {
            HwFunc.SetPin(p.rdat, (row >> b) & 1);
            ClockShiftPld_212(p.rclk);
            HwFunc.SetPin(p.rdat, kLow);
        }
        return;
    }
    if (row > 0) {
        ClockShiftPld_212(p.rclk);
        return;
    }
    for (int i = 0; i < s.g.iMax; ++i) {
        if (i == s.g.iMax - 1) HwFunc.SetPin(p.rdat, kHigh);
        ClockShiftPld_212(p.rclk);
    }
    HwFunc.SetPin(p.rdat, kLow);
}

void PgmPulseShiftPld_212(const Session& s, std::uint32_t us) {
    HwFunc.DelayQ(2);
    HwFunc.SetPin(s.pins.pgm, kHigh);
    HwFunc.DelayQ(2);
    PinPulseUs(s.pins.stb, kPulseHighLow, us);
    HwFunc.DelayQ(2);
    HwFunc.SetPin(s.pins.pgm, kLow);
    HwFunc.DelayQ(2);
}

// Pins, geometry and word step by SubAlgo and adapter; refused (a log line,
// nothing switched) when the table has none or the package is another.
std::optional<Session> Begin() {
    const auto pins = SubAlgo < 10 ? PinsOf(SubAlgo, CurDev.AdtNo) : std::nullopt;
    if (!pins || PackagePinCount() != kPackagePins) {
        RefusePinMap("shift-register array PLD");
        return std::nullopt;
    }
    Session s;
    s.pins = *pins;
    s.subAlgo = SubAlgo;
    s.g = kGeometry[SubAlgo];
    s.wordStep = kWordSteps[SubAlgo];
    return s;
}

void PowerUpShiftPld_212(Session& s, int type) {
    const ShiftPins& p = s.pins;
    OpState.secchar = 0;
    DbgPrintf("iMax:%d jMax:%d Tinit:%d", s.g.iMax, s.g.jMax, s.g.tinitMs);
    // The data pins form group 0, D0 upward.
    const auto& d = p.data;
    if (s.g.width == 2)
        SetPinGroup(kGroupData, {d[0], d[1]});
    else if (s.g.width == 4)
        SetPinGroup(kGroupData, {d[0], d[1], d[2], d[3]});
    else
        SetPinGroup(kGroupData, {d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]});
    if (type == kTypeProgram) {
        pg.Vccp = kVcc5 * 10;
        s.vccp = kVcc5;
    } else {
        s.vccp = OpState.VCCV;
    }
    OpState.VCCP = s.vccp;
    HwFunc.SetPull(0, s.vccp);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(1, 48);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    for (int pin : {p.era, p.pgm, p.dclk, p.rclk, p.rdat, p.xclk, p.stb}) HwFunc.SetPin(pin, kLow);
    HwFunc.VccOnOff(1, s.vccp);
    HwFunc.DelayMs(1);
    VppPinSwitch(p.vpp, 1, kVppLevel);
    HwFunc.SetPin(p.vpp, kFloat);
    HwFunc.Delay(10);
    SetData(s, 0);
}

void PowerDownShiftPld_212(const Session& s) {
    HwFunc.DelayQ(5);
    HwFunc.SetPin(s.pins.vpp, kLow);
    VppPinSwitch(s.pins.vpp, 0, kVppRest);
    HwFunc.Delay(20);
    HwFunc.VccOnOff(0, s.vccp);
    UsbFlush();
}

PowerScope Hold(const Session& s) {
    return PowerScope([&s] {
        PowerDownShiftPld_212(s);
        PowerDownSocket();
    });
}

// The rows every walk visits, in order.
std::vector<int> Rows(const Session& s) {
    std::vector<int> rows;
    for (int r = 0; r < s.g.iMax; ++r)
        if (!Skipped(s.subAlgo, r)) rows.push_back(r);
    return rows;
}

// The j-th word read out of a row is column jMax - 1 - j.
int CheckWord(const Session& s, int row, int j, std::uint32_t word, int type) {
    OpState.read_d = word;
    return s.wordStep(row, s.g.jMax - 1 - j, type);
}

}  // namespace

const ShiftArrayGeometry* ShiftArrayGeometryOf(int subAlgo) {
    return subAlgo >= 0 && subAlgo < 10 ? &kGeometry[subAlgo] : nullptr;
}
ShiftArrayFuse ShiftArrayFuseOf(int subAlgo, int row, int column, int bit) {
    if (subAlgo < 0 || subAlgo >= 10) return {};
    return FuseOf(subAlgo, row, column, bit);
}
int ShiftArrayListIndex(int subAlgo, int column) {
    return subAlgo < 0 || subAlgo >= 10 ? -1 : ListIndex(kLayouts[subAlgo], column);
}
bool ShiftArrayRowSkipped(int subAlgo, int row) { return Skipped(subAlgo, row); }

int RdShiftPld_212(int type) {
    auto s = Begin();
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    PowerUpShiftPld_212(*s, type);
    const ShiftPins& p = s->pins;
    const int jMax = s->g.jMax, all = (1 << s->g.width) - 1;
    const std::vector<int> rows = Rows(*s);
    for (int r : rows) {
        SetData(*s, 0);
        for (int j = 0; j < jMax; ++j) {
            if (j == jMax - 1) SetData(*s, static_cast<std::uint32_t>(all));  // the read marker
            ClockShiftPld_212(p.dclk);
        }
        SelRowShiftPld_212(*s, r);
        HwFunc.FloatGroup(kGroupData, 0, s->g.width - 1);
        HwFunc.DelayQ(5);
        HwFunc.SetPin(p.stb, kHigh);
        for (int j = 0; j < jMax; ++j) {
            const auto word = static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupData, 0, s->g.width - 1));
            if (j < jMax - 1) ClockShiftPld_212(p.dclk);
            if (LptDirect)
                if (const int e = CheckWord(*s, r, j, word, type); e != kSuccess) return e;
        }
        HwFunc.SetPin(p.stb, kLow);
        if (LptDirect)
            if (const int e = PldProgress(jMax * s->g.width); e != kSuccess) return e;
    }
    if (LptDirect) return kSuccess;
    if (UsbExecute() != 1) return kFailure;
    for (int r : rows) {
        for (int j = 0; j < jMax; ++j) {
            const auto word = static_cast<std::uint32_t>(HwFunc.GetGroup(kGroupData, 0, s->g.width - 1));
            if (const int e = CheckWord(*s, r, j, word, type); e != kSuccess) return e;
        }
        if (const int e = PldProgress(jMax * s->g.width); e != kSuccess) return e;
    }
    return kSuccess;
}

int PgmShiftPld_212() {
    auto s = Begin();
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    PowerUpShiftPld_212(*s, kTypeProgram);
    const ShiftPins& p = s->pins;
    const int iMax = s->g.iMax, jMax = s->g.jMax, all = (1 << s->g.width) - 1;
    // Initialisation, then its pulse.
    if (s->subAlgo == 0 || s->subAlgo == 5) {
        HwFunc.SetPin(p.rdat, kHigh);
        for (int i = 0; i < iMax; ++i) ClockShiftPld_212(p.rclk);
        HwFunc.SetPin(p.rdat, kLow);
        SetData(*s, static_cast<std::uint32_t>(all));
        for (int j = 0; j < jMax; ++j) ClockShiftPld_212(p.dclk);
    } else {
        SetData(*s, 0);
        for (int j = 0; j < jMax; ++j) ClockShiftPld_212(p.dclk);
        if (s->subAlgo == 4) {
            SelRowShiftPld_212(*s, 44);
        } else {
            for (int i = 0; i < iMax; ++i) ClockShiftPld_212(p.rclk);
        }
    }
    PgmPulseShiftPld_212(*s, static_cast<std::uint32_t>(s->g.tinitMs) * 1000);

    for (int r : Rows(*s)) {
        SelRowShiftPld_212(*s, r);
        for (int c = 0; c < jMax; ++c) {
            s->wordStep(r, c, kTypeProgram);
            SetData(*s, OpState.pgm_d);
            ClockShiftPld_212(p.dclk);
        }
        PgmPulseShiftPld_212(*s, kRowPulseUs);
        UsbFlush();
        if (const int e = PldProgress(jMax * s->g.width); e != kSuccess) return e;
    }
    return kSuccess;
}

int EraShiftPld_212() {
    auto s = Begin();
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    PowerUpShiftPld_212(*s, kTypeProgram);
    const ShiftPins& p = s->pins;
    HwFunc.SetPin(p.rdat, kHigh);
    HwFunc.DelayQ(5);
    for (int i = 0; i < s->g.iMax; ++i) ClockShiftPld_212(p.rclk);  // every row selected
    HwFunc.DelayQ(5);
    HwFunc.SetPin(p.rdat, kLow);
    HwFunc.DelayQ(5);
    HwFunc.SetPin(p.era, kHigh);
    HwFunc.DelayQ(5);
    PinPulseUs(p.stb, kPulseHighLow, kEraseMs * 1000);
    HwFunc.DelayQ(5);
    HwFunc.SetPin(p.era, kLow);
    return kSuccess;
}

int SecShiftPld_212() {
    auto s = Begin();
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    PowerUpShiftPld_212(*s, kTypeProgram);
    const ShiftPins& p = s->pins;
    HwFunc.SetPin(p.era, kHigh);
    HwFunc.SetPin(p.pgm, kHigh);
    HwFunc.DelayQ(5);
    PinPulseUs(p.stb, kPulseHighLow, kSecurityMs * 1000);
    HwFunc.DelayQ(5);
    HwFunc.SetPin(p.era, kLow);
    HwFunc.SetPin(p.pgm, kLow);
    return kSuccess;
}

void RegisterShiftArrayPld() {
    AlgoRecord r;
    r.Read = [](int type) { return RdShiftPld_212(type); };
    r.Program = [] { return PgmShiftPld_212(); };
    r.Erase = [] { return EraShiftPld_212(); };
    r.Security = [] { return SecShiftPld_212(); };
    AddAlgoRecord(AlgoTableId::Main, kAlgo, r);
}

}  // namespace fennick
