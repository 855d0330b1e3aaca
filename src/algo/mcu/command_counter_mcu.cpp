// The command-write part (351) and the counted-address part (392).
//
// 351: commands go to the chip on a write-strobe pulse; the low address byte
// is latched from the data bus as the access pin falls, the high byte sits
// on its own lines, and the bank command picks which 64 KB the address
// reaches. A byte is read back right after its programming cycle.
//
// 392: after its entry the chip's counter stands before cell 0, and each
// pulse on the step pin moves it one cell on; cells are programmed by a low
// pulse on the programming pin and read while the read strobe is low.
#include "algo/mcu/command_counter_mcu.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/progress.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kDataGroup = 0, kAddrGroup = 1;
constexpr int kProgram = 1, kRead = 2;
constexpr int kPulseLow = 2;  // PinPulse mode: low, then high

std::uint32_t DecodeData() {
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF);
    return OpState.read_d;
}

void ReadBus() {
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
}

// ---- 351 ----

constexpr int kAccess = 20, kReadStrobe351 = 32, kWriteStrobe = 39;
constexpr std::uint32_t kCmdProgram = 0x80, kCmdReadMode = 0xFF, kCmdBank0 = 0xB0, kCmdBank1 = 0xC0;
constexpr std::uint32_t kCmdErase = 0x20, kCmdEraseConfirm = 0x10, kBusy = 0x80;
constexpr std::uint32_t kBank = 0x10000;
constexpr int kEraseRounds = 100;

void PowerOff_351() {
    for (int pin : {kAccess, kReadStrobe351, kWriteStrobe}) HwFunc.SetPin(pin, kLvHigh);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
}

void Init_351(int type, std::optional<PowerScope>& power) {
    USB_Func.ReadFunc = DecodeData;
    USB_Func.VfyPage = 256;
    SetPinGroup(kDataGroup, {21, 22, 23, 25, 26, 27, 28, 29});
    // Bits 0-7 stay undriven; bits 8-15 carry A8..A15.
    SetPinGroup(kAddrGroup, {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36, 37, 11});
    OpState.VCCP = type == kProgram ? pg.Vccp / 10 : OpState.VCCV;
    power.emplace([] {
        PowerOff_351();
        PowerDownSocket();
    });
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    HwFunc.SetGroup(kAddrGroup, 8, 15, 0);
    for (int pin : {kAccess, kReadStrobe351, kWriteStrobe}) HwFunc.SetPin(pin, kLvHigh);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(500);
}

void WrCmd_351(std::uint32_t value) {
    HwFunc.SetGroup(kDataGroup, 0, 7, value & 0xFF);
    PinPulse(kWriteStrobe, kPulseLow);
}

void RdByte_351() {
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    HwFunc.SetPin(kReadStrobe351, kLvLow);
    ReadBus();
    HwFunc.SetPin(kReadStrobe351, kLvHigh);
}

// The high address byte at each 256-byte boundary, the bank command at each
// bank's first address; both also at the range's first address, so that a
// range starting inside a block or bank reaches its own cells.
bool firstCell = true;
void Address_351(std::uint32_t addr) {
    const bool first = std::exchange(firstCell, false);
    if (first || (addr & 0xFF) == 0) HwFunc.SetGroup(kAddrGroup, 8, 15, (addr >> 8) & 0xFF);
    if (first || addr % kBank == 0) {
        WrCmd_351(addr >= kBank ? kCmdBank1 : kCmdBank0);
        WrCmd_351(kCmdReadMode);
    }
}

int PgmByte_351() {
    if ((OpState.pgm_d & 0xFF) == 0xFF) return 1;
    HwFunc.SetGroup(kDataGroup, 0, 7, OpState.CurAddr & 0xFF);
    HwFunc.SetPin(kAccess, kLvLow);
    WrCmd_351(kCmdProgram);
    WrCmd_351(OpState.pgm_d);
    HwFunc.DelayUs(pg.Tpwp);
    WrCmd_351(kCmdReadMode);
    RdByte_351();
    HwFunc.SetPin(kAccess, kLvHigh);
    return (OpState.read_d & 0xFF) == (OpState.pgm_d & 0xFF) ? 1 : -1;
}

int EraWait_351() {
    HwFunc.SetPin(kAccess, kLvLow);
    WrCmd_351(kCmdErase);
    WrCmd_351(kCmdEraseConfirm);
    int shown = 1;
    for (int round = 0; round < kEraseRounds; ++round) {
        shown = ShowWaitTime(round / 100);
        if (shown == 3) return 3;
        HwFunc.DelayMs(1);
        RdByte_351();
        if ((OpState.read_d & kBusy) == 0) return shown;
    }
    return -1;
}

// ---- 392 ----

constexpr int kClock = 18, kStep = 20, kPulse = 37, kReadStrobe392 = 32;
constexpr int kHeldHigh = 16, kEnable = 17, kEntry = 30, kHeldLow = 11;
constexpr int kVccp392 = 380, kVccv392 = 30;
constexpr int kVpp392 = 110;
constexpr std::uint32_t kCells392 = 128;
constexpr int kTries = 3;
constexpr int kFirstClocks = 10, kEntryClocks = 100000;

void PowerOff_392() {
    HwFunc.VppOnOff(0, 20);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, OpState.VCCP);
}

