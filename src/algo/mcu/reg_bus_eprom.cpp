// Record 170 writes (register, value) pairs: 0 and 1 the address, 6 the
// data, 2, 3 and 4 the control patterns of power-up, read, program and
// erase. Algorithm 511 drives its buses by pins and sets up the logic's
// registers 9 to 11 at power-up. Both set the high address byte at the first
// address of a range as well as at each 256-byte boundary; 511's data cycle
// carries the byte's own address after the unlock cycles, so that byte n is
// stored where Read finds it.
#include "algo/mcu/reg_bus_eprom.h"

#include <cstdint>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/progress.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_primitives.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kProgram = 1;

// ---- Record 170 ----

constexpr int kRegAddrLo = 0, kRegAddrHi = 1, kRegCtlA = 2, kRegCtlB = 3, kRegCtlC = 4, kRegData = 6;
constexpr int kVppPin170 = 35, kVppChannel170 = 1;
constexpr int kReadLevel170 = 43;  // 4.3 V for every read
constexpr int kPulses170 = 25;

void Entry_170(int kind) {
    OpState.VCCP = kind == kProgram ? pg.Vccp / 10 : kReadLevel170;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(10);
    HwFunc.WrReg(kRegCtlA, 7);
    HwFunc.WrReg(kRegCtlB, 19);
    HwFunc.WrReg(kRegCtlC, 14);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.WrReg(kRegCtlC, 15);
    HwFunc.Delay(100);
    SupplyPinSwitch(kVppChannel170, kVppPin170, 1, pg.Vpp / 10);
    HwFunc.WrReg(kRegCtlA, 6);
    HwFunc.DelayMs(1);
    HwFunc.WrReg(kRegCtlB, 12);
}

void Exit_170() {
    SupplyPinSwitch(kVppChannel170, kVppPin170, 0, 50);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, OpState.VCCP);
    PowerDownSocket();
}

void Addr_170(std::uint32_t a, std::uint32_t first) {
    if ((a & 0xFF) == 0 || a == first) HwFunc.WrReg(kRegAddrHi, static_cast<int>(a >> 8 & 0xFF));
    HwFunc.WrReg(kRegAddrLo, static_cast<int>(a & 0xFF));
}

void Pulse_170() {
    HwFunc.WrReg(kRegCtlC, 13);
    HwFunc.WrReg(kRegCtlA, 22);
    HwFunc.Delay(100);
    HwFunc.WrReg(kRegCtlA, 6);
    HwFunc.WrReg(kRegCtlC, 15);
}

std::uint32_t ReadCycle_170() {
    HwFunc.WrReg(kRegCtlA, 2);
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdReg(kRegData) & 0xFF);
    HwFunc.WrReg(kRegCtlA, 6);
    return OpState.read_d;
}

// Up to 25 pulses, each followed by a read; no over-program pulse.
int PgmByte_170() {
    if ((OpState.pgm_d & 0xFF) == 0xFF) return 1;
    HwFunc.WrReg(kRegData, static_cast<int>(OpState.pgm_d & 0xFF));
    for (int i = 0; i < kPulses170; ++i) {
        Pulse_170();
        if (ReadCycle_170() == (OpState.pgm_d & 0xFF)) return 1;
    }
    return -1;
}

// ---- Algorithm 511 ----

constexpr int kAle511 = 19, kWr511 = 18, kRd511 = 17, kClkA511 = 21, kClkB511 = 23;
constexpr std::uint32_t kLast511 = 16;

void PowerUp_511(int op) {
    SetPinGroup(0, {16, 14, 13, 12, 11, 37, 36, 35});
    SetPinGroup(1, {25, 26, 27, 28, 29, 30, 33, 34});
    USB_Func.ReadFunc = [] {
        OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(1, 0, 7) & 0xFF);
        return OpState.read_d;
    };
    USB_Func.VfyPage = USB_Func.PgmPage = 256;
    OpState.Page = 256;
    OpState.VCCP = op == kProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    ReleasePins(1, 48);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    HwFunc.WrReg(10, 0);
    HwFunc.WrReg(11, 255);
    UsbClkOut(kClkA511, 1);
    SetClkPin(kClkB511, 1);
    HwFunc.SetPin(kWr511, kLvHigh);
    HwFunc.SetPin(kAle511, kLvLow);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayUs(100);
    HwFunc.WrReg(11, 150);
    HwFunc.WrReg(9, 1);
    HwFunc.DelayUs(100);
    HwFunc.WrReg(9, 0);
    HwFunc.DelayUs(100);
    UsbFlush();
}

void PowerDown_511() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    SetClkPin(kClkB511, 0);
    UsbFlush();
    PowerDownSocket();
}

