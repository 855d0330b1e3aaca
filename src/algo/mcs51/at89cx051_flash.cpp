#include "algo/mcs51/at89cx051_flash.h"

#include <array>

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
#include "engine/socket_chip.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kSetProgram = 1, kSetRead = 2;
constexpr int kModeGroup = 0, kDataGroup = 1;

// The 20-pin package sits with its pin n on socket pin n + 14.
constexpr int kPackagePins = 20;
constexpr int kRst = 15, kP31Ready = 17, kXtal1 = 19, kP32Prog = 20, kP33 = 21, kP34 = 22, kP35 = 23, kP37 = 25;
constexpr std::array<int, 8> kP1{26, 27, 28, 29, 30, 31, 32, 33};
constexpr int kSocketPin1 = 1;  // held low during set-up

// Mode codes on P3.3, P3.4, P3.5, P3.7 (bit 0 to bit 3).
constexpr int kModeSignature = 0, kModeProgram = 14, kModeRead = 12, kModeLock1 = 15, kModeLock2 = 3, kModeErase = 1;
constexpr int kModeIdle = kModeLock1;

constexpr int kRestLevel = 50;  // 5.0 V on the programming channel between pulses
constexpr int kVppChannel = 1;
constexpr std::uint32_t kPgmPulseUs = 100, kErasePulseUs = 10000;
constexpr std::uint32_t kReadyDelay = 10;
constexpr int kReadyTries = 1000;
constexpr int kProtectNone = 2;  // svAT89Protect2: 0 lock bit 1, 1 lock bits 1 and 2, 2 none
constexpr std::uint8_t kBlank = 0xFF;
constexpr int kSignatureBytes = 3;

// What the read-back stream of the queued models holds for one read.
std::uint32_t RdBackAT89Cx051_106() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }

void SetModeAT89Cx051_106(int code) { HwFunc.SetGroup(kModeGroup, 0, 3, static_cast<std::uint64_t>(code)); }

// The chip's address counter one step on.
void NextAddrAT89Cx051_106() {
    HwFunc.Delay(10);
    PinPulse(kXtal1, kPulseHighLow);
}

void OffAT89Cx051_106() {
    SetModeAT89Cx051_106(kModeIdle);
    HwFunc.SetPin(kRst, 0);
    HwFunc.VccOnOff(0, OpState.VCCP);
    PowerDownSocket();
}

// Only the 20-pin package has this wiring: any other is refused before any
// supply is on.
bool PackageAT89Cx051_106() {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    if (pins == kPackagePins) return true;
    LogPrintf("-%s: no 8051 pin map for a %d-pin package", CurDevName.c_str(), pins);
    return false;
}

// Set-up and power-up (op 1 program, erase and security; else read-type),
// under the caller's power scope: RST rising puts the chip into programming
// mode with its counter at 0.
void InitAT89Cx051_106(int op) {
    USB_Func.ReadFunc = RdBackAT89Cx051_106;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    OpState.ChkAfterSec = 0;
    OpState.BlankChkAfterEra = 1;
    OpState.AddrMod = 16;
    auto& mode = PinGroups[kModeGroup];
    mode.fill(0);
    mode[0] = kP33;
    mode[1] = kP34;
    mode[2] = kP35;
    mode[3] = kP37;
    auto& data = PinGroups[kDataGroup];
    data.fill(0);
    for (std::size_t i = 0; i < kP1.size(); ++i) data[i] = static_cast<std::uint8_t>(kP1[i]);
    OpState.VCCP = op == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(1, 48);
    HwFunc.SetPin(kXtal1, 0);
    HwFunc.SetPin(kRst, 0);
    HwFunc.SetPin(kP32Prog, 0);
    HwFunc.SetPin(kSocketPin1, 0);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(100);
    HwFunc.SetPin(kRst, 1);
    HwFunc.SetPin(kP32Prog, 1);
    HwFunc.DelayMs(100);
}

// The counter starts at 0: a range that starts above it first steps the
// counter there, so that every byte keeps its address.
void SkipToStart() {
    for (std::uint32_t a = 0; a < ChipStart; ++a) NextAddrAT89Cx051_106();
}

