#include "algo/mcs51/mcs51_cmd_flash.h"

#include <array>

#include "algo/mcs51/mcs51_socket.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/progress.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kSetProgram = 1, kSetRead = 2;
constexpr int kDataGroup = 0, kAddrGroup = 1;
constexpr std::uint8_t kCmdProgram = 0x40, kCmdErase = 0x30;
constexpr int kProgramPolls = 50, kErasePolls = 10, kEraseWaits = 60;
constexpr std::uint32_t kEraseWaitMs = 100;
constexpr int kRestLevel = 50;

constexpr std::array<M51, 16> kAddrLines{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4, M51::P1_5,
                                         M51::P1_6, M51::P1_7, M51::P2_0, M51::P2_1, M51::P2_2, M51::P2_3,
                                         M51::P2_4, M51::P2_5, M51::P3_4, M51::P3_5};
constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                        M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};
constexpr M51 kCe = M51::P3_3, kOe = M51::P2_7;
constexpr std::array<M51, 4> kHeldLow{M51::P2_6, M51::P3_0, M51::P3_1, M51::P3_7};

M51Layout layout = M51Layout::Dip40;
int Pin(M51 line) { return M51Pin(line, layout); }

std::uint32_t RdBack8051Flash_194() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }

// The 40-pin DIP and the 44-pin PLCC; any other package is refused before
// any supply.
bool Layout194() {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    if (pins == 40 || pins == 44) {
        layout = pins == 40 ? M51Layout::Dip40 : M51Layout::Plcc44;
        return true;
    }
    LogPrintf("-%s: no 8051 pin map for a %d-pin package", CurDevName.c_str(), pins);
    return false;
}

void Off8051Flash_194() {
    HwFunc.VppOnOff(0, kRestLevel);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, OpState.VCCP);
    SetClkPin(Pin(M51::Xtal1), 0);
    PowerDownSocket();
}

// The programming voltage stays on EA/VPP from power-up to power-down, in
// every operation.
int Init8051Flash_194(int op) {
    USB_Func.ReadFunc = RdBack8051Flash_194;
    USB_Func.VfyPage = 256;
    M51PinGroup(kDataGroup, kDataLines, layout);
    M51PinGroup(kAddrGroup, kAddrLines, layout);
    OpState.blankchar = 0;
    OpState.ChkAfterSec = 0;
    OpState.BlankChkAfterEra = 1;
    OpState.VCCP = op == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    ReleasePins(1, 48);
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    for (M51 line : kHeldLow) HwFunc.SetPin(Pin(line), 0);
    HwFunc.SetPin(Pin(kCe), 1);
    HwFunc.SetPin(Pin(kOe), 1);
    HwFunc.SetPin(Pin(M51::Ale), 1);
    HwFunc.SetPin(Pin(M51::Psen), 0);
    HwFunc.SetPin(Pin(M51::Ea), 1);
    HwFunc.SetPin(Pin(M51::Xtal1), 0);
    SetClkPin(Pin(M51::Xtal1), 1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.Delay(100);
    return 1;
}

void WrCycle8051Flash_194(std::uint8_t byte) {
    HwFunc.SetGroup(kDataGroup, 0, 7, byte);
    HwFunc.SetPin(Pin(kCe), 0);
    HwFunc.SetPin(Pin(M51::Ale), 0);
    HwFunc.SetPin(Pin(M51::Ale), 1);
    HwFunc.SetPin(Pin(kCe), 1);
}

void RdCycle8051Flash_194() {
    HwFunc.SetPin(Pin(kCe), 0);
    HwFunc.SetPin(Pin(kOe), 0);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(Pin(kOe), 1);
    HwFunc.SetPin(Pin(kCe), 1);
}

// Bit 7 read back equal to bit 7 of the value written (pgm_d) ends the
// write: 1, or -1 after count reads.
int PollD7_194(int count) {
    for (int i = 0; i < count; ++i) {
        HwFunc.Delay(10);
        RdCycle8051Flash_194();
        if (!LptDirect) {
            if (UsbExecute() != 1) return -1;
            OpState.read_d = RdBack8051Flash_194();
        }
        if ((OpState.read_d & 0x80) == (OpState.pgm_d & 0x80)) return 1;
    }
    return -1;
}

void AddrHigh(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 15, (a >> 8) & 0xFF); }
void AddrLow(std::uint32_t a) {
    HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF);
    HwFunc.DelayQ(3);
}

int Pgm8051Flash_194() {
    if (!Layout194()) return -1;
    PowerScope power(Off8051Flash_194);
    Init8051Flash_194(kSetProgram);
    CellWriter w;
    w.SetAddress = AddrHigh;
    w.addrBlock = 256;
    // Every cell is written, blank ones too.
    w.Cell = [](std::uint32_t a) {
        AddrLow(a);
        WrCycle8051Flash_194(kCmdProgram);
        WrCycle8051Flash_194(static_cast<std::uint8_t>(~OpState.pgm_d & 0xFF));
        HwFunc.FloatGroup(kDataGroup, 0, 7);
        // The queued models poll only the first cell of each 256-byte block.
        if (LptDirect || (a & 0xFF) == 0) return PollD7_194(kProgramPolls);
        HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
        return 1;
    };
    return WalkProgram(DeviceRange(), w);
}

int Rd8051Flash_194(int type) {
    if (!Layout194()) return -1;
    PowerScope power(Off8051Flash_194);
    Init8051Flash_194(kSetRead);
    CellReader rd;
    rd.SetAddress = AddrHigh;
    rd.addrBlock = 256;
    rd.Issue = [](std::uint32_t a) {
        AddrLow(a);
        RdCycle8051Flash_194();
        return 1;
    };
    return WalkRead(DeviceRange(), rd, type);
}

// Two erase commands, then bit 7 polled for 0 every 100 ms, six seconds at
// most, the wait shown and breakable.
int Era8051Flash_194() {
    if (!Layout194()) return -1;
    PowerScope power(Off8051Flash_194);
    Init8051Flash_194(kSetProgram);
    WrCycle8051Flash_194(kCmdErase);
    WrCycle8051Flash_194(kCmdErase);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    OpState.pgm_d = 0;
    int r = -1;
    for (int i = 0; i < kEraseWaits; ++i) {
        if (const int w = ShowWaitTime(i); w != 1) return w;
        HwFunc.DelayMs(kEraseWaitMs);
        r = PollD7_194(kErasePolls);
        if (r == 1) return 1;
    }
    return r;
}

}  // namespace

void Register8051CmdFlash() {
    AlgoRecord r;
    r.Group = 6;
    r.Read = Rd8051Flash_194;
    r.Program = Pgm8051Flash_194;
    r.Erase = Era8051Flash_194;
    AddAlgoRecord(AlgoTableId::Main, kAlgo8051CmdFlash, r);
}

}  // namespace fennick
