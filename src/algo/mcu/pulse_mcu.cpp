// The two records share one bus: a row gives the pin groups, the pulse
// pin, the waits around a bus step and the address width; each record keeps
// its own power-up, supplies and order of steps.
#include "algo/mcu/pulse_mcu.h"

#include <cstdint>
#include <optional>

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
#include "engine/pulse_program.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kReadStrobe = 32, kChipEnable = 30;
constexpr int kModePin183 = 44, kModePin432 = 38, kVppPin432 = 9;
constexpr int kVppOffLevel432 = 20;  // 0.1 V
constexpr int kReadVppLevel183 = 50;
constexpr int kSubAlgoLowVcc183 = 0, kSubAlgoModeLow432 = 1;
constexpr int kLowerBy183 = 5;    // 0.5 V
constexpr int kPackage432 = 348;  // the 80-pin adapter row
constexpr int kTypeProgram = 1, kTypeRead = 2, kTypeSecurity = 6;

struct PulseBus {
    int addrGroup, dataGroup;
    int addrBits;
    int pulsePin;
    std::uint32_t waitUnits;  // HwFunc.DelayQ around a bus step
    bool waitAfterFloat;      // one wait more after the pulse
    bool waitAroundRead;      // the program read-back waits before and after its sample
    void (*groups)();
};

constexpr PulseBus kBus183{1, 0, 15, 30, 5, true, true, [] {
                               SetPinGroup(1, {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36, 37});
                               SetPinGroup(0, {21, 22, 23, 25, 26, 27, 28, 29});
                           }};
constexpr PulseBus kBus432{0, 1, 17, 39, 2, false, false, [] {
                               SetPinGroup(0, {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36, 37, 11, 10});
                               SetPinGroup(1, {21, 22, 23, 25, 26, 27, 28, 29});
                           }};

const PulseBus* bus = &kBus183;

std::uint32_t ReadData() {
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(bus->dataGroup, 0, 7) & 0xFF);
    return OpState.read_d;
}

void Setup(const PulseBus& b) {
    bus = &b;
    b.groups();
    USB_Func.ReadFunc = ReadData;
    USB_Func.PgmPage = 256;
    OpState.Page = 256;
}

void HighAddress(std::uint32_t addr) {
    HwFunc.SetGroup(bus->addrGroup, 8, bus->addrBits - 1, (addr >> 8) & ((1u << (bus->addrBits - 8)) - 1));
}
void LowAddress(std::uint32_t addr) { HwFunc.SetGroup(bus->addrGroup, 0, 7, addr & 0xFF); }

void Wait() { HwFunc.DelayQ(bus->waitUnits); }

// One programming pulse of `us` with pgm_d on the data bus.
void PulseOf(std::uint32_t us) {
    HwFunc.SetGroup(bus->dataGroup, 0, 7, OpState.pgm_d & 0xFF);
    Wait();
    PinPulseUs(bus->pulsePin, kPulseLowHigh, us);
    Wait();
    HwFunc.FloatGroup(bus->dataGroup, 0, 7);
    if (bus->waitAfterFloat) Wait();
}

int ProgramPulse() {
    PulseOf(static_cast<std::uint32_t>(pg.Tpwp));
    return 1;
}