// The byte on P1 programmed by one 100 us pulse with the programming
// voltage on RST, then the wait for RDY/BSY.
int PgmByteAT89Cx051_106() {
    HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
    SupplyPinSwitch(kVppChannel, kRst, 1, pg.Vpp / 10);
    HwFunc.Delay(10);
    PinPulseUs(kP32Prog, 2, kPgmPulseUs);
    HwFunc.Delay(10);
    SupplyPinSwitch(kVppChannel, kRst, 0, kRestLevel);
    HwFunc.Delay(10);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    return PollPin(kP31Ready, 1, kReadyDelay, kReadyTries);
}

// A lock write's ready wait: on the queued models its verdict is in the
// polling status.
int LockWrite() {
    const int r = PgmByteAT89Cx051_106();
    if (r != 1) return r;
    return LptDirect ? 1 : USB_PollingErrCheck();
}

int RdData() {
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    return 1;
}

int IdAT89Cx051_106() {
    if (!PackageAT89Cx051_106()) return -1;
    std::array<std::uint8_t, kSignatureBytes> sig{};
    {
        PowerScope power(OffAT89Cx051_106);
        InitAT89Cx051_106(kSetRead);
        SetModeAT89Cx051_106(kModeSignature);
        for (int i = 0; i < kSignatureBytes; ++i) {
            HwFunc.Delay(10);
            RdData();
            if (LptDirect) sig[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(OpState.read_d);
            NextAddrAT89Cx051_106();
        }
        if (!LptDirect) {
            if (UsbExecute() != 1) return -1;
            for (auto& b : sig) b = static_cast<std::uint8_t>(RdBackAT89Cx051_106());
        }
    }
    IdRd = sig[0];
    IdRd2 = sig[1];
    SocketChip::Note("signature", {sig.begin(), sig.end()});
    return 1;
}

int RdAT89Cx051_106(int type) {
    if (!PackageAT89Cx051_106()) return -1;
    PowerScope power(OffAT89Cx051_106);
    InitAT89Cx051_106(kSetRead);
    SetModeAT89Cx051_106(kModeRead);
    SkipToStart();
    return RdLoop8(
        ChipStart, ChipEnd,
        [] {
            RdData();
            NextAddrAT89Cx051_106();
            return 1;
        },
        type);
}

int PgmAT89Cx051_106() {
    if (!PackageAT89Cx051_106()) return -1;
    PowerScope power(OffAT89Cx051_106);
    InitAT89Cx051_106(kSetProgram);
    SetModeAT89Cx051_106(kModeProgram);
    SkipToStart();
    return PgmLoop8(ChipStart, ChipEnd, [] {
        // A blank byte is left as it is, but the counter still moves on.
        const int r = (OpState.pgm_d & 0xFF) == kBlank ? 1 : PgmByteAT89Cx051_106();
        NextAddrAT89Cx051_106();
        return r;
    });
}

int EraAT89Cx051_106() {
    if (!PackageAT89Cx051_106()) return -1;
    PowerScope power(OffAT89Cx051_106);
    InitAT89Cx051_106(kSetProgram);
    SetModeAT89Cx051_106(kModeErase);
    SupplyPinSwitch(kVppChannel, kRst, 1, pg.Vpp / 10);
    PinPulseUs(kP32Prog, 2, kErasePulseUs);
    SupplyPinSwitch(kVppChannel, kRst, 0, kRestLevel);
    SocketChip::Forget("locks");
    return UsbFlush() == 1 ? 1 : -1;
}

int SecAT89Cx051_106() {
    const int level = svAT89Protect2.Get();
    if (level >= kProtectNone) return 1;
    if (!PackageAT89Cx051_106()) return -1;
    PowerScope power(OffAT89Cx051_106);
    InitAT89Cx051_106(kSetProgram);
    OpState.pgm_d = 0xFF;
    SetModeAT89Cx051_106(kModeLock1);
    // A lock write whose ready line never returns fails Security.
    if (LockWrite() != 1) return -1;
    if (level != 0) {
        SetModeAT89Cx051_106(kModeLock2);
        if (LockWrite() != 1) return -1;
    }
    SocketChip::Forget("locks");
    return 1;
}

}  // namespace

void RegisterAt89cx051Flash() {
    AlgoRecord r;
    r.Group = 2;
    r.ReadId = IdAT89Cx051_106;
    r.Read = RdAT89Cx051_106;
    r.Program = PgmAT89Cx051_106;
    r.Erase = EraAT89Cx051_106;
    r.Security = SecAT89Cx051_106;
    r.Option = [] { return ShowDevOptionOf(kAlgoAt89cx051); };
    AddAlgoRecord(AlgoTableId::Main, kAlgoAt89cx051, r);
}

}  // namespace fennick
