#include "algo/mcs51/flash_sig_vpp.h"

#include <array>

#include "algo/mcs51/mcs51_socket.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "engine/pulse_program.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kSetProgram = 1, kSetRead = 2, kSetErase = 5, kSetSecurity = 6, kSetId = 99;
constexpr int kDataGroup = 0, kAddrGroup = 1, kModeGroup = 2;
constexpr int kReadLevel = 50;  // EA/VPP at 5.0 V
constexpr int kMsgSecured = 193;

// The security choice of the option form: 0 "No Lock Bits" .. 3 "Lock Bit 1,2 and 3".
constexpr auto svFlash334SecMode = svLockBits334;

// A14 and A15 on P3.2 and P3.3: P3.4 and P3.5 are the ready and error lines.
constexpr std::array<M51, 16> kAddrLines{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4, M51::P1_5,
                                         M51::P1_6, M51::P1_7, M51::P2_0, M51::P2_1, M51::P2_2, M51::P2_3,
                                         M51::P2_4, M51::P2_5, M51::P3_2, M51::P3_3};
constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                        M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};
constexpr std::array<M51, 4> kModeLines{M51::P2_6, M51::P2_7, M51::P3_6, M51::P3_7};
constexpr M51 kReady = M51::P3_4, kError = M51::P3_5, kReadStrobe = M51::P2_7;

constexpr int kModeSignature = 0, kModeSecurityByte = 9, kModeCode = 14, kModeErase = 1;
// Lock bits 1, 2 and 3, in the order they are set.
constexpr std::array<int, 3> kLockModes{15, 3, 5};
constexpr std::array<std::uint32_t, 3> kSignatureAddr{0x30, 0x31, 0x32};
constexpr std::uint8_t kHighVoltageId2 = 0xFF;
constexpr std::uint32_t kPulseUs = 10;
constexpr int kPgmWaits = 100, kEraseWaits = 30000;
constexpr std::uint32_t kWaitUs = 100;

M51Layout layout = M51Layout::Dip40;
int Pin(M51 line) { return M51Pin(line, layout); }
void Line(M51 line, int level) { HwFunc.SetPin(Pin(line), level); }
void Mode(int code) { HwFunc.SetGroup(kModeGroup, 0, 3, static_cast<std::uint64_t>(code)); }

// What this run's set-up read from the chip in the socket.
std::array<std::uint8_t, 3> id{};
std::uint8_t securityByte = 0;

bool LayoutOf() {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    if (pins == 40 || pins == 44) {
        layout = pins == 40 ? M51Layout::Dip40 : M51Layout::Plcc44;
        return true;
    }
    LogPrintf("-%s: no Flash_334 pin map for a %d-pin package", CurDevName.c_str(), pins);
    return false;
}

std::uint32_t RdBackFlash_334() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }

// A read of the data lines without the read strobe (signature and security).
void RdLines() {
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
}

std::uint32_t RdDataFlash_334() {
    Line(kReadStrobe, 0);
    HwFunc.DelayQ(3);
    RdLines();
    Line(kReadStrobe, 1);
    return OpState.read_d;
}

void PowerDownFlash_334() {
    HwFunc.VppOnOff(0, kReadLevel);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    SetClkPin(Pin(M51::Xtal1), 0);
    UsbFlush();
    PowerDownSocket();
}

// -1 when the four reads of the signature and security byte did not come back.
int SetupFlash_334(int op) {
    USB_Func.ReadFunc = RdBackFlash_334;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    OpState.Page = 256;
    M51PinGroup(kDataGroup, kDataLines, layout);
    M51PinGroup(kAddrGroup, kAddrLines, layout);
    M51PinGroup(kModeGroup, kModeLines, layout);
    OpState.ChkAfterSec = 0;
    OpState.BlankChkAfterEra = 1;
    OpState.VCCP = op == kSetProgram || op == kSetErase || op == kSetSecurity ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(1, 48);
    Line(M51::Ale, 1);
    Line(M51::Rst, 1);
    Line(M51::Psen, 0);
    HwFunc.GndPin(Pin(M51::Psen), 1);
    HwFunc.SetGroup(kAddrGroup, 0, 15, 0);
    SetClkPin(Pin(M51::Xtal1), 1);
    HwFunc.DelayMs(100);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    HwFunc.VppOnOff(1, kReadLevel);
    // The signature and the security byte of the chip in the socket, read
    // afresh by every operation: the voltage choice follows them.
    Mode(kModeSignature);
    std::array<int, 4> v{};
    for (std::size_t i = 0; i < kSignatureAddr.size(); ++i) {
        HwFunc.SetGroup(kAddrGroup, 0, 15, kSignatureAddr[i]);
        RdLines();
        if (LptDirect) v[i] = static_cast<int>(OpState.read_d & 0xFF);
    }
    Mode(kModeSecurityByte);
    RdLines();
    if (LptDirect) {
        v[3] = static_cast<int>(OpState.read_d & 0xFF);
    } else {
        if (UsbExecute() != 1) return -1;
        for (int& x : v) x = static_cast<int>(RdBackFlash_334());
    }
    id = {static_cast<std::uint8_t>(v[0]), static_cast<std::uint8_t>(v[1]), static_cast<std::uint8_t>(v[2])};
    securityByte = static_cast<std::uint8_t>(v[3]);
    DbgPrintf("Init() ID[2]:%02X Sec:%02X", id[2], securityByte);
    if (op != kSetErase && op != kSetSecurity && op != kSetId) {
        if ((securityByte & 0x0E) == 0x0E)
            LogPrintf("%s(Lock Bits 1,2,3)", MsgText(kMsgSecured).c_str());
        else if ((securityByte & 0x06) == 0x06)
            LogPrintf("%s(Lock Bits 1,2)", MsgText(kMsgSecured).c_str());
        else if ((securityByte & 0x02) == 0x02)
            LogPrintf("%s(Lock Bit 1)", MsgText(kMsgSecured).c_str());
    }
    return 1;
}

