#include "algo/mcs51/at89s8253_parallel.h"

#include <algorithm>
#include <array>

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

// Operation codes on P3.3..P3.7 (bit 0 to bit 4).
constexpr int kOpPgmCode = 0x1E, kOpPgmEeprom = 0x1A, kOpWrFuse = 0x16, kOpRdFuse = 0x17, kOpRdCode = 0x1C,
              kOpRdEeprom = 0x18, kOpRdSignature = 0x04, kOpRdLock = 0x07, kOpWrLock = 0x0D, kOpErase = 0x05;
constexpr std::uint32_t kSignatureMfg = 0x30, kSignatureDev = 0x31;
constexpr std::uint32_t kDevCode = 0x73;  // reported whatever the chip answers at 31h
constexpr std::uint32_t kEepromBytes = 0x800;
constexpr int kCodePageUsb = 64, kEepromPageUsb = 32;
constexpr int kProtectNone = 3;
constexpr std::array<std::uint8_t, 3> kLockBytes{0xFE, 0xFC, 0xF8};  // by protect choice
constexpr std::uint8_t kFuseMask = 0x0F, kLockMask = 0x07;
constexpr std::uint32_t kReadyDelay = 100;
constexpr int kWriteTries = 100, kEraseTries = 1000;
constexpr int kRestLevel = 50;

constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                        M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};
constexpr std::array<M51, 14> kAddrLines{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4, M51::P1_5, M51::P1_6,
                                         M51::P1_7, M51::P2_0, M51::P2_1, M51::P2_2, M51::P2_3, M51::P2_4, M51::P2_5};
constexpr std::array<M51, 5> kModeLines{M51::P3_3, M51::P3_4, M51::P3_5, M51::P3_6, M51::P3_7};
constexpr std::array<int, 1> kDipCounts{40};

M51Layout layout = M51Layout::Dip40;
std::int64_t readHigh = -1;  // the high address the read loop drives now (-1 none yet)

int Pin(M51 line) { return M51Pin(line, layout); }
int PinRdy_390() { return Pin(M51::P3_0); }
int PinClk_390() { return Pin(M51::Xtal1); }
int PinHi_390() { return Pin(M51::P2_7); }
int PinPsen_390() { return Pin(M51::Psen); }
int PinProg_390() { return Pin(M51::Ale); }

void Mode(int code) { HwFunc.SetGroup(kModeGroup, 0, 4, static_cast<std::uint64_t>(code)); }

std::uint32_t RdDataUsb_390() {
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF);
    return OpState.read_d;
}

// One byte of the data lines now on both kinds of programmer; -1 when the
// transfer failed.
int ReadNow() {
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) return static_cast<int>(OpState.read_d = static_cast<std::uint32_t>(v & 0xFF));
    if (UsbRdData(RdDataUsb_390) < 0) return -1;
    return static_cast<int>(OpState.read_d & 0xFF);
}

int WaitReady_390(std::uint32_t delay, int count) {
    HwFunc.Delay(500);
    return PollPin(PinRdy_390(), 1, delay, count);
}

// The ready wait of a single write (erase, fuse or lock byte): on the queued
// models its verdict is in the polling status, taken at once.
int ConfigReady(int tries) {
    const int r = WaitReady_390(kReadyDelay, tries);
    if (r != 1) return r;
    return LptDirect ? 1 : USB_PollingErrCheck();
}

// The 40- and 44-pin packages have a pin map; any other is refused before
// any supply is on.
bool Package_390() {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    if (!M51LayoutOf(pins, {kDipCounts, pins == 44}, layout)) {
        LogPrintf("-%s: no 8051 pin map for a %d-pin package", CurDevName.c_str(), pins);
        return false;
    }
    return true;
}

void PowerOff_390() {
    HwFunc.FloatGroup(kAddrGroup, 0, 13);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    HwFunc.VppOnOff(0, kRestLevel);
    HwFunc.Delay(50);
    HwFunc.SetPin(Pin(M51::Ea), 0);
    HwFunc.SetPin(Pin(M51::Rst), 0);
    HwFunc.VccOnOff(0, OpState.VCCP);
    SetClkPin(PinClk_390(), 0);
    PowerDownSocket();
}

