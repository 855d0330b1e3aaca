// One-time-programmable word arrays (records 276, 277, 278). The word's fuses
// sit on data lanes that read low when programmed: reads are inverted. The
// programming level stays on a holding pin (15 for 276, 13 for the others)
// from power-up to power-down; a pulse lifts pin 25 onto the programming
// supply with the word's fuses to program driven high on the lanes. Each
// fuse goes through the per-bit step, which stores, compares or collects it.
#include "algo/cpld/otp_word_array.h"

#include <array>
#include <cstdint>

#include "algo/cpld/cell_records.h"
#include "algo/pld/cell_walker.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_helpers.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kGroupRow = 0, kGroupColumn = 1, kGroupData = 2;
constexpr int kStrobe = 25;  // low to read; onto the programming supply for a pulse
constexpr int kProgramOp = 1, kSecurityOp = 6;
constexpr int kRest = 50;
constexpr int kHoldLevel = 135;  // 13.5 V on the holding pin of 277 and 278
constexpr int kMaxPulses = 19;
constexpr std::uint32_t kPulseUs = 100, kOverUsPerPulse = 400;
constexpr int kMfgAmd = 2, kMfgSamsung = 46;

struct Member {
    int algo;
    int rows, columns, lanes;
    std::uint32_t perLane, perRow;  // fuse = perLane L + perRow row + column
    std::array<int, 3> rowPins;
    int rowBits;
    std::array<int, 7> columnPins;
    int columnBits;
    std::array<int, 10> dataPins;  // group entries, lane L on entry firstLane + L
    int dataPinCount, firstLane;
    int holdPin;
    int pulseUnits;  // queued units around a pulse
};
constexpr Member k276{
    276, 8, 32, 8, 256, 32, {16, 17, 18}, 3, {19, 20, 21, 22, 23}, 5, {33, 32, 31, 30, 29, 28, 27, 26}, 8, 0, 15, 10};
// Record 277's address pins are those of its SAMSUNG parts; the only other
// layout given (AMD) leaves column bit 5 without a pin.
constexpr Member k277{
    277, 8, 40, 8, 320, 40, {14, 15, 16}, 3, {17, 18, 19, 20, 21, 22, 23}, 7, {35, 34, 33, 32, 31, 30, 29, 28, 27, 26},
    10,  1, 13, 5};
constexpr Member k278{
    278, 4, 40, 10, 160, 40, {20, 21}, 2, {14, 15, 16, 17, 18, 19}, 6, {35, 34, 33, 32, 31, 30, 29, 28, 27, 26},
    10,  0, 13, 5};

// Module state, set at every power-up.
int PgmLevel_276 = 135;
bool Aborted = false;

std::uint32_t LaneMask(const Member& m) { return (1u << m.lanes) - 1; }

std::uint32_t FuseOf(const Member& m, int r, int c, int lane) {
    return m.perLane * static_cast<std::uint32_t>(lane) + m.perRow * static_cast<std::uint32_t>(r) +
           static_cast<std::uint32_t>(c);
}

// Words the pins can reach: record 277 addresses only its SAMSUNG parts.
bool Addressable(const Member& m) { return m.algo != 277 || CurMfgNo == kMfgSamsung; }

