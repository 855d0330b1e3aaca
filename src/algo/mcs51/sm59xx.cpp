#include "algo/mcs51/sm59xx.h"

#include <array>
#include <optional>

#include "algo/mcs51/mcs51_socket.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kSetProgram = 1, kSetRead = 2, kSetErase = 5;
constexpr int kDataGroup = 0, kAddrGroup = 1, kModeGroup = 2;

constexpr std::array<M51, 16> kAddrLines{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4, M51::P1_5,
                                         M51::P1_6, M51::P1_7, M51::P2_0, M51::P2_1, M51::P2_2, M51::P2_3,
                                         M51::P2_4, M51::P2_5, M51::P2_6, M51::P2_7};
constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                        M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};
constexpr std::array<M51, 6> kModeLines{M51::P3_0, M51::P3_1, M51::P3_2, M51::P3_3, M51::P3_4, M51::P3_5};
constexpr M51 kWrite = M51::P3_7;

// Mode codes on P3.0..P3.5.
constexpr int kModeCode = 0x00, kModeLockWrite = 0x3B, kModeLockRead = 0x10, kModeEraseStep = 0x38,
              kModeChipErase = 0x30;
constexpr std::uint32_t kLockBase = 0x100, kTopAddr = 0xFFFF;
constexpr int kModel0 = 0;
constexpr int kModel0EraseVcc = 60;  // 6.0 V on model 0 while erasing
constexpr int kLockValues = 9;       // "0" .. "8"
constexpr int kChipErasePasses = 2;

// The low byte of the lock write's address by sub-algorithm and lock value.
constexpr std::array<std::array<std::uint8_t, kLockValues>, 2> LockAddrSM59xx{{
    {0x00, 0x02, 0x04, 0x06, 0x08, 0x0A, 0x0C, 0x0E, 0x10},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
}};

M51Layout layout = M51Layout::Dip40;
int Pin(M51 line) { return M51Pin(line, layout); }
void Line(M51 line, int level) { HwFunc.SetPin(Pin(line), level); }
void Mode(int code) { HwFunc.SetGroup(kModeGroup, 0, 5, static_cast<std::uint64_t>(code)); }
void Addr(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 15, a & 0xFFFF); }

bool LayoutOf() {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    if (pins == 40 || pins == 44) {
        layout = pins == 40 ? M51Layout::Dip40 : M51Layout::Plcc44;
        return true;
    }
    LogPrintf("-%s: no SM59xx pin map for a %d-pin package", CurDevName.c_str(), pins);
    return false;
}

// The write address of the lock value in the settings; none for a
// sub-algorithm or value the table has no entry for (the form stores -1
// when its list shows no selection).
std::optional<std::uint32_t> LockAddr() {
    const int value = svSM59xxLockBit.Get();
    if (SubAlgo >= LockAddrSM59xx.size() || value >= kLockValues) return std::nullopt;
    return kLockBase | LockAddrSM59xx[SubAlgo][static_cast<std::size_t>(value)];
}

std::uint32_t RdBackSM59xx_452() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }

int SetupSM59xx_452(int op) {
    USB_Func.ReadFunc = RdBackSM59xx_452;
    USB_Func.VfyPage = 256;
    M51PinGroup(kDataGroup, kDataLines, layout);
    M51PinGroup(kAddrGroup, kAddrLines, layout);
    M51PinGroup(kModeGroup, kModeLines, layout);
    OpState.ChkAfterSec = 0;
    OpState.BlankChkAfterEra = 0;
    if (op == kSetErase)
        OpState.VCCP = HwModel == kModel0 ? kModel0EraseVcc : pg.Vccp / 10;
    else
        OpState.VCCP = op == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, 50);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(1, 48);
    Line(M51::Rst, 0);
    HwFunc.Delay(20);
    Line(M51::Ale, 1);
    Line(M51::Psen, 0);
    Line(kWrite, 1);
    SetClkPin(Pin(M51::Xtal1), 1);
    HwFunc.GndPin(Pin(M51::Ea), 1);
    HwFunc.DelayMs(10);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    Line(M51::Rst, 1);
    HwFunc.Delay(1000);
    return 1;
}

void PowerDownSM59xx_452() {
    HwFunc.VppOnOff(0, 50);
    HwFunc.DelayMs(10);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(10);
    SetClkPin(Pin(M51::Xtal1), 0);
    UsbFlush();
    PowerDownSocket();
}

// ALE/PROG, PSEN and the write strobe idle high, then the mode.
void Idle(int mode) {
    Line(M51::Ale, 1);
    Line(M51::Psen, 1);
    Line(kWrite, 1);
    Mode(mode);
}

void RdDataSM59xx_452() {
    Line(M51::Ale, 0);
    Line(M51::Psen, 0);
    HwFunc.Delay(LptDirect ? 20 : 10);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    Line(M51::Psen, 1);
    HwFunc.Delay(1);
    HwFunc.DelayQ(3);
    Line(M51::Ale, 1);
    HwFunc.Delay(5);
}

void AddrHigh(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 15, (a >> 8) & 0xFF); }
void AddrLow(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }

// Every byte of the range gets its write strobe, FFh included.
int PgmCbSM59xx_452(std::uint32_t a) {
    AddrLow(a);
    HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
    Line(M51::Ale, 0);
    Line(kWrite, 0);
    HwFunc.Delay(50);
    Line(kWrite, 1);
    HwFunc.DelayQ(3);
    Line(M51::Ale, 1);
    HwFunc.Delay(5);
    return 1;
}

