#include "algo/mcs51/at89c5x_12v.h"

#include <array>
#include <cstdint>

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
#include "engine/pulse_program.h"
#include "engine/socket_chip.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kSetProgram = 1, kSetRead = 2, kSetErase = 5, kSetSecurity = 6;
constexpr int kDataGroup = 0, kAddrGroup = 1, kModeGroup = 2;

// Mode codes on P2.6, P3.3, P3.6, P3.7 (bit 0 to bit 3), with the level of P2.7.
struct ModeCode {
    int code, p27;
};
constexpr ModeCode kModeSignature{0, 0}, kModeProgram{14, 1}, kModeRead{12, 0}, kModeErase{3, 0};
constexpr std::array<ModeCode, 3> kLockModes{{{15, 1}, {3, 1}, {7, 0}}};  // lock bits 1, 2, 3
constexpr int kProtectNone = 3;                                           // svAT89Protect: "None"

// Lock pulse width by sub-algorithm.
constexpr std::array<std::uint32_t, 3> kLockWidthUs{100000, 100, 1};
constexpr int kSubOnePulseErase = 2;
constexpr std::uint32_t kEraseLongUs = 500000, kEraseShortUs = 150000;
constexpr int kShortErasePulses = 2;
constexpr std::uint32_t kLockGapMs = 20;
constexpr int kEraseVcc = 65;   // 6.5 V VCC for erase and lock bits
constexpr int kRestLevel = 50;  // EA/VPP at 5.0 V between pulses
constexpr int kOffLevel = 20;
constexpr std::uint32_t kReadyDelayUs = 10;
constexpr int kReadyTries = 400;
constexpr std::uint8_t kBlank = 0xFF;
constexpr std::uint32_t kAtmelIdFlag = 0x100;  // the manufacturer code reads as Atmel's
constexpr int kAtmelId = 0x1E;
constexpr std::array<std::uint32_t, 3> kSignatureAddr{0x000, 0x100, 0x200};

constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                        M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};
constexpr std::array<M51, 15> kAddrLines{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4,
                                         M51::P1_5, M51::P1_6, M51::P1_7, M51::P2_0, M51::P2_1,
                                         M51::P2_2, M51::P2_3, M51::P2_4, M51::P2_5, M51::P3_4};
constexpr std::array<M51, 4> kModeLines{M51::P2_6, M51::P3_3, M51::P3_6, M51::P3_7};

M51Layout layout = M51Layout::Dip40;
std::uint32_t lockWidth = kLockWidthUs[0];

int Pin(M51 line) { return M51Pin(line, layout); }
void Mode(const ModeCode& m) {
    HwFunc.SetGroup(kModeGroup, 0, 3, static_cast<std::uint64_t>(m.code));
    HwFunc.SetPin(Pin(M51::P2_7), m.p27);
}
void Data(std::uint32_t v) { HwFunc.SetGroup(kDataGroup, 0, 7, v & 0xFF); }

std::uint32_t RdBackAT89C5x_178() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }

// The 40- or 44-pin placement; any other package is refused before any supply.
bool LayoutAT89C5x_178() { return M51LayoutDipOrPlcc(layout); }

void PowerDownAT89C5x_178() {
    SupplyPinSwitch(1, Pin(M51::Ea), 0, kOffLevel);
    HwFunc.VccOnOff(0, OpState.VCCP);
    SetClkPin(Pin(M51::Xtal1), 0);
    UsbFlush();
    PowerDownSocket();
}

// Kind 1 program, 5 erase, 6 security, other read-type; under the caller's scope.
void SetupAT89C5x_178(int kind) {
    USB_Func.ReadFunc = RdBackAT89C5x_178;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    lockWidth = kLockWidthUs[SubAlgo < kLockWidthUs.size() ? SubAlgo : 0];
    M51PinGroup(kDataGroup, kDataLines, layout);
    M51PinGroup(kAddrGroup, kAddrLines, layout);
    M51PinGroup(kModeGroup, kModeLines, layout);
    OpState.ChkAfterSec = 0;
    OpState.BlankChkAfterEra = 1;
    OpState.VCCP = kind == kSetProgram                         ? pg.Vccp / 10
                   : kind == kSetErase || kind == kSetSecurity ? kEraseVcc
                                                               : OpState.VCCV;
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
    Mode(kModeProgram);
    SetClkPin(Pin(M51::Xtal1), 1);
    HwFunc.DelayMs(100);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(100);
    SupplyPinSwitch(1, Pin(M51::Ea), 1, kRestLevel);
    HwFunc.DelayMs(1);
}

// Every programming, erase and lock pulse: VPP up for the pulse only.
void PulseAT89C5x_178(std::uint32_t width) {
    HwFunc.SetLevel(1, pg.Vpp / 10);
    HwFunc.Delay(10);
    PinPulseUs(Pin(M51::Ale), 2, width);
    HwFunc.Delay(10);
    HwFunc.SetLevel(1, kRestLevel);
    HwFunc.Delay(10);
}

void AddrHiAT89C5x_178(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 14, (a >> 8) & 0x7F); }
void AddrLoAT89C5x_178(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }

int WaitReadyAT89C5x_178() { return PollPin(Pin(M51::P3_0), 1, kReadyDelayUs, kReadyTries); }

