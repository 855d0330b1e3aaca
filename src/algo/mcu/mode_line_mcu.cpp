// The mode-line microcontrollers. Both run from the programmer's clock
// output on pin 23.
//
// 352: the request pin goes high and the chip answers on its ready pin once
// it has taken a byte, a register value or a mode; a read also waits for
// the data-valid pin. A byte of FFh is driven but not handed over.
//
// 419: a mode change is keyed by 5500h/AAh with the mode lines at 15, then
// the mode and a strobe pulse. While the strobe of a written byte is low the
// chip shows the byte's complement on the bus once it is written; its erase
// answers 55h, and so do its two security queries.
#include "algo/mcu/mode_line_mcu.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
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
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kAddrGroup = 0, kDataGroup = 1, kModeGroup = 2;
constexpr int kProgram = 1, kRead = 2, kLowSupply = 5;
constexpr int kClockPin = 23;

std::uint32_t DecodeData() {
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF);
    return OpState.read_d;
}

void ReadBus() {
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
}

// ---- 352 ----

constexpr int kRequest = 32, kReady = 19, kDataValid = 18, kEraseSelect = 31;
constexpr int kHigh33 = 33, kLow34 = 34, kReset352 = 13;
constexpr int kClockReg = 12;
constexpr int kReadyReads = 2000, kValidRounds = 1000;
constexpr int kModeRead = 0, kModeProgram = 1, kModeErase = 2, kModeSetup = 7;
struct Reg {
    std::uint32_t addr, value;
};
constexpr std::array<Reg, 4> kSetupRegs = {{{0xFB, 0x03}, {0xFC, 0xE7}, {0xFD, 0x03}, {0xEF, 0xA5}}};

int PollingError() {
    LogPrintf("Polling Error! %x", OpState.CurAddr);
    return -1;
}

int WaitReady_352() {
    HwFunc.SetPin(kRequest, kLvHigh);
    bool ready = false;
    for (int i = 0; i < kReadyReads && !ready; ++i) ready = HwFunc.RdPin(kReady) != 0;
    HwFunc.SetPin(kRequest, kLvLow);
    return ready ? 1 : PollingError();
}

int WrByte_352() {
    if ((OpState.pgm_d & 0xFF) == 0xFF) return 1;
    HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
    return WaitReady_352();
}

int WrReg_352(std::uint32_t addr, std::uint32_t value) {
    OpState.pgm_d = value;
    HwFunc.SetGroup(kAddrGroup, 0, 15, addr);
    return WrByte_352();
}

int SetMode_352(int mode) {
    HwFunc.SetGroup(kModeGroup, 0, 2, static_cast<std::uint64_t>(mode));
    return WaitReady_352();
}

int RdByte_352() {
    HwFunc.SetPin(kRequest, kLvHigh);
    bool valid = false;
    for (int i = 0; i < kValidRounds && !valid; ++i) valid = HwFunc.RdPin(kReady) && HwFunc.RdPin(kDataValid);
    if (valid) ReadBus();
    HwFunc.SetPin(kRequest, kLvLow);
    return valid ? 1 : PollingError();
}

void PowerOff_352() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
    HwFunc.WrReg(kClockReg, 0);
}

int Init_352(int type, std::optional<PowerScope>& power) {
    SetPinGroup(kAddrGroup, {5, 6, 7, 8, 9, 10, 11, 12, 25, 26, 27, 28, 29, 30, 14, 31});
    SetPinGroup(kDataGroup, {43, 42, 41, 40, 39, 38, 37, 36});
    SetPinGroup(kModeGroup, {15, 16, 17});
    OpState.VCCP = type == kProgram ? pg.Vccp / 10 : OpState.VCCV;
    power.emplace([] {
        PowerOff_352();
        PowerDownSocket();
    });
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(kHigh33, kLvHigh);
    HwFunc.SetPin(kLow34, kLvLow);
    HwFunc.SetPin(kReset352, kLvHigh);
    HwFunc.SetPin(kRequest, kLvLow);
    HwFunc.SetPin(kClockPin, kLvLow);
    HwFunc.WrReg(kClockReg, 1);
    HwFunc.DelayMs(100);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    HwFunc.SetPin(kReset352, kLvLow);
    HwFunc.DelayMs(100);
    if (type != kProgram) return 1;
    if (SetMode_352(kModeSetup) != 1) return -1;
    for (const Reg& r : kSetupRegs)
        if (WrReg_352(r.addr, r.value) != 1) return -1;
    return 1;
}

// A8..A15 at each 256-byte boundary and at the range's first address.
bool firstCell = true;
void Address_352(std::uint32_t addr) {
    if (std::exchange(firstCell, false) || (addr & 0xFF) == 0) HwFunc.SetGroup(kAddrGroup, 8, 15, (addr >> 8) & 0xFF);
    HwFunc.SetGroup(kAddrGroup, 0, 7, addr & 0xFF);
}

// ---- 419 ----