void DefineGroups(const Member& m) {
    PinGroups = {};
    for (int i = 0; i < m.rowBits; ++i)
        PinGroups[kGroupRow][static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(m.rowPins[static_cast<std::size_t>(i)]);
    for (int i = 0; i < m.columnBits; ++i)
        PinGroups[kGroupColumn][static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(m.columnPins[static_cast<std::size_t>(i)]);
    for (int i = 0; i < m.dataPinCount; ++i)
        PinGroups[kGroupData][static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(m.dataPins[static_cast<std::size_t>(i)]);
}

int FirstLane(const Member& m) { return m.firstLane; }
int LastLane(const Member& m) { return m.firstLane + m.lanes - 1; }

std::uint32_t Inverted(const Member& m, std::uint64_t raw) { return ~static_cast<std::uint32_t>(raw) & LaneMask(m); }

std::uint32_t TakeWord(const Member& m) { return Inverted(m, HwFunc.GetGroup(kGroupData, FirstLane(m), LastLane(m))); }

void PowerUp(const Member& m, int op) {
    OpState.blankchar = 0;
    OpState.secchar = 1;
    DefineGroups(m);
    int vccp = op == kProgramOp ? 50 : OpState.VCCV;
    if (m.algo == 276) {
        PgmLevel_276 = CurMfgNo == kMfgAmd ? 140 : 135;
        if (CurMfgNo == kMfgAmd && !LptDirect && op != kProgramOp) vccp = 43;
    }
    OpState.VCCP = vccp;
    HwFunc.SetPull(0, vccp);
    if (m.algo == 276) {
        HwFunc.GndOnOff(1);
        HwFunc.SetLevels(0, 0, 0, 0);
    } else {
        HwFunc.SetLevels(0, m.algo == 277 ? kHoldLevel : 0, 0, 0);
        HwFunc.GndOnOff(1);
    }
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(kStrobe, 1);
    HwFunc.VccOnOff(1, vccp);
    HwFunc.DelayMs(10);
    SupplyPinSwitch(3, m.holdPin, 1, m.algo == 276 ? PgmLevel_276 : kHoldLevel);
    HwFunc.Delay(m.algo == 278 ? 100 : 10);
}

void PowerDown(const Member& m) {
    SupplyPinSwitch(3, m.holdPin, 0, kRest);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    UsbFlush();
}

PowerScope Hold(const Member& m) {
    return PowerScope([&m] {
        PowerDown(m);
        PowerDownSocket();
    });
}

void Address(const Member& m, int r, int c) {
    HwFunc.SetGroup(kGroupRow, 0, m.rowBits - 1, static_cast<std::uint64_t>(r));
    HwFunc.SetGroup(kGroupColumn, 0, m.columnBits - 1, static_cast<std::uint64_t>(c));
}

// The word as the fuse map sees it (direct models); on the queued ones the
// read is queued and TakeWord gives it back.
std::uint32_t RdWord(const Member& m) {
    HwFunc.SetPin(kStrobe, 0);
    HwFunc.DelayQ(10);
    OpState.read_d = Inverted(m, HwFunc.RdGroup(kGroupData, FirstLane(m), LastLane(m)));
    HwFunc.SetPin(kStrobe, 1);
    return OpState.read_d;
}

// One lane's part of the program word: the fuse is reported, and a confirmed
// abort is kept so that no further pulse follows.
std::uint32_t CollectLane(std::uint32_t fuse, int lane) {
    OpState.FailAddr = fuse;
    if (UpdateProgress(fuse) != kSuccess) Aborted = true;
    return static_cast<std::uint32_t>(GetBufBit(fuse)) << lane;
}

// One lane of a read word, stored or checked by the per-fuse step: a
// mismatch sets ErrFlag, and a confirmed abort is kept so that the walk ends
// at this word.
std::uint32_t CheckLane(std::uint32_t fuse, int lane, int type) {
    const int e = PldFuseBit(fuse, lane, OpState.read_d, type);
    if (e == kFailure) OpState.ErrFlag = 1;
    if (e == kUserBreak) Aborted = true;
    return 0;
}

int WordStep(const Member& m, int r, int c, int type) {
    OpState.pgm_d = 0;
    for (int lane = 0; lane < m.lanes; ++lane) {
        const std::uint32_t fuse = FuseOf(m, r, c, lane);
        OpState.pgm_d |= type == kProgramOp ? CollectLane(fuse, lane) : CheckLane(fuse, lane, type);
    }
    if (Aborted) return kUserBreak;
    return OpState.ErrFlag == 1 ? kFailure : kSuccess;
}

void Pulse(const Member& m, std::uint32_t us) {
    UsbFlush();
    HwFunc.SetGroup(kGroupData, FirstLane(m), LastLane(m), OpState.pgm_d);
    if (m.algo != 276) HwFunc.DelayQ(5);
    const int level = m.algo == 276 ? PgmLevel_276 : kHoldLevel;
    SupplyPinSwitch(1, kStrobe, 1, level);
    HwFunc.DelayUs(us);
    SupplyPinSwitch(1, kStrobe, 0, kRest);
    HwFunc.DelayQ(static_cast<std::uint32_t>(m.pulseUnits));
    HwFunc.FloatGroup(kGroupData, FirstLane(m), LastLane(m));
}

// The read after a pulse: on the queued models one exchange a pulse.
std::uint32_t ReadBack(const Member& m) {
    RdWord(m);
    if (!LptDirect) {
        if (UsbExecute() != 1) return ~OpState.pgm_d & LaneMask(m);
        OpState.read_d = TakeWord(m);
    }
    return OpState.read_d;
}

int PgmWord(const Member& m) {
    const std::uint32_t want = OpState.pgm_d & LaneMask(m);
    return PulseUntilScaled(
        kMaxPulses, kPulseUs, [](int n) { return kOverUsPerPulse * static_cast<std::uint32_t>(n); },
        [&m](std::uint32_t us) { Pulse(m, us); }, [&m, want] { return (ReadBack(m) & LaneMask(m)) == want; });
}

int Refuse() {
    LogPrintf("Wrong setting!");
    return kFailure;
}

int ReadEntry(const Member& m, int type) {
    if (!Addressable(m)) return Refuse();
    PowerScope power = Hold(m);
    PowerUp(m, type);
    Aborted = false;
    for (int r = 0; r < m.rows; ++r)
        for (int c = 0; c < m.columns; ++c) {
            Address(m, r, c);
            HwFunc.DelayQ(10);
            RdWord(m);
            if (!LptDirect) continue;
            if (const int e = WordStep(m, r, c, type); e != kSuccess) return e;
        }
    if (LptDirect) return kSuccess;
    if (UsbExecute() != 1) return kFailure;
    for (int r = 0; r < m.rows; ++r)
        for (int c = 0; c < m.columns; ++c) {
            OpState.read_d = TakeWord(m);
            if (const int e = WordStep(m, r, c, type); e != kSuccess) return e;
        }
    return kSuccess;
}

int ProgramEntry(const Member& m) {
    if (!Addressable(m)) return Refuse();
    PowerScope power = Hold(m);
    PowerUp(m, kProgramOp);
    Aborted = false;
    for (int r = 0; r < m.rows; ++r)
        for (int c = 0; c < m.columns; ++c) {
            Address(m, r, c);
            WordStep(m, r, c, kProgramOp);
            if (Aborted) return kUserBreak;
            if ((ReadBack(m) & LaneMask(m)) == (OpState.pgm_d & LaneMask(m))) continue;
            if (PgmWord(m) != kSuccess) return kFailure;
        }
    return kSuccess;
}

int SecurityEntry(const Member& m) {
    if (!Addressable(m)) return Refuse();
    PowerScope power = Hold(m);
    if (m.algo == 276) {
        PowerUp(m, kProgramOp);
        UsbFlush();
        SupplyPinSwitch(1, 17, 1, PgmLevel_276);
        HwFunc.DelayQ(10);
        HwFunc.VppPin(kStrobe, 1);
        HwFunc.DelayMs(1);
        HwFunc.VppPin(kStrobe, 0);
        HwFunc.DelayQ(10);
        SupplyPinSwitch(1, 17, 0, kRest);
        HwFunc.DelayQ(10);
        return kSuccess;
    }
    // 277 (SAMSUNG) and 278: pin 15 to 13.5 V with pin 25 for 1 ms.
    PowerUp(m, m.algo == 277 ? kSecurityOp : kProgramOp);
    if (m.algo == 277)
        UsbFlush();
    else
        HwFunc.DelayQ(10);
    SupplyPinSwitch(1, 15, 1, kHoldLevel);
    HwFunc.DelayQ(10);
    HwFunc.VppPin(kStrobe, 1);
    HwFunc.DelayMs(1);
    HwFunc.VppPin(kStrobe, 0);
    HwFunc.DelayQ(10);
    SupplyPinSwitch(1, 15, 0, kRest);
    HwFunc.DelayQ(10);
    return kSuccess;
}

const Member* MemberOf(int algo) {
    for (const Member* m : {&k276, &k277, &k278})
        if (m->algo == algo) return m;
    return nullptr;
}

}  // namespace

int PowerUpOtpArray_276(int op) {
    PowerUp(k276, op);
    return kSuccess;
}
void PowerDownOtpArray_276() { PowerDown(k276); }
int WordStepOtpArray_276(int row, int column, int type) { return WordStep(k276, row, column, type); }
std::uint32_t RdWordOtpArray_276() { return RdWord(k276); }
int PgmWordOtpArray_276() { return PgmWord(k276); }
void PgmPulseOtpArray_276(std::uint32_t us) { Pulse(k276, us); }

int RdOtpArray_276(int type) { return ReadEntry(k276, type); }
int PgmOtpArray_276() { return ProgramEntry(k276); }
int SecOtpArray_276() { return SecurityEntry(k276); }
int RdOtpArray_277(int type) { return ReadEntry(k277, type); }
int PgmOtpArray_277() { return ProgramEntry(k277); }
int SecOtpArray_277() { return SecurityEntry(k277); }
int RdOtpArray_278(int type) { return ReadEntry(k278, type); }
int PgmOtpArray_278() { return ProgramEntry(k278); }
int SecOtpArray_278() { return SecurityEntry(k278); }

OtpArrayShape OtpArrayShapeOf(int algo) {
    const Member* m = MemberOf(algo);
    return m ? OtpArrayShape{m->rows, m->columns, m->lanes} : OtpArrayShape{};
}

std::uint32_t OtpArrayFuse(int algo, int row, int column, int lane) {
    const Member* m = MemberOf(algo);
    return m ? FuseOf(*m, row, column, lane) : 0;
}

std::uint32_t OtpArrayAddress(int algo, int row, int column) {
    const auto r = static_cast<std::uint32_t>(row), c = static_cast<std::uint32_t>(column);
    switch (algo) {
        case 276:
            return r | c << 3;  // pins 16-18 rows, 19-23 columns
        case 277:
            return r | c << 3;  // pins 14-16 rows, 17-23 columns
        default:
            return c | r << 6;  // pins 14-19 columns, 20-21 rows
    }
}

void RegisterOtpWordArrays() {
    AddCellRecords({{276, RdOtpArray_276, PgmOtpArray_276, SecOtpArray_276},
                    {277, RdOtpArray_277, PgmOtpArray_277, SecOtpArray_277},
                    {278, RdOtpArray_278, PgmOtpArray_278, SecOtpArray_278}});
}

}  // namespace fennick
