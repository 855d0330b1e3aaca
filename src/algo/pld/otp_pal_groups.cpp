// Fuse PALs addressed by row and column groups. A word read on the data pins
// holds a 1 for every intact fuse; the fuse map takes the complement, so a
// fresh part is all 0 and a 1 asks for a blown fuse. Reading needs pin 25 at
// 11 V; a blow lifts the read strobe to 11 V, the fuse's data pin to the
// pulse level, and fires with pin 25 switched onto the programming supply.
// One pulse a fuse: a blown fuse is never pulsed again.
#include "algo/pld/otp_pal_groups.h"

#include <array>
#include <cstdint>
#include <span>

#include "algo/pld/cell_walker.h"
#include "algo/pld/fuse_map_records.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_helpers.h"
#include "engine/data_steps.h"
#include "engine/loops.h"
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
constexpr int kLow = 0, kHigh = 1;
constexpr int kProgramMode = 1, kReadMode = 2;  // power-up types
constexpr int kEnablePin = 25;                  // 11 V while reading; onto the programming supply to fire a blow
constexpr int kReadChannel = 1;                 // pin 25 and the strobe sit on channel 1

// Levels in 0.1 V.
constexpr int kProgramVcc = 52;
constexpr int kReadEnable = 110;
constexpr int kRest = 50;

// Waits in hardware delay units.
constexpr std::uint32_t kSettle = 100, kStep = 10, kBlowUnits = 40, kQ = 5;
constexpr int kQueueFlushBytes = 32568;

// How a member ends a word read and a blow.
struct Member {
    int algo;
    std::array<int, 4> row;  // bit 0 first; 0: unused
    int rowBits, rows;
    std::array<int, 6> column;
    int columnBits, columns;
    int dataTop, lanes;  // lane k on pin dataTop - k
    int strobe;
    std::uint32_t fusesPerLane, fusesPerRow;  // fuse = c + fusesPerRow * r + fusesPerLane * k
    int readEndLevel;                         // channel 1 after a word read
    bool readEndQ;                            // DelayQ 5 after a word read
    bool blowStrobeQ;                         // DelayQ 5 in the blow's read-back
    int blowEndLevel;                         // channel 1 at the end of a blow
    bool pulseLevelBySubAlgo;                 // 15.0 V for SubAlgo 0, else 20.0 V
};

constexpr Member kMembers[] = {
    {270, {16, 17, 18, 0}, 3, 8, {19, 20, 21, 22, 23, 0}, 5, 32, 33, 8, 15, 256, 32, 0, true, true, 50, true},
    {271, {14, 15, 16, 0}, 3, 8, {18, 19, 20, 21, 22, 23}, 6, 40, 34, 8, 13, 320, 40, 0, false, true, 0, false},
    {274, {14, 15, 16, 17}, 4, 4, {18, 19, 20, 21, 22, 23}, 6, 40, 35, 10, 13, 160, 40, 50, false, false, 0, false},
};

const Member* MemberOf(int algo) {
    for (const Member& m : kMembers)
        if (m.algo == algo) return &m;
    return nullptr;
}

// PulseLevel_270 and its members' levels, set at every power-up.
int PulseLevel_270 = 150;

std::uint32_t FuseOf(const Member& m, int r, int c, int k) {
    return static_cast<std::uint32_t>(c) + m.fusesPerRow * static_cast<std::uint32_t>(r) +
           m.fusesPerLane * static_cast<std::uint32_t>(k);
}