struct Pins419 {
    int pinCount;
    std::array<int, 15> addr;  // A0..A14
    std::array<int, 8> data;
    std::array<int, 4> mode;
    int strobe, enable, grounded, heldHigh;
};
constexpr std::array<Pins419, 2> kPins419 = {{
    {40, {5, 6, 7, 8, 9, 10, 11, 12, 25, 26, 27, 28, 29, 30, 18}, {43, 42, 41, 40, 39, 38, 37, 36}, {20, 21, 31, 32},
     19, 13, 33, 34},
    {44, {4, 5, 6, 7, 8, 9, 10, 11, 26, 27, 28, 29, 30, 31, 18}, {45, 44, 43, 42, 41, 40, 39, 38}, {20, 21, 32, 33},
     19, 12, 34, 35},
}};
constexpr int kModeRead419 = 3, kModeProgram419 = 11, kModeErase419 = 14, kModeSecure = 12, kModeSecureQuery = 2;
constexpr int kModeKeyLines = 15;
constexpr std::uint32_t kKeyAddr = 0x5500, kKeyData = 0xAA, kDone = 0x55;
constexpr int kPollReads = 100, kEraseRounds = 6000;
constexpr std::array<std::uint8_t, 5> kSectorMasks = {0x03, 0x0F, 0x1F, 0x3F, 0x7F};

const Pins419* p419 = nullptr;

// The pin roles of the device's package; "Wrong setting!" for a package
// without them, before any supply is switched.
bool TakePins419() {
    p419 = nullptr;
    const int count = PinInfo(CurDev.PinStyle).PinCount;
    for (const Pins419& p : kPins419)
        if (p.pinCount == count) p419 = &p;
    if (p419) return true;
    LogLine("Wrong setting!");
    return false;
}

// Stores a pin list of the package's roles as group g.
void SetGroupFrom(int g, std::span<const int> pins) {
    auto& group = PinGroups[static_cast<std::size_t>(g)];
    group.fill(0);
    for (std::size_t i = 0; i < pins.size() && i + 1 < group.size(); ++i) group[i] = static_cast<std::uint8_t>(pins[i]);
}

void PowerOff_419() {
    HwFunc.SetPin(p419->strobe, kLvHigh);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    SetClkPin(kClockPin, 0);
    UsbFlush();
}

void Init_419(int type, std::optional<PowerScope>& power) {
    USB_Func.ReadFunc = DecodeData;
    USB_Func.VfyPage = USB_Func.PgmPage = 256;
    SetGroupFrom(kAddrGroup, p419->addr);
    SetGroupFrom(kDataGroup, p419->data);
    SetGroupFrom(kModeGroup, p419->mode);
    OpState.VCCP = type == kProgram ? pg.Vccp / 10 : type == kLowSupply ? 40 : OpState.VCCV;
    power.emplace([] {
        PowerOff_419();
        PowerDownSocket();
    });
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(p419->heldHigh, kLvHigh);
    HwFunc.SetPin(p419->grounded, kLvLow);
    HwFunc.GndPin(p419->grounded, 1);
    HwFunc.SetPin(p419->strobe, kLvHigh);
    HwFunc.SetPin(p419->enable, kLvHigh);
    SetClkPin(kClockPin, 1);
    HwFunc.DelayMs(1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.Delay(100);
}

void SetMode_419(int mode) {
    HwFunc.SetGroup(kModeGroup, 0, 3, kModeKeyLines);
    HwFunc.SetPin(p419->enable, kLvLow);
    HwFunc.SetGroup(kAddrGroup, 0, 14, kKeyAddr);
    HwFunc.SetGroup(kDataGroup, 0, 7, kKeyData);
    HwFunc.SetGroup(kModeGroup, 0, 3, static_cast<std::uint64_t>(mode));
    HwFunc.Delay(50);
    HwFunc.SetPin(p419->strobe, kLvLow);
    HwFunc.Delay(10);
    HwFunc.SetPin(p419->strobe, kLvHigh);
    HwFunc.DelayMs(3);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
}

int RdBus_419() {
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    ReadBus();
    return UsbRdData(DecodeData) == -1 ? -1 : 1;
}

int PollCompl_419() {
    if (!LptDirect) return 1;
    const std::uint32_t want = ~OpState.pgm_d & 0xFF;
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    for (int i = 0; i < kPollReads; ++i) {
        ReadBus();
        if ((OpState.read_d & 0xFF) == want) return 1;
    }
    return -1;
}

int WaitEra_419(int n) {
    for (int i = 0; i < n; ++i) {
        HwFunc.DelayMs(1);
        if (RdBus_419() != 1) return -1;
        if ((OpState.read_d & 0xFF) == kDone) return 1;
    }
    return -1;
}

std::uint32_t SecStep_419(int mode, std::uint32_t us) {
    SetMode_419(mode);
    HwFunc.SetPin(p419->strobe, kLvLow);
    HwFunc.DelayUs(us);
    RdBus_419();
    HwFunc.SetPin(p419->strobe, kLvHigh);
    HwFunc.Delay(10);
    return OpState.read_d & 0xFF;
}

void Address_419(std::uint32_t addr) {
    if (std::exchange(firstCell, false) || (addr & 0xFF) == 0) HwFunc.SetGroup(kAddrGroup, 8, 14, (addr >> 8) & 0x7F);
    HwFunc.SetGroup(kAddrGroup, 0, 7, addr & 0xFF);
}

}  // namespace