// Parallel models, per byte of the program loop: no read-back, the ready line ends the byte.
int PgmByteAT89C5x_178() {
    const std::uint32_t a = OpState.CurAddr;
    if (a == ChipStart || (a & 0xFF) == 0) AddrHiAT89C5x_178(a);
    if ((OpState.pgm_d & 0xFF) == kBlank) return 1;
    AddrLoAT89C5x_178(a);
    Data(OpState.pgm_d);
    PulseAT89C5x_178(1);
    return WaitReadyAT89C5x_178();
}

// Queued models: the byte's pulse and ready wait; the read-back follows.
int PgmByteQAT89C5x_178() {
    Data(OpState.pgm_d);
    PulseAT89C5x_178(1);
    return WaitReadyAT89C5x_178();
}

// Data lines floated, P3.3 low so that the lines give the read code, a P2.7-strobed read.
void RdVfyAT89C5x_178() {
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    HwFunc.SetPin(Pin(M51::P3_3), 0);
    HwFunc.SetPin(Pin(M51::P2_7), 0);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(Pin(M51::P2_7), 1);
    HwFunc.SetPin(Pin(M51::P3_3), 1);
}

void RdStrobe() {
    HwFunc.SetPin(Pin(M51::P2_7), 0);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(Pin(M51::P2_7), 1);
}

int RdCbAT89C5x_178() {
    const std::uint32_t a = OpState.CurAddr;
    if (a == ChipStart || (a & 0xFF) == 0) AddrHiAT89C5x_178(a);
    AddrLoAT89C5x_178(a);
    RdStrobe();
    return 1;
}

int IdAT89C5x_178() {
    if (!LayoutAT89C5x_178()) return -1;
    PowerScope power(PowerDownAT89C5x_178);
    SetupAT89C5x_178(kSetRead);
    Mode(kModeSignature);
    SocketChip::Bytes sig;
    for (std::uint32_t a : kSignatureAddr) {
        HwFunc.SetGroup(kAddrGroup, 0, 14, a);
        const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
        if (LptDirect) {
            sig.push_back(static_cast<std::uint8_t>(v & 0xFF));
        } else {
            if (UsbRdData(RdBackAT89C5x_178) < 0) return -1;
            sig.push_back(static_cast<std::uint8_t>(OpState.read_d & 0xFF));
        }
    }
    power.Off();
    SocketChip::Note("signature", sig);
    IdRd = (CurDev.DevFlags & kAtmelIdFlag) ? kAtmelId : sig[0];
    IdRd2 = sig[1];
    return 1;
}

int PgmAT89C5x_178() {
    if (!LayoutAT89C5x_178()) return -1;
    PowerScope power(PowerDownAT89C5x_178);
    SetupAT89C5x_178(kSetProgram);
    Mode(kModeProgram);
    if (LptDirect) return PgmLoop8(ChipStart, ChipEnd, PgmByteAT89C5x_178);
    PulseSteps steps;
    steps.BatchSetup = AddrHiAT89C5x_178;
    steps.CellSetup = AddrLoAT89C5x_178;
    steps.Pulse = PgmByteQAT89C5x_178;
    steps.AfterPulse = RdVfyAT89C5x_178;
    return PgmLoop8Vfy(ChipStart, ChipEnd, steps);
}

int RdAT89C5x_178(int type) {
    if (!LayoutAT89C5x_178()) return -1;
    PowerScope power(PowerDownAT89C5x_178);
    SetupAT89C5x_178(kSetRead);
    Mode(kModeRead);
    return RdLoop8(ChipStart, ChipEnd, RdCbAT89C5x_178, type);
}

// Sub-algorithm 2: one 500 ms pulse; the others two 150 ms pulses, each in a power cycle of its own.
int EraAT89C5x_178() {
    if (!LayoutAT89C5x_178()) return -1;
    const bool one = SubAlgo == kSubOnePulseErase;
    for (int k = 0; k < (one ? 1 : kShortErasePulses); ++k) {
        PowerScope power(PowerDownAT89C5x_178);
        SetupAT89C5x_178(kSetErase);
        Mode(kModeErase);
        PulseAT89C5x_178(one ? kEraseLongUs : kEraseShortUs);
    }
    return 1;
}

int SecAT89C5x_178() {
    const int v = svAT89Protect.Get();
    if (v >= kProtectNone) return 1;
    if (!LayoutAT89C5x_178()) return -1;
    PowerScope power(PowerDownAT89C5x_178);
    SetupAT89C5x_178(kSetSecurity);
    OpState.pgm_d = kBlank;
    Data(kBlank);
    return M51LockSteps(v, static_cast<int>(kLockModes.size()), [](int step) {
        Mode(kLockModes[static_cast<std::size_t>(step)]);
        PulseAT89C5x_178(lockWidth);
        if (step < 2) HwFunc.DelayMs(kLockGapMs);
        return 1;
    });
}

int OptionAT89C5x_178() { return ShowDevOptionOf(kAlgoAt89c5x12V); }

}  // namespace

void RegisterAt89c5x12V() {
    AlgoRecord r;
    r.Group = 2;
    r.ReadId = IdAT89C5x_178;
    r.Read = RdAT89C5x_178;
    r.Program = PgmAT89C5x_178;
    r.Erase = EraAT89C5x_178;
    r.Security = SecAT89C5x_178;
    r.Option = OptionAT89C5x_178;
    AddAlgoRecord(AlgoTableId::Main, kAlgoAt89c5x12V, r);
}

}  // namespace fennick