void Init_392(int type, std::optional<PowerScope>& power) {
    SetPinGroup(kDataGroup, {21, 22, 23, 25, 26, 27, 28, 29});
    pg.Vccp = kVccp392;
    OpState.VCCV = kVccv392;
    OpState.VCCP = type == kProgram ? 38 : 30;
    power.emplace([] {
        PowerOff_392();
        PowerDownSocket();
    });
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(kClock, kLvLow);
    HwFunc.SetPin(kHeldHigh, kLvHigh);
    HwFunc.SetPin(kEnable, kLvLow);
    HwFunc.SetPin(kPulse, kLvHigh);
    HwFunc.SetPin(kReadStrobe392, kLvHigh);
    HwFunc.SetPin(kEntry, kLvHigh);
    HwFunc.SetPin(kStep, kLvLow);
    HwFunc.SetPin(kHeldLow, kLvLow);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    for (int i = 0; i < kFirstClocks; ++i) PinPulse(kClock, kPulseHighLow);
    HwFunc.SetPin(kEnable, kLvHigh);
    for (int i = 0; i < kEntryClocks; ++i) PinPulse(kClock, kPulseHighLow);
    HwFunc.Delay(100);
    HwFunc.VppOnOff(1, kVpp392);
    HwFunc.SetGroup(kDataGroup, 0, 7, type == kProgram ? 0 : 1);
    HwFunc.Delay(100);
    HwFunc.SetPin(kEntry, kLvLow);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    HwFunc.Delay(10);
    PinPulse(kStep, kPulseHighLow);
}

void NextCell_392() { PinPulse(kStep, kPulseHighLow); }

// The counter stands on cell 0 after the entry: a range that starts above
// it is stepped there first, so that its bytes reach their own cells.
void StepToStart_392() {
    for (std::uint32_t a = 0; a < ChipStart && a < kCells392; ++a) NextCell_392();
}

// The last cell the counter can reach, within the range.
std::uint32_t LastCell_392() { return std::min<std::uint32_t>(ChipEnd, kCells392 - 1); }

void PgmPulse_392() {
    HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
    PinPulseUs(kPulse, kPulseLow, pg.Tpwp);
}

void RdByte_392() {
    HwFunc.SetPin(kReadStrobe392, kLvLow);
    ReadBus();
    HwFunc.SetPin(kReadStrobe392, kLvHigh);
}

int PgmByte_392() {
    const std::uint32_t want = OpState.pgm_d & 0xFF;
    if (want == 0xFF) return 1;
    for (int t = 0; t < kTries; ++t) {
        PgmPulse_392();
        HwFunc.FloatGroup(kDataGroup, 0, 7);
        RdByte_392();
        const std::uint32_t got = OpState.read_d & 0xFF;
        if (got == want) return 1;
        LogPrintf("%x %d %02x %02x", OpState.CurAddr, t, got, want);
    }
    return -1;
}

}  // namespace

int Rd_351(int type) {
    std::optional<PowerScope> power;
    Init_351(kRead, power);
    firstCell = true;
    return RdLoop8(ChipStart, ChipEnd,
                   [] {
                       Address_351(OpState.CurAddr);
                       HwFunc.SetGroup(kDataGroup, 0, 7, OpState.CurAddr & 0xFF);
                       HwFunc.SetPin(kAccess, kLvLow);
                       RdByte_351();
                       HwFunc.SetPin(kAccess, kLvHigh);
                       return 1;
                   },
                   type);
}

int Pgm_351() {
    std::optional<PowerScope> power;
    Init_351(kProgram, power);
    firstCell = true;
    return PgmLoop8(ChipStart, ChipEnd, [] {
        Address_351(OpState.CurAddr);
        return PgmByte_351();
    });
}

// Bank 0, then bank 1 once bank 0 is erased.
int Era_351() {
    std::optional<PowerScope> power;
    Init_351(kProgram, power);
    WrCmd_351(kCmdBank0);
    const int r = EraWait_351();
    if (r != 1) return r;
    WrCmd_351(kCmdBank1);
    return EraWait_351();
}

int Sec_351() { return 1; }

int Rd_392(int type) {
    std::optional<PowerScope> power;
    Init_392(kRead, power);
    if (ChipStart > LastCell_392()) return 1;
    StepToStart_392();
    HwFunc.SetPin(kReadStrobe392, kLvLow);
    const int r = RdLoop8(ChipStart, LastCell_392(),
                          [] {
                              ReadBus();
                              NextCell_392();
                              return 1;
                          },
                          type);
    HwFunc.SetPin(kReadStrobe392, kLvHigh);
    return r;
}

int Pgm_392() {
    std::optional<PowerScope> power;
    Init_392(kProgram, power);
    if (ChipStart > LastCell_392()) return 1;
    StepToStart_392();
    return PgmLoop8(ChipStart, LastCell_392(), [] {
        const int r = PgmByte_392();
        if (r == 1) NextCell_392();
        return r;
    });
}

int Sec_392() { return 1; }

void RegisterCommandCounterMcu() {
    AlgoRecord r;
    r.Group = 5;
    r.Read = Rd_351;
    r.Program = Pgm_351;
    r.Erase = Era_351;
    r.Security = Sec_351;
    AddAlgoRecord(AlgoTableId::Main, kAlgoCommandWrite, r);
    AlgoRecord c;
    c.Group = 0;
    c.Read = Rd_392;
    c.Program = Pgm_392;
    c.Security = Sec_392;
    AddAlgoRecord(AlgoTableId::Main, kAlgoCountedAddress, c);
}

}  // namespace fennick