// The read strobe low around one sample of the data bus (direct: into read_d).
void SampleData(bool waits) {
    HwFunc.SetPin(kReadStrobe, kLvLow);
    if (waits) Wait();
    const auto v = HwFunc.RdGroup(bus->dataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(kReadStrobe, kLvHigh);
    if (waits) Wait();
}

PulseSteps ProgramSteps() {
    PulseSteps s;
    s.BatchSetup = HighAddress;
    s.CellSetup = LowAddress;
    s.Pulse = ProgramPulse;
    s.AfterPulse = [] { SampleData(bus->waitAroundRead); };
    s.OverPgm = PulseOf;
    return s;
}

// The read loop of both: the high address at 256-byte blocks (and at the
// range's first byte), the low byte at every byte, then the sample.
int ReadRange(int type, bool waitsAround) {
    CellReader rd;
    rd.SetAddress = HighAddress;
    rd.addrBlock = 256;
    rd.Issue = [waitsAround](std::uint32_t a) {
        LowAddress(a);
        if (waitsAround) HwFunc.DelayQ(2);
        SampleData(!waitsAround);
        if (waitsAround) HwFunc.DelayQ(2);
        return 1;
    };
    return WalkRead(DeviceRange(), rd, type);
}

// ---- 183 ----

void PowerOff_183() {
    HwFunc.SetPin(kChipEnable, kLvHigh);
    HwFunc.VppOnOff(0, 0);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.Delay(100);
    HwFunc.GndOnOff(0);
}

void Init_183(int type, std::optional<PowerScope>& power) {
    Setup(kBus183);
    USB_Func.VfyPage = 256;
    const bool high = type == kTypeProgram || type == kTypeSecurity;
    OpState.VCCP = high ? pg.Vccp / 10 : OpState.VCCV;
    if (SubAlgo == kSubAlgoLowVcc183) OpState.VCCP -= kLowerBy183;
    power.emplace([] {
        PowerOff_183();
        PowerDownSocket();
    });
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(kModePin183, type == kTypeSecurity ? kLvLow : kLvHigh);
    HwFunc.FloatGroup(bus->dataGroup, 0, 7);
    HwFunc.SetPin(kChipEnable, kLvHigh);
    HwFunc.SetPin(kReadStrobe, kLvHigh);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(5);
    HwFunc.VppOnOff(1, high ? pg.Vpp / 10 : kReadVppLevel183);
    HwFunc.DelayMs(1);
}

// ---- 432 ----

// Only the 80-pin adapter row has this layout (another 80-pin row puts its
// supplies elsewhere).
bool Package432() {
    if (CurDev.PinStyle == kPackage432) return true;
    LogLine("Wrong setting!");
    return false;
}

void PowerOff_432() {
    HwFunc.SetPin(kChipEnable, kLvHigh);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.Delay(10);
    HwFunc.GndOnOff(0);
    HwFunc.Reset();
}

void Init_432(int opt, std::optional<PowerScope>& power) {
    Setup(kBus432);
    OpState.VCCP = opt == kTypeProgram ? pg.Vccp / 10 : OpState.VCCV;
    power.emplace([] {
        PowerOff_432();
        PowerDownSocket();
    });
    HwFunc.SetPull(1, OpState.VCCP);
    ReleasePins(1, 48);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    for (int pin : {bus->pulsePin, kVppPin432, kChipEnable, kReadStrobe}) HwFunc.SetPin(pin, kLvHigh);
    if (SubAlgo == kSubAlgoModeLow432) HwFunc.SetPin(kModePin432, kLvLow);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(100);
    DbgPrintf("Opt:%d, VCCP:%2d", opt, OpState.VCCP);
}

}  // namespace

int Rd_183(int type) {
    std::optional<PowerScope> power;
    Init_183(kTypeRead, power);
    HwFunc.SetPin(kChipEnable, kLvLow);
    HwFunc.DelayQ(5);
    const int r = ReadRange(type, false);
    HwFunc.SetPin(kChipEnable, kLvHigh);
    return r;
}

int Pgm_183() {
    std::optional<PowerScope> power;
    Init_183(kTypeProgram, power);
    return PgmLoop8Pulse(ChipStart, ChipEnd, ProgramSteps());
}

int Sec_183() {
    std::optional<PowerScope> power;
    Init_183(kTypeSecurity, power);
    OpState.pgm_d = 0;
    for (std::uint32_t a = ChipStart; a <= ChipEnd && a >= ChipStart; ++a) {
        OpState.CurAddr = a;
        if (a == ChipStart || a % 256 == 0) {
            if (const int c = CheckEvent(a); c != 1) return c;
            HighAddress(a);
        }
        HwFunc.SetGroup(bus->addrGroup, 0, bus->addrBits - 1, a);
        HwFunc.DelayQ(5);
        ProgramPulse();
    }
    return UsbFlush() == 1 ? 1 : -1;
}

int Rd_432(int type) {
    if (!Package432()) return -1;
    std::optional<PowerScope> power;
    Init_432(kTypeRead, power);
    VppPinSwitch(kVppPin432, 1, OpState.VCCP);
    HwFunc.Delay(20);
    HwFunc.SetPin(kChipEnable, kLvLow);
    const int r = ReadRange(type, true);
    HwFunc.SetPin(kChipEnable, kLvHigh);
    VppPinSwitch(kVppPin432, 0, kVppOffLevel432);
    HwFunc.Delay(20);
    return r;
}

int Pgm_432() {
    if (!Package432()) return -1;
    std::optional<PowerScope> power;
    Init_432(kTypeProgram, power);
    VppPinSwitch(kVppPin432, 1, pg.Vpp / 10);
    HwFunc.Delay(20);
    HwFunc.SetPin(kChipEnable, kLvLow);
    const int r = PgmLoop8Pulse(ChipStart, ChipEnd, ProgramSteps());
    HwFunc.SetPin(kChipEnable, kLvHigh);
    VppPinSwitch(kVppPin432, 0, kVppOffLevel432);
    HwFunc.Delay(20);
    return r;
}

void RegisterPulseMcu() {
    AlgoRecord r;
    r.Group = 8;
    r.Read = Rd_183;
    r.Program = Pgm_183;
    r.Security = Sec_183;
    AddAlgoRecord(AlgoTableId::Main, kAlgoPulseMcu, r);
    AlgoRecord r80;
    r80.Group = 99;
    r80.Read = Rd_432;
    r80.Program = Pgm_432;
    AddAlgoRecord(AlgoTableId::Main, kAlgoPulseMcu80, r80);
}

}  // namespace fennick
