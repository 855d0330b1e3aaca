#include "algo/mcs51/strobe_flash.h"

#include <array>
#include <optional>

#include "algo/mcs51/mcs51_socket.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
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

constexpr int kSetProgram = 1, kSetRead = 2;
constexpr int kDataGroup = 0, kAddrGroup = 1, kModeGroup = 2;
constexpr int kReadLevel = 50;   // EA/VPP at 5.0 V outside programming
constexpr int kAleKindVcc = 40;  // the ALE-strobe kind reads at 4.0 V

constexpr std::array<M51, 16> kAddrLines{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4, M51::P1_5,
                                         M51::P1_6, M51::P1_7, M51::P2_0, M51::P2_1, M51::P2_2, M51::P2_3,
                                         M51::P2_4, M51::P2_5, M51::P2_6, M51::P2_7};
constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                        M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};
constexpr std::array<M51, 3> kModeLines{M51::P3_0, M51::P3_1, M51::P3_2};

// What the two kinds do differently at set-up.
struct StrobeKind {
    const char* name;
    int pullMode;    // HwFunc.SetPull mode
    int readVcc;     // VCC outside programming, 0.1 V (0: the device's VCCV)
    bool modeLines;  // P3.0..P3.2 are a mode code
};
constexpr StrobeKind kModeKind{"Flash_337", 1, 0, true};
constexpr StrobeKind kAleKind{"Flash_398", 0, kAleKindVcc, false};

// Mode codes of the mode-line kind; the set-up leaves 0Eh on the lines
// (P3.0 low, P3.1 and P3.2 high).
constexpr int kModeIdle = 0, kModeProgram = 2, kModeErase = 1, kModeSecurity = 3, kModeSetup = 0x0E;
// Erase pulses of the mode-line kind by sub-algorithm.
constexpr std::array<int, 5> kErasePulses337{4, 8, 16, 32, 64};
constexpr std::uint32_t kErasePulseMs = 6;

M51Layout layout = M51Layout::Dip40;
int Pin(M51 line) { return M51Pin(line, layout); }

// Only the 40-pin and 44-pin packages are wired; others are refused before
// any supply.
bool LayoutOf(const StrobeKind& kind) {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    if (pins == 40 || pins == 44) {
        layout = pins == 40 ? M51Layout::Dip40 : M51Layout::Plcc44;
        return true;
    }
    LogPrintf("-%s: no %s pin map for a %d-pin package", CurDevName.c_str(), kind.name, pins);
    return false;
}

void Mode(int code) { HwFunc.SetGroup(kModeGroup, 0, 2, static_cast<std::uint64_t>(code)); }
void Line(M51 line, int level) { HwFunc.SetPin(Pin(line), level); }

std::uint32_t RdBackFlash() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }
std::uint32_t RdBackFlash_337() { return RdBackFlash(); }
std::uint32_t RdBackFlash_398() { return RdBackFlash(); }

void PowerDownFlash() {
    HwFunc.VppOnOff(0, kReadLevel);
    HwFunc.DelayMs(10);
    HwFunc.VccOnOff(0, OpState.VCCP);
    SetClkPin(Pin(M51::Xtal1), 0);
    UsbFlush();
    PowerDownSocket();
}
void PowerDownFlash_337() { PowerDownFlash(); }
void PowerDownFlash_398() { PowerDownFlash(); }

