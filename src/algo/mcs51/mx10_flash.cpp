#include "algo/mcs51/mx10_flash.h"

#include <array>
#include <cstdint>

#include "algo/mcs51/mcs51_erase.h"
#include "algo/mcs51/mcs51_socket.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "engine/pulse_program.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kSetProgram = 1, kSetRead = 2, kSetErase = 5, kSetSecurity = 6, kSetId = 20;
constexpr int kAddrGroup = 0, kDataGroup = 1, kModeGroup = 2;

// Mode codes on P3.0, P3.1, P3.7 (bit 0 to bit 2).
constexpr int kModeSignature = 0, kModeLockStatus = 5, kModeReadCode = 4, kModeProgram = 3, kModeVerify = 2,
              kModeErase = 2, kModeEraseVerify = 3;
constexpr std::array<int, 3> kLockModes{7, 6, 4};  // lock bits 1, 2, 3
// The lock status (data AND 0Eh) a protect level leaves.
constexpr std::uint8_t kLockMask = 0x0E;
constexpr std::array<std::uint8_t, 3> kLockStatus{2, 6, 14};
constexpr std::array<const char*, 3> kLockNames{"(Lock Bit 1)", "(Lock Bits 1,2)", "(Lock Bits 1,2,3)"};
constexpr int kProtectNone = 3;  // svMX10Protect: "None"

constexpr int kRestLevel = 50, kEraseVcc = 62, kEraseRest = 45, kEraseVpp = 125, kStatusVpp = 62;
constexpr int kVccChannel = 4;
// The rise of the path from VCC channel 4 to the VCC pin on models 0 and 3
// (0.1 V; below 3.4 V and from there on), which VccOnOff takes off too.
constexpr int kVccRiseLow = 9, kVccRise = 11, kVccRiseFrom = 34;
constexpr std::uint32_t kErasePulseUs = 500000;
constexpr int kByteTries = 20, kBlindPulses = 3, kLockErasePulses = 30, kErasePasses = 30;

constexpr std::array<M51, 16> kAddrLines{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4, M51::P1_5,
                                         M51::P1_6, M51::P1_7, M51::P2_0, M51::P2_1, M51::P2_2, M51::P2_3,
                                         M51::P2_4, M51::P2_5, M51::P3_4, M51::P3_5};
constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                        M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};
constexpr std::array<M51, 3> kModeLines{M51::P3_0, M51::P3_1, M51::P3_7};
constexpr M51 kCe = M51::P3_3, kOe = M51::P2_7;

M51Layout layout = M51Layout::Dip40;
int Pin(M51 line) { return M51Pin(line, layout); }
void Mode(int code) { HwFunc.SetGroup(kModeGroup, 0, 2, static_cast<std::uint64_t>(code)); }
void Data(std::uint32_t v) { HwFunc.SetGroup(kDataGroup, 0, 7, v & 0xFF); }
std::uint32_t LastCell() { return CurDev.Size == 0 ? 0 : CurDev.Size - 1; }

std::uint32_t RdBackMX10_199() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }

bool LayoutMX10_199() {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    if (pins != 40 && pins != 44) return false;
    layout = pins == 40 ? M51Layout::Dip40 : M51Layout::Plcc44;
    return true;
}

void PowerDownMX10_199() {
    HwFunc.SetPin(Pin(kCe), 1);
    HwFunc.Delay(10);
    SupplyPinSwitch(1, Pin(M51::Ea), 0, kRestLevel);
    HwFunc.Delay(200);
    HwFunc.VccOnOff(0, OpState.VCCP);
    SetClkPin(Pin(M51::Xtal1), 0);
    HwFunc.Reset();
    PowerDownSocket();
}

void SetupMX10_199(int kind) {
    USB_Func.ReadFunc = RdBackMX10_199;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    OpState.Page = 256;
    M51PinGroup(kAddrGroup, kAddrLines, layout);
    M51PinGroup(kDataGroup, kDataLines, layout);
    M51PinGroup(kModeGroup, kModeLines, layout);
    OpState.ChkAfterSec = 0;
    OpState.BlankChkAfterEra = 0;
    OpState.VCCP = kind == kSetProgram || kind == kSetErase || kind == kSetSecurity ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(1, 48);
    HwFunc.SetPin(Pin(M51::Xtal1), 0);
    Mode(kModeSignature);
    HwFunc.SetPin(Pin(M51::Psen), 0);
    HwFunc.GndPin(Pin(M51::Psen), 1);
    for (M51 line : {kCe, kOe, M51::P2_6, M51::Rst, M51::Ale}) HwFunc.SetPin(Pin(line), 1);
    HwFunc.DelayMs(100);
    HwFunc.VccOnOff(1, OpState.VCCP);
    SetClkPin(Pin(M51::Xtal1), 1);
    HwFunc.DelayMs(10);
    SupplyPinSwitch(1, Pin(M51::Ea), 1, kRestLevel);
    HwFunc.Delay(10);
    HwFunc.SetPin(Pin(kCe), 0);
}

