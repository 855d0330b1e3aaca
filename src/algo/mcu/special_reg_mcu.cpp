// Mode pins 30, 31, 32: high, high, low reach the special register; low,
// high, high the security programming (the state after entry); low, high,
// low program and erase fill, and with pin 32 low for each byte, reads.
#include "algo/mcu/special_reg_mcu.h"

#include <cstdint>
#include <optional>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/progress.h"
#include "engine/algo_registry.h"
#include "engine/data_steps.h"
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

constexpr int kAddrGroup = 0, kDataGroup = 1;
constexpr int kMode0 = 30, kMode1 = 31, kMode2 = 32;
constexpr int kPulsePin = 34, kGroundedPin = 33, kResetPin = 13, kVppPin = 35, kClockPin = 23;
constexpr int kVppChannel = 1;
constexpr int kLogicLevel = 50;  // 0.1 V
constexpr int kRegClock = 12, kClockOn23 = 1;
constexpr std::uint32_t kSpecialAddr = 0xC6;
constexpr std::uint8_t kSecuredBit = 0x01, kSpecialCleared = 0xF8;
constexpr int kTypeProgram = 1, kTypeErase = 5;

std::uint32_t ReadData() {
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF);
    return OpState.read_d;
}

void Modes(int m0, int m1, int m2) {
    HwFunc.SetPin(kMode0, m0);
    HwFunc.SetPin(kMode1, m1);
    HwFunc.SetPin(kMode2, m2);
}

void Address(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 15, a & 0xFFFF); }

void ClockGenerator(int on) {
    if (LptDirect)
        HwFunc.WrReg(kRegClock, on ? kClockOn23 : 0);
    else
        SetClkPin(kClockPin, on);
}

void PgmPulse_127() {
    HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
    HwFunc.SetLevel(kVppChannel, pg.Vpp / 10);
    PinPulseUs(kPulsePin, kPulseLowHigh, static_cast<std::uint32_t>(pg.Tpwp));
    HwFunc.SetLevel(kVppChannel, kLogicLevel);
    HwFunc.Delay(300);
}

void RdByte_127() {
    HwFunc.SetPin(kMode2, kLvLow);
    HwFunc.Delay(300);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(kMode2, kLvHigh);
    HwFunc.Delay(300);
}

int RdSpecial_127() {
    Address(kSpecialAddr);
    Modes(kLvHigh, kLvHigh, kLvLow);
    HwFunc.Delay(600);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) {
        OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    } else {
        if (UsbExecute() != 1) return -1;
        ReadData();
    }
    return static_cast<int>(OpState.read_d);
}

void WrSpecial_127(std::uint8_t value) {
    Address(kSpecialAddr);
    Modes(kLvHigh, kLvHigh, kLvLow);
    HwFunc.Delay(600);
    OpState.pgm_d = value;
    PgmPulse_127();
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    HwFunc.Delay(600);
}

void PowerOff_127() {
    VppPinSwitch(kVppPin, 0, 0);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    ClockGenerator(0);
}

// Set-up, power-up and the security check (not for erase); 1, or -1 for a
// secured part (powered down again).
int Init_127(int type, std::optional<PowerScope>& power) {
    SetPinGroup(kAddrGroup, {5, 6, 7, 8, 9, 10, 11, 12, 25, 26, 27, 28, 18, 19, 20, 21});
    SetPinGroup(kDataGroup, {43, 42, 41, 40, 39, 38, 37, 36});
    USB_Func.ReadFunc = ReadData;
    USB_Func.VfyPage = USB_Func.PgmPage = 256;
    OpState.VCCP = type == kTypeProgram || type == kTypeErase ? pg.Vccp / 10 : OpState.VCCV;
    power.emplace([] {
        PowerOff_127();
        PowerDownSocket();
    });
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(1, 48);
    HwFunc.SetPin(kClockPin, kLvLow);
    HwFunc.SetPin(kGroundedPin, kLvHigh);
    HwFunc.SetPin(kPulsePin, kLvHigh);
    HwFunc.SetPin(kResetPin, kLvLow);
    ClockGenerator(1);
    HwFunc.DelayMs(100);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    HwFunc.SetPin(kResetPin, kLvHigh);
    HwFunc.GndPin(kGroundedPin, 1);
    VppPinSwitch(kVppPin, 1, kLogicLevel);
    HwFunc.DelayMs(100);
    const int special = RdSpecial_127();
    if (special < 0) return -1;
    if (type != kTypeErase && (special & kSecuredBit)) {
        LogLine(" Device secured!");
        power.reset();
        return -1;
    }
    Address(0);
    Modes(kLvLow, kLvHigh, kLvHigh);
    HwFunc.Delay(600);
    return 1;
}

// The high address byte at 256-byte boundaries and at the range's first
// byte, the low byte at every byte.
void AddressOf(std::uint32_t a, std::uint32_t first) {
    if (a == first || (a & 0xFF) == 0) HwFunc.SetGroup(kAddrGroup, 8, 15, (a >> 8) & 0xFF);
    HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF);
}

}  // namespace

int Pgm_127() {
    std::optional<PowerScope> power;
    if (Init_127(kTypeProgram, power) != 1) return -1;
    HwFunc.SetPin(kMode2, kLvLow);
    HwFunc.Delay(600);
    CellWriter w;
    w.Cell = [](std::uint32_t a) {
        AddressOf(a, ChipStart);
        PgmPulse_127();
        return 1;
    };
    return WalkProgram(DeviceRange(), w);
}

int Rd_127(int type) {
    std::optional<PowerScope> power;
    if (Init_127(type, power) != 1) return -1;
    CellReader rd;
    rd.Issue = [](std::uint32_t a) {
        AddressOf(a, ChipStart);
        RdByte_127();
        return 1;
    };
    return WalkRead(DeviceRange(), rd, type);
}

int Sec_127() {
    std::optional<PowerScope> power;
    if (Init_127(kTypeProgram, power) != 1) return -1;
    Modes(kLvLow, kLvHigh, kLvHigh);
    HwFunc.Delay(600);
    OpState.pgm_d = 0xFF;
    Address(0);
    PgmPulse_127();
    return UsbFlush() == 1 ? 1 : -1;
}

int Era_127() {
    {
        std::optional<PowerScope> power;
        if (Init_127(kTypeErase, power) != 1) return -1;
        HwFunc.Delay(600);
        WrSpecial_127(kSpecialCleared);
    }
    std::optional<PowerScope> power;
    if (Init_127(kTypeProgram, power) != 1) return -1;
    OpState.pgm_d = 0xFF;
    Modes(kLvLow, kLvHigh, kLvLow);
    HwFunc.Delay(600);
    const std::uint32_t size = CurDev.Size;
    for (std::uint32_t a = 0; a < size; ++a) {
        OpState.CurAddr = a;
        if (const int c = CheckEvent(a); c != 1) return c;
        AddressOf(a, 0);
        PgmPulse_127();
    }
    return UsbFlush() == 1 ? 1 : -1;
}

void RegisterSpecialRegMcu() {
    AlgoRecord r;
    r.Group = 6;
    r.Read = Rd_127;
    r.Program = Pgm_127;
    r.Erase = Era_127;
    r.Security = Sec_127;
    AddAlgoRecord(AlgoTableId::Main, kAlgoSpecialRegMcu, r);
}

}  // namespace fennick