void SetupFlash(const StrobeKind& kind, int op) {
    USB_Func.ReadFunc = kind.modeLines ? RdBackFlash_337 : RdBackFlash_398;
    USB_Func.VfyPage = 256;
    M51PinGroup(kDataGroup, kDataLines, layout);
    M51PinGroup(kAddrGroup, kAddrLines, layout);
    if (kind.modeLines) M51PinGroup(kModeGroup, kModeLines, layout);
    OpState.ChkAfterSec = 0;
    OpState.BlankChkAfterEra = 1;
    OpState.VCCP = op == kSetProgram ? pg.Vccp / 10 : kind.readVcc ? kind.readVcc : OpState.VCCV;
    HwFunc.SetPull(kind.pullMode, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(1, 48);
    Line(M51::Ale, 1);
    Line(M51::Rst, 1);
    Line(M51::Psen, 1);
    if (kind.modeLines) {
        HwFunc.SetGroup(kAddrGroup, 0, 15, 0);
        Mode(kModeSetup);
        for (M51 l : {M51::P3_3, M51::P3_5, M51::P3_4}) Line(l, 1);
    } else {
        for (M51 l : {M51::P3_0, M51::P3_1, M51::P3_2, M51::P3_3, M51::P3_4, M51::P3_5}) Line(l, 1);
    }
    SetClkPin(Pin(M51::Xtal1), 1);
    HwFunc.DelayMs(100);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    HwFunc.VppOnOff(1, op == kSetProgram ? pg.Vpp / 10 : kReadLevel);
    HwFunc.DelayMs(10);
}
int SetupFlash_337(int op) {
    SetupFlash(kModeKind, op);
    return 1;
}
int SetupFlash_398(int op) {
    SetupFlash(kAleKind, op);
    return 1;
}

// The high address at the first cell and at every 256-byte boundary, also
// for a blank byte that is then skipped.
void AddrHigh(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 15, (a >> 8) & 0xFF); }
void AddrLow(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }
bool Skipped() { return (OpState.pgm_d & 0xFF) == static_cast<std::uint32_t>(OpState.blankchar & 0xFF); }

int WalkProgramCells(const std::function<void()>& pulse) {
    CellWriter w;
    w.SetAddress = AddrHigh;
    w.addrBlock = 256;
    w.Cell = [&](std::uint32_t a) {
        if (Skipped()) return 1;
        AddrLow(a);
        HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
        pulse();
        return 1;
    };
    return WalkProgram(DeviceRange(), w);
}

int WalkReadCells(const std::function<void()>& read, int type) {
    CellReader rd;
    rd.SetAddress = AddrHigh;
    rd.addrBlock = 256;
    rd.Issue = [&](std::uint32_t a) {
        AddrLow(a);
        read();
        return 1;
    };
    return WalkRead(DeviceRange(), rd, type);
}

void RdDataFlash_337() {
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
}

// ---- Mode-line kind ----------------------------------------------------------

void PgmCbFlash_337() {
    Mode(kModeIdle);
    Line(M51::Ale, 0);
    HwFunc.Delay(1);
    Mode(kModeProgram);
    Line(M51::P3_5, 0);
    HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
    Mode(kModeIdle);
    Line(M51::Ale, 1);
    HwFunc.Delay(1);
    Line(M51::P3_5, 1);
}

void RdCbFlash_337() {
    HwFunc.GndPin(Pin(M51::Psen), 1);
    RdDataFlash_337();
    HwFunc.GndPin(Pin(M51::Psen), 0);
}

int PgmFlash_337() {
    if (!LayoutOf(kModeKind)) return -1;
    PowerScope power(PowerDownFlash_337);
    if (const int r = SetupFlash_337(kSetProgram); r != 1) return r;
    return WalkProgramCells(PgmCbFlash_337);
}

int RdFlash_337(int type) {
    if (!LayoutOf(kModeKind)) return -1;
    PowerScope power(PowerDownFlash_337);
    if (const int r = SetupFlash_337(kSetRead); r != 1) return r;
    Mode(kModeIdle);
    Line(M51::Ale, 0);
    const int r = WalkReadCells(RdCbFlash_337, type);
    Line(M51::Ale, 1);
    return r;
}

// The pulse count of the sub-algorithm; none past the table.
std::optional<int> ErasePulses337() {
    if (SubAlgo >= kErasePulses337.size()) return std::nullopt;
    return kErasePulses337[SubAlgo];
}

int EraFlash_337() {
    if (!LayoutOf(kModeKind)) return -1;
    const auto n = ErasePulses337();
    if (!n) {
        LogPrintf("Wrong setting!");
        return -1;
    }
    PowerScope power(PowerDownFlash_337);
    if (const int r = SetupFlash_337(kSetProgram); r != 1) return r;
    Mode(kModeIdle);
    Line(M51::Ale, 0);
    HwFunc.Delay(1);
    Line(M51::P3_3, 0);
    HwFunc.Delay(1);
    Line(M51::P3_5, 0);
    HwFunc.Delay(1);
    for (int i = 0; i < *n; ++i) {
        Mode(kModeErase);
        HwFunc.DelayMs(kErasePulseMs);
        Mode(kModeIdle);
        HwFunc.Delay(10);
    }
    Line(M51::P3_3, 1);
    HwFunc.Delay(1);
    Line(M51::Ale, 1);
    HwFunc.Delay(1);
    Line(M51::P3_5, 1);
    return UsbFlush() == 1 ? 1 : -1;
}

