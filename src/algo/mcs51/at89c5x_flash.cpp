#include "algo/mcs51/at89c5x_flash.h"

#include <array>
#include <deque>
#include <string_view>

#include "algo/mcs51/mcs51_socket.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "engine/pulse_program.h"
#include "engine/socket_chip.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kSetProgram = 1, kSetRead = 2, kSetErase = 5;
constexpr int kDataGroup = 0, kAddrGroup = 1, kModeGroup = 2;

// Mode codes on P2.6, P3.3, P3.6, P3.7 (bit 0 to bit 3), with the level of P2.7.
constexpr int kModeSignature = 2, kModeCode = 14, kModeErase = 1, kModeLock1 = 15, kModeLock2 = 3, kModeLock3 = 7,
              kModeFuseWrite = 8, kModeFuseRead = 9;
struct LockStep {
    int mode, p27;
};
constexpr std::array<LockStep, 3> kLockSteps{{{kModeLock1, 1}, {kModeLock2, 1}, {kModeLock3, 0}}};
constexpr std::array<std::uint8_t, 3> kLockBytes{0x7F, 0x3F, 0x1F};  // sub-algorithm 1, by protect level
constexpr int kProtectNone = 3;

// Sub-algorithms: 0 the voltage by the signature, 1 VPP for the whole
// operation (lock byte, serial fuse), 2 VPP around every pulse.
constexpr int kSubBySignature = 0, kSubVppHeld = 1, kSubVppPulsed = 2;
constexpr std::uint8_t kTwelveVoltSignature = 0xFF;
constexpr std::uint32_t kSignatureAddr = 0x30, kSignatureBytes = 3;
constexpr std::string_view kSignatureFact = "signature";
constexpr std::uint32_t kExtra2KFlag = 0x100;
constexpr std::uint32_t kExtraBytes = 2048;
constexpr int kRestLevel = 50;
constexpr std::uint32_t kPulseUs = 10, kErasePulseUs = 10000, kFusePulseUs = 10000;
constexpr std::uint32_t kReadyDelay = 10;
constexpr int kReadyTries = 400;

constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                        M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};
constexpr std::array<M51, 15> kAddrLines{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4,
                                         M51::P1_5, M51::P1_6, M51::P1_7, M51::P2_0, M51::P2_1,
                                         M51::P2_2, M51::P2_3, M51::P2_4, M51::P2_5, M51::P3_0};
constexpr std::array<M51, 4> kModeLines{M51::P2_6, M51::P3_3, M51::P3_6, M51::P3_7};
constexpr std::array<int, 1> kDipCounts{40};

M51Layout layout = M51Layout::Dip40;
// The signature bytes of the chip in the socket (0x30, 0x31, 0x32), as this
// run read them.
std::array<std::uint8_t, 3> signature{};

int Pin(M51 line) { return M51Pin(line, layout); }
void Mode(int code, int p27) {
    HwFunc.SetGroup(kModeGroup, 0, 3, static_cast<std::uint64_t>(code));
    HwFunc.SetPin(Pin(M51::P2_7), p27);
}
std::uint32_t RdBackAT89C5x_105() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }

bool TwelveVoltPart() { return signature[2] == kTwelveVoltSignature && SubAlgo == kSubBySignature; }
bool VppPerPulse() { return TwelveVoltPart() || SubAlgo == kSubVppPulsed; }

void OffAT89C5x_105() {
    if (SubAlgo == kSubVppHeld) VppPinSwitch(Pin(M51::Ea), 0, kRestLevel);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, OpState.VCCP);
    SetClkPin(Pin(M51::Xtal1), 0);
    PowerDownSocket();
}

void RdStrobeAT89C5x_105() {
    HwFunc.SetPin(Pin(M51::P2_7), 0);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(Pin(M51::P2_7), 1);
}

// One byte read now on both kinds of programmer; -1 when the transfer failed.
int ReadNow() {
    RdStrobeAT89C5x_105();
    if (!LptDirect && UsbRdData(RdBackAT89C5x_105) < 0) return -1;
    return static_cast<int>(OpState.read_d & 0xFF);
}

// The status reads of the lock byte and the serial-programming fuse take the
// data lines with P2.7 held high by their mode: no read strobe.
int ReadHeld() {
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    if (!LptDirect && UsbRdData(RdBackAT89C5x_105) < 0) return -1;
    return static_cast<int>(OpState.read_d & 0xFF);
}