void AddrHiMX10_199(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 15, (a >> 8) & 0xFF); }
void AddrLoMX10_199(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }

// OE low, the data lines, OE high.
void RdDataMX10_199() {
    HwFunc.SetPin(Pin(kOe), 0);
    HwFunc.DelayQ(5);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(Pin(kOe), 1);
    HwFunc.DelayQ(5);
}
// The same, executed now on both kinds of programmer; -1 when the transfer failed.
int ReadNow() {
    RdDataMX10_199();
    if (!LptDirect && UsbRdData(RdBackMX10_199) < 0) return -1;
    return static_cast<int>(OpState.read_d & 0xFF);
}

void WrPulseMX10_199(std::uint32_t b) {
    Data(b);
    HwFunc.DelayQ(3);
    PinPulseUs(Pin(M51::Ale), 2, static_cast<std::uint32_t>(pg.Tpwp));
    HwFunc.FloatGroup(kDataGroup, 0, 7);
}

int PulseCbMX10_199() {
    Mode(kModeProgram);
    WrPulseMX10_199(OpState.pgm_d);
    return 1;
}
void RdVfyCbMX10_199() {
    Mode(kModeVerify);
    RdDataMX10_199();
}

// Direct models: up to 20 pulse-and-verify tries of the byte in pgm_d.
int PgmVfyByteMX10_199() {
    if ((OpState.pgm_d & 0xFF) == (OpState.blankchar & 0xFF)) return 1;
    for (int i = 0; i < kByteTries; ++i) {
        PulseCbMX10_199();
        RdVfyCbMX10_199();
        if ((OpState.read_d & 0xFF) == (OpState.pgm_d & 0xFF)) return 1;
    }
    return -1;
}

// The VCC pin at a level: on models 0 and 3 channel 4 reaches it through a
// path that adds about a volt, so the channel is set that much lower (as
// VccOnOff does); model 1 and the USB models put the level on the pin as set.
void SetVccChannel(int level) {
    const bool rise = HwModel == 0 || HwModel == 3;
    const int drop = level < kVccRiseFrom ? kVccRiseLow : kVccRise;
    HwFunc.SetLevel(kVccChannel, rise ? level - drop : level);
}

void ErasePulseMX10_199() {
    SetVccChannel(kEraseVcc);
    HwFunc.SetLevel(1, pg.Vpp / 10);
    HwFunc.Delay(10);
    Mode(kModeErase);
    PinPulseUs(Pin(M51::Ale), 2, kErasePulseUs);
    SetVccChannel(kEraseRest);
    HwFunc.SetLevel(1, kEraseRest);
    HwFunc.Delay(10);
}

// The lock status of the chip in the socket (data AND 0Eh); -1 when the transfer failed.
int LockStatusMX10_199() {
    Mode(kModeLockStatus);
    const int v = ReadNow();
    return v < 0 ? -1 : (v & kLockMask);
}

int IdMX10_199() {
    if (!LayoutMX10_199()) return RefusePinMap("8051 socket");
    PowerScope power(PowerDownMX10_199);
    SetupMX10_199(kSetId);
    Mode(kModeSignature);
    AddrLoMX10_199(0);
    const int maker = ReadNow();
    AddrLoMX10_199(1);
    const int device = ReadNow();
    const int status = LockStatusMX10_199();
    if (maker < 0 || device < 0 || status < 0) return -1;
    power.Off();
    IdRd = maker;
    IdRd2 = device;
    const int op = CurOp;
    if (op != kCmdErase && op != kCmdAuto && op != kCmdSecurity) {
        for (std::size_t i = 0; i < kLockStatus.size(); ++i)
            if (status == kLockStatus[i]) LogPrintf("-%s %s", MsgText(193), kLockNames[i]);
    }
    return 1;
}

int PgmMX10_199() {
    if (!LayoutMX10_199()) return RefusePinMap("8051 socket");
    PowerScope power(PowerDownMX10_199);
    SetupMX10_199(kSetProgram);
    HwFunc.SetLevel(1, pg.Vpp / 10);
    HwFunc.Delay(10);
    PulseSteps steps;
    steps.BatchSetup = AddrHiMX10_199;
    steps.CellSetup = AddrLoMX10_199;
    steps.Pulse = PulseCbMX10_199;
    steps.AfterPulse = RdVfyCbMX10_199;
    return PgmLoop8Pulse(ChipStart, ChipEnd, steps);
}

CellReader CodeReader() {
    CellReader rd;
    rd.SetAddress = AddrHiMX10_199;
    rd.addrBlock = 256;
    // RdCbMX10_199: the low address and one read.
    rd.Issue = [](std::uint32_t a) {
        AddrLoMX10_199(a);
        RdDataMX10_199();
        return 1;
    };
    return rd;
}