std::uint8_t SectorMask419(int subAlgo) {
    return subAlgo >= 0 && subAlgo < static_cast<int>(kSectorMasks.size()) ? kSectorMasks[static_cast<std::size_t>(subAlgo)]
                                                                          : 0;
}

int Rd_352(int type) {
    std::optional<PowerScope> power;
    Init_352(kRead, power);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    if (SetMode_352(kModeRead) != 1) return -1;
    firstCell = true;
    return RdLoop8(ChipStart, ChipEnd,
                   [] {
                       Address_352(OpState.CurAddr);
                       return RdByte_352();
                   },
                   type);
}

int Pgm_352() {
    std::optional<PowerScope> power;
    if (Init_352(kProgram, power) != 1) return -1;
    if (SetMode_352(kModeProgram) != 1) return -1;
    firstCell = true;
    return PgmLoop8(ChipStart, ChipEnd, [] {
        Address_352(OpState.CurAddr);
        HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
        return WrByte_352();
    });
}

// Both handshakes of each step count: a chip that never answers fails the
// erase.
int Era_352() {
    std::optional<PowerScope> power;
    if (Init_352(kProgram, power) != 1) return -1;
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    HwFunc.SetPin(kEraseSelect, kLvLow);
    int r = SetMode_352(kModeErase) == 1 && WaitReady_352() == 1 ? 1 : -1;
    HwFunc.SetPin(kEraseSelect, kLvHigh);
    if (r == 1) r = SetMode_352(kModeErase) == 1 && WaitReady_352() == 1 ? 1 : -1;
    return r;
}

int Sec_352() { return 1; }

int Rd_419(int type) {
    if (!TakePins419()) return -1;
    std::optional<PowerScope> power;
    Init_419(kRead, power);
    SetMode_419(kModeRead419);
    firstCell = true;
    return RdLoop8(ChipStart, ChipEnd,
                   [] {
                       const bool first = firstCell;
                       Address_419(OpState.CurAddr);
                       HwFunc.SetPin(p419->strobe, kLvLow);
                       HwFunc.Delay(first ? 160 : 80);
                       ReadBus();
                       HwFunc.SetPin(p419->strobe, kLvHigh);
                       HwFunc.Delay(20);
                       return 1;
                   },
                   type);
}

int Pgm_419() {
    if (!TakePins419()) return -1;
    std::optional<PowerScope> power;
    Init_419(kProgram, power);
    SetMode_419(kModeProgram419);
    firstCell = true;
    return PgmLoop8(ChipStart, ChipEnd, [] {
        const bool first = firstCell;
        Address_419(OpState.CurAddr);
        HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
        HwFunc.SetPin(p419->strobe, kLvLow);
        HwFunc.Delay(first ? 640 : 210);
        const int r = PollCompl_419();
        HwFunc.SetPin(p419->strobe, kLvHigh);
        HwFunc.Delay(20);
        return r;
    });
}

int Era_419() {
    if (!TakePins419()) return -1;
    const std::uint8_t mask = SectorMask419(SubAlgo);
    std::optional<PowerScope> power;
    Init_419(kLowSupply, power);
    SetMode_419(kModeErase419);
    HwFunc.SetGroup(kDataGroup, 0, 7, mask);
    HwFunc.SetPin(p419->strobe, kLvLow);
    const int r = WaitEra_419(kEraseRounds);
    HwFunc.SetPin(p419->strobe, kLvHigh);
    return r;
}

int Sec_419() {
    if (!TakePins419()) return -1;
    std::uint32_t first = 0, second = 0;
    {
        std::optional<PowerScope> power;
        Init_419(kProgram, power);
        first = SecStep_419(kModeSecure, 500);
    }
    {
        std::optional<PowerScope> power;
        Init_419(kRead, power);
        second = SecStep_419(kModeSecureQuery, 110);
    }
    return first == kDone || second == kDone ? 1 : -1;
}

void RegisterModeLineMcu() {
    AlgoRecord a;
    a.Group = 5;
    a.Read = Rd_352;
    a.Program = Pgm_352;
    a.Erase = Era_352;
    a.Security = Sec_352;
    AddAlgoRecord(AlgoTableId::Main, kAlgoModeLine3, a);
    AlgoRecord b;
    b.Group = 9;
    b.Read = Rd_419;
    b.Program = Pgm_419;
    b.Erase = Era_419;
    b.Security = Sec_419;
    AddAlgoRecord(AlgoTableId::Main, kAlgoModeLine4, b);
}

}  // namespace fennick