void DefineGroups(const Member& m) {
    auto& g = PinGroups;
    g = {};
    for (int i = 0; i < m.rowBits; ++i)
        g[kGroupRow][static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(m.row[static_cast<std::size_t>(i)]);
    for (int i = 0; i < m.columnBits; ++i)
        g[kGroupColumn][static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(m.column[static_cast<std::size_t>(i)]);
    for (int k = 0; k < m.lanes; ++k)
        g[kGroupData][static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(m.dataTop - k);
}

void PowerUp(const Member& m, int type) {
    DefineGroups(m);
    OpState.blankchar = 0;
    OpState.secchar = 1;
    int vccp = OpState.VCCV;
    if (type == kProgramMode) {
        pg.Vccp = kProgramVcc * 10;
        vccp = kProgramVcc;
    }
    OpState.VCCP = vccp;
    PulseLevel_270 = m.pulseLevelBySubAlgo && SubAlgo != 0 ? 200 : 150;
    HwFunc.SetPull(0, vccp);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.VccOnOff(1, vccp);
    HwFunc.Delay(kSettle);
}

// The ground stays switched on.
void PowerDown() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    UsbFlush();
}

PowerScope Hold() {
    return PowerScope([] {
        PowerDown();
        PowerDownSocket();
    });
}

void Select(const Member& m, int r, int c) {
    HwFunc.SetGroup(kGroupRow, 0, m.rowBits - 1, static_cast<std::uint64_t>(r));
    HwFunc.SetGroup(kGroupColumn, 0, m.columnBits - 1, static_cast<std::uint64_t>(c));
}

std::uint32_t LaneMask(const Member& m) { return (1u << m.lanes) - 1; }

// RdWordPal_270 and its members' forms: the word as the data pins show it.
std::uint32_t RdWordPal(const Member& m) {
    if (!LptDirect && UsbQueueLen >= kQueueFlushBytes) UsbFlush();
    SupplyPinSwitch(kReadChannel, kEnablePin, 1, kReadEnable);
    HwFunc.Delay(kStep);
    HwFunc.SetPin(m.strobe, kHigh);
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupData, 0, m.lanes - 1));
    HwFunc.SetPin(m.strobe, kLow);
    SupplyPinSwitch(kReadChannel, kEnablePin, 0, m.readEndLevel);
    if (m.readEndQ) HwFunc.DelayQ(kQ);
    return OpState.read_d;
}

std::uint32_t TakeWord(const Member& m) {
    return static_cast<std::uint32_t>(HwFunc.GetGroup(kGroupData, 0, m.lanes - 1));
}

// BlowPal_270(k) and its members' forms: one pulse on data pin k; on the
// direct models 1 when the fuse now reads blown, else -1; on the queued
// models 1 (the verify judges the fuse).
int BlowPal(const Member& m, int k) {
    const int pin = m.dataTop - k;
    const int ch = pin % 2 ? 3 : 2;
    UsbFlush();
    SupplyPinSwitch(kReadChannel, m.strobe, 1, kReadEnable);
    HwFunc.Delay(kStep);
    SupplyPinSwitch(ch, pin, 1, PulseLevel_270);
    HwFunc.Delay(kStep);
    HwFunc.VppPin(kEnablePin, 1);
    HwFunc.Delay(kBlowUnits);
    SupplyPinSwitch(ch, pin, 0, kRest);
    HwFunc.Delay(kStep);
    HwFunc.VppPin(m.strobe, 0);
    HwFunc.Delay(kStep);
    HwFunc.SetPin(m.strobe, kHigh);
    if (m.blowStrobeQ) HwFunc.DelayQ(kQ);
    std::uint32_t word = 0;
    if (LptDirect) word = static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupData, 0, m.lanes - 1));
    HwFunc.SetPin(m.strobe, kLow);
    SupplyPinSwitch(kReadChannel, kEnablePin, 0, m.blowEndLevel);
    HwFunc.Delay(kStep);
    if (!LptDirect) return kSuccess;
    return ((word >> k) & 1) == 0 ? kSuccess : kFailure;
}

int ReadEntry(int algo, int type) {
    const Member* m = MemberOf(algo);
    if (!m) return kFailure;
    PowerScope power = Hold();
    PowerUp(*m, kReadMode);
    CellSection section{m->rows, m->columns, m->lanes, [m](int r, int c, int k) { return FuseOf(*m, r, c, k); }};
    CellWordReader reader{[m](int r, int c) { Select(*m, r, c); }, [m] { return RdWordPal(*m); },
                          [m] { return TakeWord(*m); }, [m](std::uint32_t w) { return ~w & LaneMask(*m); }};
    return WalkCellsRead(section, reader, type);
}

int ProgramEntry(int algo) {
    const Member* m = MemberOf(algo);
    if (!m) return kFailure;
    PowerScope power = Hold();
    PowerUp(*m, kProgramMode);
    const PulsePolicy once{1, kBlowUnits, 0, true};
    for (int r = 0; r < m->rows; ++r)
        for (int c = 0; c < m->columns; ++c) {
            Select(*m, r, c);
            std::uint32_t word = RdWordPal(*m);
            if (!LptDirect) {
                if (UsbExecute() != 1) return kFailure;
                word = TakeWord(*m);
            }
            for (int k = 0; k < m->lanes; ++k) {
                const std::uint32_t fuse = FuseOf(*m, r, c, k);
                if (UpdateProgress(fuse) != kSuccess) return kUserBreak;
                OpState.FailAddr = fuse;
                OpState.pgm_d = static_cast<std::uint32_t>(GetBufBit(fuse));
                if (OpState.pgm_d != 1 || ((word >> k) & 1) == 0) continue;
                int blown = kSuccess;
                const int e = PulseUntil(
                    once, [&](std::uint32_t) { blown = BlowPal(*m, k); }, [&] { return blown == kSuccess; });
                if (e != kSuccess) return e;
            }
        }
    return kSuccess;
}