// The high byte goes into the latch twice.
void LatchHigh_511(std::uint32_t a) {
    for (int i = 0; i < 2; ++i) {
        HwFunc.SetPin(kAle511, kLvHigh);
        HwFunc.SetGroup(0, 0, 7, a >> 8 & 0xFF);
        HwFunc.SetPin(kAle511, kLvLow);
    }
}

void BusWrite_511(std::uint32_t a, std::uint32_t v) {
    LatchHigh_511(a);
    HwFunc.SetGroup(0, 0, 7, a & 0xFF);
    HwFunc.SetGroup(1, 0, 7, v & 0xFF);
    HwFunc.SetPin(kWr511, kLvLow);
    HwFunc.SetPin(kWr511, kLvHigh);
}

}  // namespace

int Pgm_170() {
    if (ChipEnd < ChipStart) return 0;
    PowerScope power(Exit_170);
    Entry_170(kProgram);
    HwFunc.WrReg(kRegCtlB, 12);
    const std::uint32_t first = ChipStart;
    CellWriter w;
    w.Cell = [first](std::uint32_t a) {
        Addr_170(a, first);
        return PgmByte_170();
    };
    return WalkProgram(DeviceRange(), w);
}

int Rd_170(int type) {
    PowerScope power(Exit_170);
    Entry_170(2);
    HwFunc.WrReg(kRegCtlB, 12);
    const std::uint32_t first = ChipStart;
    CellReader r;
    r.Issue = [first](std::uint32_t a) {
        Addr_170(a, first);
        ReadCycle_170();
        return 1;
    };
    return WalkRead(DeviceRange(), r, type);
}

int Era_170() {
    PowerScope power(Exit_170);
    Entry_170(kProgram);
    HwFunc.SetLevel(1, 140);
    HwFunc.WrReg(kRegData, 0xFF);
    HwFunc.WrReg(kRegCtlC, 13);
    HwFunc.WrReg(kRegCtlB, 15);
    HwFunc.WrReg(kRegCtlA, 4);
    HwFunc.DelayMs(100);
    HwFunc.WrReg(kRegCtlA, 6);
    HwFunc.WrReg(kRegCtlB, 13);
    HwFunc.WrReg(kRegCtlA, 4);
    HwFunc.DelayMs(100);
    HwFunc.WrReg(kRegCtlA, 6);
    HwFunc.WrReg(kRegCtlC, 15);
    HwFunc.DelayMs(1);
    const std::uint32_t first = ChipStart;
    return WalkAddresses(DeviceRange(), 1, [first](std::uint32_t a) {
        if (const int c = CheckEvent(a); c != 1) return c;
        OpState.CurAddr = a;
        Addr_170(a, first);
        return ReadCycle_170() == 0xFF ? 1 : -1;
    });
}

int Sec_170() {
    PowerScope power(Exit_170);
    Entry_170(kProgram);
    HwFunc.WrReg(kRegAddrHi, 0xFF);
    HwFunc.WrReg(kRegAddrLo, 0xFF);
    HwFunc.WrReg(kRegCtlB, 14);
    HwFunc.WrReg(kRegData, 8);
    Pulse_170();
    return 1;
}

int Rd_511(int type) {
    PowerScope power(PowerDown_511);
    PowerUp_511(2);
    const std::uint32_t first = ChipStart;
    CellReader r;
    r.SetAddress = [](std::uint32_t a) { LatchHigh_511(a); };
    r.addrBlock = 256;
    r.Issue = [](std::uint32_t a) {
        HwFunc.SetGroup(0, 0, 7, a & 0xFF);
        HwFunc.SetPin(kRd511, kLvHigh);
        HwFunc.DelayUs(10);
        const auto v = HwFunc.RdGroup(1, 0, 7);
        if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
        HwFunc.SetPin(kRd511, kLvLow);
        return 1;
    };
    (void)first;
    return WalkRead({ChipStart, kLast511}, r, type);
}

int Pgm_511() {
    PowerScope power(PowerDown_511);
    PowerUp_511(kProgram);
    CellWriter w;
    w.Cell = [](std::uint32_t a) {
        BusWrite_511(0xAAA, 0xAA);
        BusWrite_511(0x555, 0x55);
        BusWrite_511(0xAAA, 0xA0);
        BusWrite_511(a, OpState.pgm_d);
        HwFunc.DelayUs(100);
        return 1;
    };
    return WalkProgram({ChipStart, kLast511}, w);
}

void RegisterRegBusEprom() {
    AlgoRecord r;
    r.Group = 6;
    r.Read = Rd_170;
    r.Program = Pgm_170;
    r.Erase = Era_170;
    r.Security = Sec_170;
    AddAlgoRecord(AlgoTableId::Main, kAlgoRegBusEprom, r);
    // 170 runs on the parallel-port models only: its row leaves the USB
    // models out.
    AlgoRecord d;
    d.Group = 7;
    d.Read = Rd_511;
    d.Program = Pgm_511;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoMuxByteArea, d);
}

}  // namespace fennick