// The signature bytes at 30h, 31h and 32h (the socket is powered, in any mode).
int ReadSignature(SocketChip::Bytes& out) {
    Mode(kModeSignature, 1);
    out.clear();
    for (std::uint32_t a = kSignatureAddr; a < kSignatureAddr + kSignatureBytes; ++a) {
        HwFunc.SetGroup(kAddrGroup, 0, 7, a);
        HwFunc.Delay(100);
        const int v = ReadNow();
        if (v < 0) return -1;
        out.push_back(static_cast<std::uint8_t>(v));
    }
    HwFunc.SetGroup(kAddrGroup, 0, 14, 0);
    return 1;
}

// The third signature byte of the chip in the socket decides the programming
// voltage: read from the chip the first time the run needs it.
int ReadVoltageSignature() {
    std::uint8_t third = 0;
    const int r = SocketChip::Byte(kSignatureFact, 2, third, ReadSignature);
    if (r != 1) return r;
    signature[2] = third;
    return 1;
}

// The pin layout of the package; a package without the 40- or 44-pin
// wiring is refused before any supply.
bool LayoutAt89() {
    USB_Func.ReadFunc = RdBackAT89C5x_105;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    OpState.ChkAfterSec = 0;
    OpState.BlankChkAfterEra = 1;
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    if (pins != 40 && pins != 44) {
        LogPrintf("-%s: no 8051 pin map for a %d-pin package", CurDevName.c_str(), pins);
        return false;
    }
    layout = pins == 40 ? M51Layout::Dip40 : M51Layout::Plcc44;
    return true;
}

// Set-up and power-up (op 1 program, 5 erase, else read-type), under the
// caller's power scope.
int InitAT89C5x_105(int op) {
    M51PinGroup(kDataGroup, kDataLines, layout);
    M51PinGroup(kAddrGroup, kAddrLines, layout);
    M51PinGroup(kModeGroup, kModeLines, layout);
    OpState.VCCP = op == kSetProgram || op == kSetErase ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(1, 48);
    HwFunc.SetPin(Pin(M51::P2_7), 1);
    HwFunc.SetPin(Pin(M51::Ale), 1);
    HwFunc.SetPin(Pin(M51::Rst), 1);
    HwFunc.SetPin(Pin(M51::Psen), 0);
    HwFunc.GndPin(Pin(M51::Psen), 1);
    HwFunc.SetGroup(kAddrGroup, 0, 14, 0);
    Mode(kModeCode, 1);
    SetClkPin(Pin(M51::Xtal1), 1);
    HwFunc.DelayMs(100);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    // Writing needs to know the chip's programming voltage: ask the chip itself.
    if ((op == kSetProgram || op == kSetErase) && SubAlgo == kSubBySignature && ReadVoltageSignature() != 1) return -1;
    if (SubAlgo == kSubVppHeld) VppPinSwitch(Pin(M51::Ea), 1, pg.Vpp / 10);
    HwFunc.Delay(100);
    return 1;
}

// One program pulse of the byte on the data lines, then the wait for RDY/BSY.
int PgmPulseAT89C5x_105() {
    const bool vpp = VppPerPulse();
    if (vpp) VppPinSwitch(Pin(M51::Ea), 1, pg.Vpp / 10);
    PinPulseUs(Pin(M51::Ale), 2, kPulseUs);
    if (vpp) VppPinSwitch(Pin(M51::Ea), 0, kRestLevel);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    HwFunc.Delay(100);
    return PollPin(Pin(M51::P3_4), 1, kReadyDelay, kReadyTries);
}

int PgmByteAT89C5x_105() {
    HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
    return PgmPulseAT89C5x_105();
}

int ProgramRange(std::uint32_t first, std::uint32_t last) {
    PulseSteps steps;
    steps.BatchSetup = [](std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 14, (a >> 8) & 0x7F); };
    steps.CellSetup = [](std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); };
    steps.Pulse = PgmByteAT89C5x_105;
    steps.AfterPulse = RdStrobeAT89C5x_105;
    return PgmLoop8Vfy(first, last, steps);
}

// The queued ready waits of a lock or fuse write report in the polling status.
int WriteStatus(int r) {
    if (r != 1) return r;
    return LptDirect ? 1 : USB_PollingErrCheck();
}

int PgmSerialFuseAT89C5x_105() {
    const int want = svAT89SerialProg.Get() ? 1 : 0;
    Mode(kModeFuseWrite, 1);
    HwFunc.SetGroup(kDataGroup, 0, 7, want ? 0xFF : 0xFE);
    PinPulseUs(Pin(M51::Ale), 2, kFusePulseUs);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    Mode(kModeFuseRead, 1);
    const int v = ReadHeld();
    if (v < 0) return -1;
    return (v & 1) == want ? 1 : -1;
}