// The security fuse: a pulse-level pin and an 11 V pin of the address groups.
int SecurityEntry(int algo) {
    const Member* m = MemberOf(algo);
    if (!m) return kFailure;
    PowerScope power = Hold();
    PowerUp(*m, kProgramMode);
    if (algo == 274) {
        Select(*m, 15, 45);
        UsbFlush();
        SupplyPinSwitch(1, 13, 1, 117);
        HwFunc.Delay(kStep);
        SupplyPinSwitch(3, 35, 1, 150);
        HwFunc.Delay(kStep);
        HwFunc.VppPin(kEnablePin, 1);
        HwFunc.DelayMs(5);
        SupplyPinSwitch(3, 35, 0, 0);
        HwFunc.Delay(kStep);
        HwFunc.VppPin(13, 0);
        HwFunc.Delay(kStep);
        SupplyPinSwitch(1, kEnablePin, 0, 117);
        Select(*m, 0, 0);
        return kSuccess;
    }
    // 270: pins 16 and 19; 271: pins 14 and 17.
    const int hvPin = algo == 270 ? 16 : 14, enPin = algo == 270 ? 19 : 17;
    UsbFlush();
    SupplyPinSwitch(2, hvPin, 1, PulseLevel_270);
    HwFunc.Delay(kStep);
    SupplyPinSwitch(1, enPin, 1, kReadEnable);
    HwFunc.Delay(kBlowUnits);
    SupplyPinSwitch(1, enPin, 0, 0);
    HwFunc.Delay(kStep);
    SupplyPinSwitch(2, hvPin, 0, 0);
    return kSuccess;
}