bool HighVoltage() { return id[2] == kHighVoltageId2; }
void VppOn() {
    if (HighVoltage()) HwFunc.VppOnOff(1, pg.Vpp / 10);
}
void VppOff() {
    if (HighVoltage()) HwFunc.VppOnOff(0, kReadLevel);
}

// Ready (P3.4 high) or error (P3.5 high). The queued models wait in the
// programmer for the ready level alone.
int WaitFlash_334(int count) {
    if (!LptDirect) return PollPin(Pin(kReady), 1, kWaitUs, count);
    for (int i = 0; i < count; ++i) {
        HwFunc.Delay(kWaitUs);
        if (HwFunc.RdPin(Pin(kError)) == 1) return -1;
        if (HwFunc.RdPin(Pin(kReady)) == 1) return 1;
    }
    return -1;
}

// The wait of an erase or a lock bit, whose result is the operation's: the
// queued models' wait has no verdict of its own, so the ready and error
// lines are read once it has run.
int WaitChecked(int count) {
    const int r = WaitFlash_334(count);
    if (LptDirect || r != 1) return r;
    HwFunc.RdPin(Pin(kError));
    HwFunc.RdPin(Pin(kReady));
    if (UsbExecute() != 1) return -1;
    const int error = HwFunc.GetPin(Pin(kError)), ready = HwFunc.GetPin(Pin(kReady));
    return error == 0 && ready == 1 ? 1 : -1;
}

// One program pulse of the data in pgm_d and its ready wait; a lock bit's
// pulse takes the checked wait.
int PgmByteFlash_334(bool checked = false) {
    HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
    PinPulseUs(Pin(M51::Ale), 2, kPulseUs);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    return checked ? WaitChecked(kPgmWaits) : WaitFlash_334(kPgmWaits);
}

void AddrHiFlash_334(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 15, (a >> 8) & 0xFF); }
void AddrLoFlash_334(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }

int RdCbFlash_334(std::uint32_t a) {
    AddrLoFlash_334(a);
    RdDataFlash_334();
    return 1;
}

int IdFlash_334() {
    if (!LayoutOf()) return -1;
    PowerScope power(PowerDownFlash_334);
    if (const int r = SetupFlash_334(kSetId); r != 1) return r;
    power.Off();
    IdRd = id[0];
    IdRd2 = id[1];
    return 1;
}

int PgmFlash_334() {
    if (!LayoutOf()) return -1;
    PowerScope power(PowerDownFlash_334);
    if (const int r = SetupFlash_334(kSetProgram); r != 1) return r;
    Mode(kModeCode);
    VppOn();
    // The ready wait only paces the tries; the read-back decides.
    PulseSteps steps;
    steps.BatchSetup = AddrHiFlash_334;
    steps.CellSetup = AddrLoFlash_334;
    steps.Pulse = [] {
        PgmByteFlash_334();
        return 1;
    };
    steps.AfterPulse = [] { RdDataFlash_334(); };
    const int r = PgmLoop8Pulse(ChipStart, ChipEnd, steps);
    VppOff();
    return r;
}

int RdFlash_334(int type) {
    if (!LayoutOf()) return -1;
    PowerScope power(PowerDownFlash_334);
    if (const int r = SetupFlash_334(kSetRead); r != 1) return r;
    Mode(kModeCode);
    CellReader rd;
    rd.SetAddress = AddrHiFlash_334;
    rd.addrBlock = 256;
    rd.Issue = RdCbFlash_334;
    return WalkRead(DeviceRange(), rd, type);
}

int EraFlash_334() {
    if (!LayoutOf()) return -1;
    PowerScope power(PowerDownFlash_334);
    if (const int r = SetupFlash_334(kSetErase); r != 1) return r;
    Mode(kModeErase);
    VppOn();
    PinPulseUs(Pin(M51::Ale), 2, kPulseUs);
    const int r = WaitChecked(kEraseWaits);
    VppOff();
    return r;
}

int SecFlash_334() {
    const int v = svFlash334SecMode.Get();
    if (v == 0) return 1;  // "No Lock Bits": the chip is not touched
    if (!LayoutOf()) return -1;
    if (v > static_cast<int>(kLockModes.size())) {
        LogPrintf("Wrong setting!");
        return -1;
    }
    PowerScope power(PowerDownFlash_334);
    if (const int r = SetupFlash_334(kSetSecurity); r != 1) return r;
    VppOn();
    // The lock pulses drive FFh on the data lines.
    OpState.pgm_d = 0xFF;
    int r = 1;
    for (int i = 0; i < v && r == 1; ++i) {
        Mode(kLockModes[static_cast<std::size_t>(i)]);
        r = PgmByteFlash_334(true);
    }
    VppOff();
    return r;
}

}  // namespace

void RegisterFlashSigVpp() {
    AlgoRecord r;
    r.Group = 2;
    r.ReadId = IdFlash_334;
    r.Read = RdFlash_334;
    r.Program = PgmFlash_334;
    r.Erase = EraFlash_334;
    r.Security = SecFlash_334;
    r.Option = [] { return ShowDevOptionOf(kAlgoFlashSigVpp); };
    AddAlgoRecord(AlgoTableId::Main, kAlgoFlashSigVpp, r);
}

}  // namespace fennick