int RdMX10_199(int type) {
    if (!LayoutMX10_199()) return RefusePinMap("8051 socket");
    PowerScope power(PowerDownMX10_199);
    SetupMX10_199(kSetRead);
    Mode(kModeReadCode);
    return WalkRead(DeviceRange(), CodeReader(), type);
}

int SecMX10_199() {
    const int v = svMX10Protect.Get();
    if (v >= kProtectNone) return 1;
    if (v < 0) return -1;
    if (!LayoutMX10_199()) return RefusePinMap("8051 socket");
    PowerScope power(PowerDownMX10_199);
    SetupMX10_199(kSetSecurity);
    HwFunc.SetLevel(1, pg.Vpp / 10);
    HwFunc.Delay(10);
    M51LockSteps(v, static_cast<int>(kLockModes.size()), [](int step) {
        Mode(kLockModes[static_cast<std::size_t>(step)]);
        PinPulseUs(Pin(M51::Ale), 2, static_cast<std::uint32_t>(pg.Tpwp));
        return 1;
    });
    HwFunc.SetLevel(1, kStatusVpp);
    HwFunc.Delay(10);
    const int status = LockStatusMX10_199();
    return status == kLockStatus[static_cast<std::size_t>(v)] ? 1 : -1;
}

int EraMX10() {
    if (!LayoutMX10_199()) return RefusePinMap("8051 socket");
    PowerScope power(PowerDownMX10_199);
    SetupMX10_199(kSetErase);
    // The locks of the chip in the socket pick the pre-write.
    const int locked = LockStatusMX10_199();
    if (locked < 0) return -1;
    HwFunc.SetLevel(1, pg.Vpp / 10);
    HwFunc.Delay(10);
    M51ZeroFillSteps zero;
    zero.SetAddress = AddrHiMX10_199;
    // PrewriteCbMX10_199: three blind pulses on a locked chip, else pulse and verify.
    zero.Cell = [locked](std::uint32_t a) {
        AddrLoMX10_199(a);
        if (locked != 0) {
            Mode(kModeProgram);
            Data(0x00);
            for (int i = 0; i < kBlindPulses; ++i) PinPulseUs(Pin(M51::Ale), 2, static_cast<std::uint32_t>(pg.Tpwp));
            return 1;
        }
        if (!LptDirect) {
            Mode(kModeProgram);
            WrPulseMX10_199(0x00);
            return 1;
        }
        OpState.pgm_d = 0x00;
        return PgmVfyByteMX10_199();
    };
    if (const int r = M51ZeroFill({0, LastCell()}, zero); r != 1) return r;
    for (int mode : kLockModes) {
        Mode(mode);
        PinPulseUs(Pin(M51::Ale), 2, static_cast<std::uint32_t>(pg.Tpwp));
    }
    DbgPrintf("Program all ok!");
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    bool cleared = false;
    for (int i = 0; i < kLockErasePulses && !cleared; ++i) {
        ErasePulseMX10_199();
        const int status = LockStatusMX10_199();
        if (status < 0) return -1;
        cleared = status == 0;
    }
    if (!cleared) return -1;
    M51EraseSteps steps;
    steps.passes = kErasePasses;
    steps.pulseFirst = false;
    steps.resume = M51Resume::AtBlock;
    // Each check at 12.5 V in the erase-verify mode; a failing one is followed by one more erase pulse.
    steps.Check = [](std::uint32_t from, std::uint32_t& failAt) {
        ResetStatus();
        HwFunc.SetLevel(1, kEraseVpp);
        HwFunc.Delay(10);
        Mode(kModeEraseVerify);
        OpState.MismatchAt = -1;
        const int r = WalkRead({from, LastCell()}, CodeReader(), kRdBlank);
        // A cell that is not blank, told from a failed transfer.
        if (r == -1 && OpState.MismatchAt >= 0) {
            failAt = OpState.CurAddr;
            return 0;
        }
        return r;
    };
    steps.Pulse = [] {
        ErasePulseMX10_199();
        return 1;
    };
    steps.Checked = [](int pass, bool, std::uint32_t at) {
        DbgPrintf("EraMX10() Addr:%X Erase count:%d %02X", static_cast<unsigned>(at), pass,
                  static_cast<unsigned>(OpState.read_d));
    };
    return M51EraseUntilBlank({0, LastCell()}, steps);
}

int OptionMX10_199() { return ShowDevOptionOf(kAlgoMx10); }

}  // namespace

void RegisterMx10Flash() {
    AlgoRecord r;
    r.Group = 2;
    r.ReadId = IdMX10_199;
    r.Read = RdMX10_199;
    r.Program = PgmMX10_199;
    r.Erase = EraMX10;
    r.Security = SecMX10_199;
    r.Option = OptionMX10_199;
    AddAlgoRecord(AlgoTableId::Main, kAlgoMx10, r);
}

}  // namespace fennick