// Record 279: the pins and fuse numbers of record 270, but a whole word is
// written at once: the data pins carry the fuses to blow while pin 25 sits on
// the programming supply (13.0 V on channel 1), pulse after pulse until the
// word reads back, then one longer pulse to make it hold.
namespace word279 {

constexpr int kRows = 8, kColumns = 32, kLanes = 8;
constexpr int kStrobe = 15, kFloatPin = 34;
constexpr int kSupply = 130;
constexpr int kMaxPulses = 24;
constexpr std::uint32_t kPulseUs = 1000;
constexpr int kHoldFactor = 3;  // the pulse after a match: 3 ms
constexpr int kReadProgress = 9, kWriteProgress = 8;
constexpr int kSecurityRow = 5, kSecurityColumn = 20;
constexpr std::uint32_t kSecurityMs = 75;

const Member& Pins() { return kMembers[0]; }

std::uint32_t Fuse(int r, int c, int k) { return FuseOf(Pins(), r, c, k); }

void PowerUp(int type) {
    const Member& m = Pins();
    DefineGroups(m);
    USB_Func.ReadFunc = [] { return static_cast<std::uint32_t>(HwFunc.GetGroup(kGroupData, 0, kLanes - 1)); };
    OpState.blankchar = 0;
    OpState.ChkAfterSec = 0;
    OpState.VCCP = type == kProgramMode ? kRest : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(kSupply, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    HwFunc.SetPin(kFloatPin, 2);
    HwFunc.FloatGroup(kGroupData, 0, kLanes - 1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
}

PowerScope Hold() {
    return PowerScope([] {
        HwFunc.VccOnOff(0, OpState.VCCP);
        PowerDownSocket();
    });
}

std::uint32_t ReadWord() {
    HwFunc.VppPin(kStrobe, 1);
    HwFunc.DelayQ(5);
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupData, 0, kLanes - 1));
    HwFunc.VppPin(kStrobe, 0);
    HwFunc.DelayQ(3);
    return OpState.read_d;
}

void WritePulse(std::uint32_t us) {
    HwFunc.SetGroup(kGroupData, 0, kLanes - 1, 0);
    HwFunc.Delay(kStep);
    HwFunc.VppPin(kEnablePin, 1);
    HwFunc.DelayQ(3);
    HwFunc.SetGroup(kGroupData, 0, kLanes - 1, OpState.pgm_d);
    HwFunc.DelayUs(us);
    HwFunc.VppPin(kEnablePin, 0);
    HwFunc.DelayQ(3);
    HwFunc.FloatGroup(kGroupData, 0, kLanes - 1);
}

int Read(int type) {
    PowerScope power = Hold();
    PowerUp(type);
    ReserveCmpBuf(2 * kRows * kColumns);
    const FuseCell cell = [](int r, int c, int, int, int index) {
        if (const int e = PldProgress(kReadProgress); e != kSuccess) return e;
        Select(Pins(), r, c);
        const std::uint32_t w = ReadWord();
        if (LptDirect) {
            CmpBuf[static_cast<std::size_t>(2 * index)] = static_cast<std::uint8_t>(w);
            CmpBuf[static_cast<std::size_t>(2 * index + 1)] = 0;
        }
        return kSuccess;
    };
    const FuseCheck check = [](int r, int c, int, int t) {
        const std::uint32_t fuses = ~OpState.read_d & 0xFF;
        for (int k = 0; k < kLanes; ++k)
            if (const int e = PldFuseBitPack(Fuse(r, c, k), k, fuses, t); e != kSuccess) return e;
        return kSuccess;
    };
    return PldRowColLoop(0, kRows, 0, kColumns, cell, check, 0, type);
}

int Program() {
    PowerScope power = Hold();
    PowerUp(kProgramMode);
    const PulsePolicy policy{kMaxPulses, kPulseUs, kHoldFactor, true};
    const FuseCell1 cell = [&policy](int r, int c, int) {
        if (const int e = PldProgress(kWriteProgress); e != kSuccess) return e;
        std::uint32_t want = 0;
        for (int k = 0; k < kLanes; ++k) want |= static_cast<std::uint32_t>(GetBufBit(Fuse(r, c, k))) << k;
        OpState.pgm_d = want;
        Select(Pins(), r, c);
        const int e = PulseUntil(policy, WritePulse, [want] {
            ReadWord();
            UsbRdData(USB_Func.ReadFunc);
            return (~OpState.read_d & 0xFF) == want;
        });
        if (e != kSuccess) {
            // The first fuse of the word that does not read as the map asks.
            for (int k = kLanes - 1; k >= 0; --k)
                if ((((~OpState.read_d) >> k) & 1) != ((want >> k) & 1)) OpState.FailAddr = Fuse(r, c, k);
        }
        return e;
    };
    return PldRowColLoop1(0, kRows, 0, kColumns, cell, 0);
}

int Security() {
    PowerScope power = Hold();
    PowerUp(kProgramMode);
    Select(Pins(), kSecurityRow, kSecurityColumn);
    HwFunc.VppPin(kStrobe, 1);
    HwFunc.VppPin(kEnablePin, 1);
    HwFunc.DelayMs(kSecurityMs);
    HwFunc.VppPin(kStrobe, 0);
    HwFunc.VppPin(kEnablePin, 0);
    HwFunc.DelayQ(5);
    return kSuccess;
}

}  // namespace word279

}  // namespace

int RdPal_270(int type) { return ReadEntry(270, type); }
int PgmPal_270() { return ProgramEntry(270); }
int SecPal_270() { return SecurityEntry(270); }
int RdPal_271(int type) { return ReadEntry(271, type); }
int PgmPal_271() { return ProgramEntry(271); }
int SecPal_271() { return SecurityEntry(271); }
int RdPal_274(int type) { return ReadEntry(274, type); }
int PgmPal_274() { return ProgramEntry(274); }
int SecPal_274() { return SecurityEntry(274); }
int RdPal_279(int type) { return word279::Read(type); }
int PgmPal_279() { return word279::Program(); }
int SecPal_279() { return word279::Security(); }

OtpPalShape OtpPalGroupShape(int algo) {
    const Member* m = MemberOf(algo);
    return m ? OtpPalShape{m->rows, m->columns, m->lanes} : OtpPalShape{};
}

std::uint32_t OtpPalGroupFuse(int algo, int row, int column, int lane) {
    const Member* m = MemberOf(algo);
    return m ? FuseOf(*m, row, column, lane) : 0;
}

void RegisterOtpPalGroups() {
    constexpr OneTimeRecord kRecords[] = {{270, RdPal_270, PgmPal_270, SecPal_270},
                                          {271, RdPal_271, PgmPal_271, SecPal_271},
                                          {274, RdPal_274, PgmPal_274, SecPal_274},
                                          {279, RdPal_279, PgmPal_279, SecPal_279}};
    AddOneTimeRecords(kRecords);
}

}  // namespace fennick