int SecFlash_337() {
    if (!LayoutOf(kModeKind)) return -1;
    PowerScope power(PowerDownFlash_337);
    if (const int r = SetupFlash_337(kSetProgram); r != 1) return r;
    Mode(kModeIdle);
    Line(M51::Ale, 0);
    HwFunc.Delay(1);
    Mode(kModeSecurity);
    Line(M51::P3_5, 0);
    HwFunc.Delay(200);
    Mode(kModeIdle);
    Line(M51::Ale, 1);
    HwFunc.Delay(1);
    Line(M51::P3_5, 1);
    return UsbFlush() == 1 ? 1 : -1;
}

// ---- ALE-strobe kind ---------------------------------------------------------

constexpr std::uint32_t kErase398Ms = 1000;

void PgmCbFlash_398() {
    Line(M51::P3_3, 0);
    Line(M51::Ale, 0);
    Line(M51::P3_3, 1);
    HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
    Line(M51::Ale, 1);
}

void RdCbFlash_398() {
    Line(M51::Ale, 0);
    Line(M51::Psen, 0);
    RdDataFlash_337();
    Line(M51::Ale, 1);
    Line(M51::Psen, 1);
}

int PgmFlash_398() {
    if (!LayoutOf(kAleKind)) return -1;
    PowerScope power(PowerDownFlash_398);
    if (const int r = SetupFlash_398(kSetProgram); r != 1) return r;
    Line(M51::P3_5, 0);
    const int r = WalkProgramCells(PgmCbFlash_398);
    Line(M51::P3_5, 1);
    return r;
}

int RdFlash_398(int type) {
    if (!LayoutOf(kAleKind)) return -1;
    PowerScope power(PowerDownFlash_398);
    if (const int r = SetupFlash_398(kSetRead); r != 1) return r;
    const int r = WalkReadCells(RdCbFlash_398, type);
    Line(M51::Ale, 1);
    return r;
}

int EraFlash_398() {
    if (!LayoutOf(kAleKind)) return -1;
    PowerScope power(PowerDownFlash_398);
    if (const int r = SetupFlash_398(kSetProgram); r != 1) return r;
    HwFunc.SetGroup(kAddrGroup, 0, 15, 0xFFFF);
    Line(M51::P3_5, 0);
    Line(M51::P3_0, 0);
    HwFunc.Delay(5);
    Line(M51::Ale, 0);
    Line(M51::P3_0, 1);
    HwFunc.DelayMs(kErase398Ms);
    Line(M51::Ale, 1);
    Line(M51::P3_5, 1);
    return UsbFlush() == 1 ? 1 : -1;
}

int SecFlash_398() {
    if (!LayoutOf(kAleKind)) return -1;
    PowerScope power(PowerDownFlash_398);
    if (const int r = SetupFlash_398(kSetProgram); r != 1) return r;
    Line(M51::P3_5, 0);
    Line(M51::P3_4, 0);
    HwFunc.Delay(5);
    Line(M51::Ale, 0);
    HwFunc.Delay(5);
    Line(M51::P3_4, 1);
    HwFunc.Delay(200);
    HwFunc.DelayMs(1);
    Line(M51::Ale, 1);
    Line(M51::P3_5, 1);
    return UsbFlush() == 1 ? 1 : -1;
}

}  // namespace

void RegisterStrobeFlash() {
    AlgoRecord r;
    r.Group = 2;
    r.Read = RdFlash_337;
    r.Program = PgmFlash_337;
    r.Erase = EraFlash_337;
    r.Security = SecFlash_337;
    AddAlgoRecord(AlgoTableId::Main, kAlgoFlashModeStrobe, r);
    r.Read = RdFlash_398;
    r.Program = PgmFlash_398;
    r.Erase = EraFlash_398;
    r.Security = SecFlash_398;
    AddAlgoRecord(AlgoTableId::Main, kAlgoFlashAleStrobe, r);
}

}  // namespace fennick