// Set-up and power-up under the caller's power scope: the programming
// voltage is on for every type, reads included.
void InitAT89S8253_390(int type) {
    USB_Func.ReadFunc = RdDataUsb_390;
    USB_Func.VfyPage = 256;
    OpState.Page = USB_Func.PgmPage = 1;
    M51PinGroup(kDataGroup, kDataLines, layout);
    M51PinGroup(kAddrGroup, kAddrLines, layout);
    M51PinGroup(kModeGroup, kModeLines, layout);
    OpState.ChkAfterSec = 0;
    OpState.BlankChkAfterEra = 1;
    OpState.VCCP = type == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(1, 48);
    HwFunc.SetPin(PinProg_390(), 1);
    HwFunc.SetPin(Pin(M51::Rst), 1);
    HwFunc.SetPin(PinPsen_390(), 0);
    HwFunc.GndPin(PinPsen_390(), 1);
    SetClkPin(PinClk_390(), 1);
    HwFunc.DelayMs(100);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    HwFunc.SetPin(Pin(M51::Ea), 1);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.Delay(100);
    HwFunc.SetPin(PinHi_390(), 1);
    Mode(kOpPgmCode);
}

// The page of the loop from CurAddr: every byte written (FFh included), one
// ready wait after the page. The high address is driven at the page's first
// byte, so a range that starts inside a 256-byte block has its own.
int PgmPageCb_390() {
    const std::uint32_t addr = OpState.CurAddr;
    const int cells = CurPageCells();
    HwFunc.SetGroup(kAddrGroup, 8, 13, addr >> 8);
    for (int i = 0; i < cells; ++i) {
        const std::uint32_t a = addr + static_cast<std::uint32_t>(i);
        if (i > 0 && (a & 0xFF) == 0) HwFunc.SetGroup(kAddrGroup, 8, 13, a >> 8);
        OpState.pgm_d = Buffer8[OpState.Cur + i * std::max(OpState.BuffInc, 1)];
        HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF);
        HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d);
        PinPulseUs(PinProg_390(), 2, 1);
    }
    return WaitReady_390(kReadyDelay, kWriteTries);
}

int RdByteCb_390() {
    const std::uint32_t a = OpState.CurAddr;
    if (static_cast<std::int64_t>(a >> 8) != readHigh) {
        readHigh = a >> 8;
        HwFunc.SetGroup(kAddrGroup, 8, 13, a >> 8);
    }
    HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    return 1;
}

// A configuration write (fuse or lock byte), its ready wait and the read
// back of its compared bits under the read code.
int WriteChecked(int writeOp, int readOp, std::uint8_t value, std::uint8_t mask) {
    if (writeOp == kOpWrFuse)
        HwFunc.SetGroup(kModeGroup, 0, 3, static_cast<std::uint64_t>(writeOp));  // line 4 stays as it was
    else
        Mode(writeOp);
    HwFunc.SetGroup(kDataGroup, 0, 7, value);
    PinPulseUs(PinProg_390(), 2, 1);
    const int r = ConfigReady(kWriteTries);
    if (r != 1) return r;
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    Mode(readOp);
    const int v = ReadNow();
    if (v < 0) return -1;
    return ((v ^ value) & mask) == 0 ? 1 : -1;
}

// The data EEPROM follows the code in the loops only when the range reaches
// the code's end: a range that ends inside the code touches nothing past it.
bool WithEeprom() { return ChipEnd + 1 == CurDev.Size; }

int IdAT89S8253_390() {
    if (!Package_390()) return -1;
    std::array<int, 4> got{};  // id, device, lock, fuse
    {
        PowerScope power(PowerOff_390);
        InitAT89S8253_390(kSetRead);
        auto rd = [](std::size_t i, std::array<int, 4>& out) {
            const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
            if (LptDirect) out[i] = static_cast<int>(v & 0xFF);
        };
        Mode(kOpRdSignature);
        HwFunc.SetGroup(kAddrGroup, 0, 13, kSignatureMfg);
        rd(0, got);
        HwFunc.SetGroup(kAddrGroup, 0, 13, kSignatureDev);
        rd(1, got);
        Mode(kOpRdLock);
        rd(2, got);
        Mode(kOpRdFuse);
        rd(3, got);
        if (!LptDirect) {
            if (UsbExecute() != 1) return -1;
            for (auto& b : got) b = static_cast<int>(RdDataUsb_390());
        }
    }
    IdRd = static_cast<std::uint32_t>(got[0]);
    IdRd2 = static_cast<std::uint32_t>(got[1]);
    DbgPrintf("MfgId:%02x DevId:%02x", got[0], got[1]);
    DbgPrintf("Security Fuses:%02x", got[2]);
    DbgPrintf("FUSES:%02x svAT89S8253Fuses:%02x", got[3], svAT89S8253Fuses.Get());
    IdRd2 = kDevCode;
    return 1;
}