int RdCbSM59xx_452(std::uint32_t a) {
    AddrLow(a);
    RdDataSM59xx_452();
    return 1;
}

// One timed action of ALE/PROG and the write strobe in the current mode.
void StrobeAction(std::uint32_t aleLeadUs, std::uint32_t writeUs, std::uint32_t holdMs) {
    HwFunc.Delay(5);
    Line(M51::Ale, 0);
    HwFunc.Delay(aleLeadUs);
    Line(kWrite, 0);
    HwFunc.Delay(writeUs);
    Line(kWrite, 1);
    HwFunc.DelayMs(holdMs);
    Line(M51::Ale, 1);
    HwFunc.Delay(20);
}

// A fresh reset and power-up sequence inside the Program, the write at 100h
// plus the table's byte, its own power-down.
int LockWrSM59xx_452(std::uint32_t address) {
    PowerScope power(PowerDownSM59xx_452);
    SetupSM59xx_452(kSetProgram);
    Addr(address);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    Idle(kModeLockWrite);
    StrobeAction(10, 10, 1);
    return 1;
}

// The chip's lock value into the settings (above 8 stored as 0).
int LockRdSM59xx_452() {
    PowerScope power(PowerDownSM59xx_452);
    SetupSM59xx_452(kSetRead);
    Addr(kTopAddr);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    Idle(kModeLockRead);
    RdDataSM59xx_452();
    if (UsbRdData(RdBackSM59xx_452) < 0) return -1;
    const auto v = static_cast<std::uint8_t>(OpState.read_d & 0xFF);
    DbgPrintf("LockRdSM59xx_452() LockBit:%02X", v);
    svSM59xxLockBit.Set(v < kLockValues ? v : 0);
    return 1;
}

int LockEraSM59xx_452() {
    PowerScope power(PowerDownSM59xx_452);
    SetupSM59xx_452(kSetErase);
    Addr(kLockBase);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    Idle(kModeEraseStep);
    StrobeAction(10, 10, 50);
    return UsbFlush() == 1 ? 1 : -1;
}

int PgmSM59xx_452() {
    if (!LayoutOf()) return -1;
    const auto lock = LockAddr();
    if (!lock) {
        LogPrintf("-Lock Bit (0..8): no entry for %d", svSM59xxLockBit.Get());
        return -1;
    }
    PowerScope power(PowerDownSM59xx_452);
    SetupSM59xx_452(kSetProgram);
    Idle(kModeCode);
    CellWriter w;
    w.SetAddress = AddrHigh;
    w.addrBlock = 256;
    w.Cell = PgmCbSM59xx_452;
    const int r = WalkProgram(DeviceRange(), w);
    // A loop that failed or was broken off writes no lock bits.
    return r == 1 ? LockWrSM59xx_452(*lock) : r;
}

int RdSM59xx_452(int type) {
    if (!LayoutOf()) return -1;
    PowerScope power(PowerDownSM59xx_452);
    SetupSM59xx_452(kSetRead);
    Idle(kModeCode);
    CellReader rd;
    rd.SetAddress = AddrHigh;
    rd.addrBlock = 256;
    rd.Issue = RdCbSM59xx_452;
    const int r = WalkRead(DeviceRange(), rd, type);
    // Only a good read into the buffer takes the chip's lock value.
    return r == 1 && type == kRdStore ? LockRdSM59xx_452() : r;
}

int EraSM59xx_452() {
    if (!LayoutOf()) return -1;
    if (const int r = LockEraSM59xx_452(); r != 1) return r;
    PowerScope power(PowerDownSM59xx_452);
    SetupSM59xx_452(kSetErase);
    Addr(kTopAddr);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    HwFunc.SetPin(Pin(M51::Ea), 0);
    Idle(kModeChipErase);
    for (int i = 0; i < kChipErasePasses; ++i) {
        Line(M51::Ale, 0);
        HwFunc.Delay(100);
        Line(kWrite, 0);
        HwFunc.Delay(2);
        Line(kWrite, 1);
        HwFunc.DelayMs(1000);
        Line(M51::Ale, 1);
        HwFunc.Delay(20);
    }
    return UsbFlush() == 1 ? 1 : -1;
}

// The data lines are left floating for the security pulse.
int SecSM59xx_452() {
    if (!LayoutOf()) return -1;
    PowerScope power(PowerDownSM59xx_452);
    SetupSM59xx_452(kSetProgram);
    Addr(kTopAddr);
    Idle(kModeLockRead);
    HwFunc.Delay(5);
    Line(M51::Ale, 0);
    Line(kWrite, 0);
    HwFunc.Delay(5);
    Line(kWrite, 1);
    HwFunc.Delay(500);
    Line(M51::Ale, 1);
    HwFunc.Delay(5);
    return UsbFlush() == 1 ? 1 : -1;
}

}  // namespace

void RegisterSM59xx() {
    AlgoRecord r;
    r.Group = 2;
    r.Read = RdSM59xx_452;
    r.Program = PgmSM59xx_452;
    r.Erase = EraSM59xx_452;
    r.Security = SecSM59xx_452;
    r.Option = [] { return ShowDevOptionOf(kAlgoSM59xx); };
    AddAlgoRecord(AlgoTableId::Main, kAlgoSM59xx, r);
}

}  // namespace fennick