int IdAT89C5x_105() {
    if (!LayoutAt89()) return -1;
    PowerScope power(OffAT89C5x_105);
    if (InitAT89C5x_105(kSetRead) != 1) return -1;
    SocketChip::Bytes sig;
    if (ReadSignature(sig) != 1) return -1;
    for (std::size_t i = 0; i < signature.size(); ++i) signature[i] = sig[i];
    SocketChip::Note(kSignatureFact, sig);
    IdRd = signature[0];
    IdRd2 = signature[1];
    return 1;
}

bool Extra2K() { return (CurDev.DevFlags & kExtra2KFlag) != 0; }

int ReadRange(std::uint32_t first, std::uint32_t last, int type) {
    CellReader rd;
    rd.SetAddress = [](std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 14, (a >> 8) & 0x7F); };
    rd.addrBlock = 256;
    rd.Issue = [](std::uint32_t a) {
        HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF);
        RdStrobeAT89C5x_105();
        return 1;
    };
    return WalkRead({first, last}, rd, type);
}

int RdAT89C5x_105(int type) {
    if (!LayoutAt89()) return -1;
    PowerScope power(OffAT89C5x_105);
    if (InitAT89C5x_105(kSetRead) != 1) return -1;
    int r = 1;
    Mode(kModeCode, 1);
    r = ReadRange(ChipStart, ChipEnd, type);
    if (r == 1 && Extra2K()) {
        Mode(kModeCode, 1);
        r = ReadRange(ChipEnd + 1, ChipEnd + kExtraBytes, type);
    }
    return r;
}

int PgmAT89C5x_105() {
    if (!LayoutAt89()) return -1;
    PowerScope power(OffAT89C5x_105);
    if (InitAT89C5x_105(kSetProgram) != 1) return -1;
    int r = 1;
    Mode(kModeCode, 1);
    r = ProgramRange(ChipStart, ChipEnd);
    if (r == 1 && Extra2K()) {
        Mode(kModeCode, 1);
        r = ProgramRange(ChipEnd + 1, ChipEnd + kExtraBytes);
    }
    if (r == 1 && SubAlgo == kSubVppHeld) r = PgmSerialFuseAT89C5x_105();
    return r;
}

int EraAT89C5x_105() {
    if (!LayoutAt89()) return -1;
    PowerScope power(OffAT89C5x_105);
    if (InitAT89C5x_105(kSetErase) != 1) return -1;
    Mode(kModeErase, 0);
    const bool vpp = TwelveVoltPart();
    if (vpp) VppPinSwitch(Pin(M51::Ea), 1, pg.Vpp / 10);
    PinPulseUs(Pin(M51::Ale), 2, kErasePulseUs);
    if (vpp) VppPinSwitch(Pin(M51::Ea), 0, kRestLevel);
    HwFunc.SetPin(Pin(M51::P2_7), 1);
    return UsbFlush() == 1 ? 1 : -1;
}

int SecAT89C5x_105() {
    const int level = svAT89Protect.Get();
    if (level == kProtectNone) return 1;
    if (!LayoutAt89()) return -1;
    PowerScope power(OffAT89C5x_105);
    if (InitAT89C5x_105(kSetProgram) != 1) return -1;
    OpState.pgm_d = 0xFF;
    if (SubAlgo == kSubVppHeld) {
        if (level < 0 || level > 2) return -1;
        const std::uint8_t lockByte = kLockBytes[static_cast<std::size_t>(level)];
        HwFunc.SetGroup(kDataGroup, 0, 7, lockByte);
        Mode(kModeLock3, 0);
        if (WriteStatus(PgmPulseAT89C5x_105()) != 1) return -1;
        Mode(kModeLock2, 1);
        HwFunc.Delay(10);
        const int v = ReadHeld();
        if (v < 0) return -1;
        return ((lockByte >> 5) & 0x07) == (v & 0x03) ? 1 : -1;
    }
    return M51LockSteps(level, static_cast<int>(kLockSteps.size()), [](int step) {
        const LockStep& s = kLockSteps[static_cast<std::size_t>(step)];
        HwFunc.SetGroup(kDataGroup, 0, 7, 0xFF);
        Mode(s.mode, s.p27);
        // A lock write whose ready line never returns fails the step.
        return WriteStatus(PgmPulseAT89C5x_105());
    });
}

int OptionAt89() { return ShowDevOptionOf(kAlgoAt89c5x); }

}  // namespace

void RegisterAt89c5xFlash() {
    AlgoRecord r;
    r.Group = 2;
    r.ReadId = IdAT89C5x_105;
    r.Read = RdAT89C5x_105;
    r.Program = PgmAT89C5x_105;
    r.Erase = EraAT89C5x_105;
    r.Security = SecAT89C5x_105;
    r.Option = OptionAt89;
    AddAlgoRecord(AlgoTableId::Main, kAlgoAt89c5x, r);
}

}  // namespace fennick