// The fuse byte, written with its high nibble set and compared on its low one.
int ProgramFuses() {
    const auto fuse = static_cast<std::uint8_t>(svAT89S8253Fuses.Get() | 0xF0);
    OpState.pgm_d = fuse;
    return WriteChecked(kOpWrFuse, kOpRdFuse, fuse, kFuseMask);
}

int PgmAT89S8253_390() {
    if (!Package_390()) return -1;
    PowerScope power(PowerOff_390);
    InitAT89S8253_390(kSetProgram);
    OpState.Page = USB_Func.PgmPage = LptDirect ? 1 : kCodePageUsb;
    Mode(kOpPgmCode);
    int r = PgmLoop8Page(ChipStart, ChipEnd, PgmPageCb_390);
    if (r != 1) return r;
    if (!WithEeprom()) return ProgramFuses();
    OpState.Page = USB_Func.PgmPage = LptDirect ? 1 : kEepromPageUsb;
    Mode(kOpPgmEeprom);
    r = PgmLoop8Page(ChipEnd + 1, ChipEnd + kEepromBytes, PgmPageCb_390);
    if (r != 1) return r;
    return ProgramFuses();
}

int RdAT89S8253_390(int type) {
    if (!Package_390()) return -1;
    PowerScope power(PowerOff_390);
    InitAT89S8253_390(kSetRead);
    Mode(kOpRdCode);
    readHigh = -1;
    int r = RdLoop8(ChipStart, ChipEnd, RdByteCb_390, type);
    if (r != 1) return r;
    if (WithEeprom()) {
        Mode(kOpRdEeprom);
        readHigh = -1;
        r = RdLoop8(ChipEnd + 1, ChipEnd + kEepromBytes, RdByteCb_390, type);
        if (r != 1) return r;
    }
    Mode(kOpRdFuse);
    const int v = ReadNow();
    if (v < 0) return -1;
    if (type == 2) {
        svAT89S8253Fuses.Set(static_cast<std::uint8_t>(v & kFuseMask));
    } else if (type == 3 && ((v ^ svAT89S8253Fuses.Get()) & kFuseMask) != 0) {
        return -1;
    }
    return 1;
}

int EraAT89S8253_390() {
    if (!Package_390()) return -1;
    PowerScope power(PowerOff_390);
    InitAT89S8253_390(kSetProgram);
    Mode(kOpErase);
    PinPulseUs(PinProg_390(), 2, 1);
    return ConfigReady(kEraseTries);
}

int SecAT89S8253_390() {
    const int choice = svAT89S8253Protect.Get();
    if (choice == kProtectNone) return 1;
    // A choice outside the four has no lock byte: refused, nothing powered.
    if (choice > kProtectNone) {
        LogPrintf("-%s: no lock byte for protect choice %d", CurDevName.c_str(), choice);
        return -1;
    }
    if (!Package_390()) return -1;
    const std::uint8_t lock = kLockBytes[static_cast<std::size_t>(choice)];
    OpState.pgm_d = lock;
    PowerScope power(PowerOff_390);
    InitAT89S8253_390(kSetProgram);
    return WriteChecked(kOpWrLock, kOpRdLock, lock, kLockMask);
}

}  // namespace

void RegisterAt89s8253Parallel() {
    AlgoRecord r;
    r.ReadId = IdAT89S8253_390;
    r.Read = RdAT89S8253_390;
    r.Program = PgmAT89S8253_390;
    r.Erase = EraAT89S8253_390;
    r.Security = SecAT89S8253_390;
    r.Option = [] { return ShowDevOptionOf(kAlgoAt89s8253); };
    AddAlgoRecord(AlgoTableId::Main, kAlgoAt89s8253, r);
}

}  // namespace fennick
