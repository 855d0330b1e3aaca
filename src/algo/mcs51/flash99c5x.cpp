#include "algo/mcs51/flash99c5x.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>

#include "algo/mcs51/flash99c5x_steps.h"
#include "algo/mcs51/mcs51_erase.h"
#include "algo/mcs51/mcs51_socket.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/services.h"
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

using namespace flash99c5x;

constexpr std::uint8_t kBlank = 0xFF;
constexpr int kSetProgram = 1, kSetRead = 2, kSetErase = 5;

M51Layout layout = M51Layout::Dip40;
int lockStatus168 = kUnsecured;  // read by every 99C52 set-up from the chip in the socket

int Pin(M51 line) { return M51Pin(line, layout); }
void Mode(int code) { HwFunc.SetGroup(kModeGroup, 0, 3, static_cast<std::uint64_t>(code)); }
void AddrHigh(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 14, (a >> 8) & 0x7F); }
void AddrLow(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }
void Addr(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 14, a & 0x7FFF); }
void Data(std::uint32_t v) { HwFunc.SetGroup(kDataGroup, 0, 7, v & 0xFF); }
std::uint32_t LastCell() { return CurDev.Size == 0 ? 0 : CurDev.Size - 1; }
// Each program and verify pass walks the buffer from its start again.
void RewindBuffer() {
    SetBufPage(BufStart);
    OpState.Cur = BufStartCell();
}

std::uint32_t RdBack99C52_168() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }
std::uint32_t RdBack99C58_169() { return RdBack99C52_168(); }

bool Layout99C5x() { return M51LayoutDipOrPlcc(layout); }

// Byte read: P2.7 low, the data lines, P2.7 high (queued: into the batch).
void RdStrobe() {
    HwFunc.SetPin(Pin(M51::P2_7), 0);
    HwFunc.Delay(10);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(Pin(M51::P2_7), 1);
    HwFunc.Delay(10);
}
// The same, executed now on both kinds of programmer; -1 when the transfer failed.
int ReadNow() {
    RdStrobe();
    if (!LptDirect && UsbRdData(RdBack99C52_168) < 0) return -1;
    return static_cast<int>(OpState.read_d & 0xFF);
}

// Per address of the read loops: the high address at the first cell and at
// every 256-byte block, the low address, one read.
int RdCb99C52_168() {
    const std::uint32_t a = OpState.CurAddr;
    if (a == ChipStart || (a & 0xFF) == 0) AddrHigh(a);
    AddrLow(a);
    RdStrobe();
    return 1;
}

CellReader BlankReader() {
    CellReader rd;
    rd.SetAddress = AddrHigh;
    rd.addrBlock = 256;
    rd.Issue = [](std::uint32_t a) {
        AddrLow(a);
        RdStrobe();
        return 1;
    };
    return rd;
}

void PowerDownBody() {
    HwFunc.SetPin(Pin(M51::P2_7), 1);
    HwFunc.VppPin(Pin(M51::Ea), 0);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, OpState.VCCP);
    SetClkPin(Pin(M51::Xtal1), 0);
}

void SetupBody(int vccp, int restLevel) {
    M51PinGroup(kAddrGroup, kAddrLines, layout);
    M51PinGroup(kDataGroup, kDataLines, layout);
    M51PinGroup(kModeGroup, kModeLines, layout);
    OpState.VCCP = vccp;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(restLevel, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(Pin(M51::Ale), 1);
    HwFunc.SetPin(Pin(M51::Rst), 0);
    HwFunc.SetPin(Pin(M51::Psen), 0);
    HwFunc.GndPin(Pin(M51::Psen), 1);
    HwFunc.SetPin(Pin(M51::P2_7), 1);
    SetClkPin(Pin(M51::Xtal1), 1);
    HwFunc.DelayMs(1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.VppPin(Pin(M51::Ea), 1);
    HwFunc.Delay(100);
    HwFunc.SetPin(Pin(M51::Rst), 1);
    HwFunc.DelayMs(1);
}

// ---- Algorithm 168 (99C52) -------------------------------------------------

void PowerDown99C52_168() {
    PowerDownBody();
    PowerDownSocket();
}

// Set-up at `level` (0.1 V), ending with the lock status of the chip in the socket.
int Setup99C52_168(int level) {
    USB_Func.ReadFunc = RdBack99C52_168;
    USB_Func.VfyPage = 256;
    SetupBody(level, 0);
    HwFunc.SetPin(Pin(M51::P3_5), 1);
    Mode(kModeLockStatus);
    HwFunc.Delay(10);
    const int status = ReadNow();
    if (status < 0) return -1;
    lockStatus168 = status;
    return 1;
}

// One set-up and power-down that only reads the lock status.
int LockStatus99C52_168(int level) {
    PowerScope power(PowerDown99C52_168);
    return Setup99C52_168(level);
}

int PgmCb99C52_168() {
    const std::uint32_t a = OpState.CurAddr;
    if (a == ChipStart || (a & 0xFF) == 0) AddrHigh(a);
    if ((OpState.pgm_d & 0xFF) == kBlank) return 1;
    AddrLow(a);
    Data(OpState.pgm_d);
    PinPulseUs(Pin(M51::Ale), 2, static_cast<std::uint32_t>(pg.Tpwp));
    return 1;
}

int PgmPass99C52_168() {
    PowerScope power(PowerDown99C52_168);
    if (Setup99C52_168(pg.Vccp / 10) != 1) return -1;
    ResetStatus();
    RewindBuffer();
    Mode(kModeCode);
    const int r = PgmLoop8(ChipStart, ChipEnd, PgmCb99C52_168);
    if (r == 1 && UsbFlush() != 1) return -1;
    return r;
}

int VfyPass99C52_168() {
    PowerScope power(PowerDown99C52_168);
    if (Setup99C52_168(kVfyVcc) != 1) return -1;
    ResetStatus();
    RewindBuffer();
    Mode(kModeCode);
    return RdLoop8(ChipStart, ChipEnd, RdCb99C52_168, kRdVerify);
}

// Program passes until a verify pass succeeds (at most four), then one more pass.
// The pass scheme, with the verify pass's last cell in the debug trace.
int ProgramPasses(int (*pgmPass)(), int (*vfyPass)()) {
    return ProgramUntilVerified(pgmPass, [vfyPass](int pass) {
        const int v = vfyPass();
        DbgPrintf("Pass=%d,Addr=%08lx,read_d=%04x", pass, static_cast<unsigned long>(OpState.CurAddr),
                  static_cast<unsigned>(OpState.read_d));
        return v;
    });
}

int Pgm99C52_168() {
    if (!Layout99C5x()) return -1;
    return ProgramPasses(PgmPass99C52_168, VfyPass99C52_168);
}

int Rd99C52_168(int type) {
    if (!Layout99C5x()) return -1;
    PowerScope power(PowerDown99C52_168);
    if (Setup99C52_168(OpState.VCCV) != 1) return -1;
    Mode(kModeCode);
    return RdLoop8(ChipStart, ChipEnd, RdCb99C52_168, type);
}

int Id99C52_168() {
    if (!Layout99C5x()) return -1;
    PowerScope power(PowerDown99C52_168);
    if (Setup99C52_168(kIdVcc) != 1) return -1;
    Mode(kModeSignature);
    Addr(0x30);
    const int maker = ReadNow();
    Addr(0x31);
    const int device = ReadNow();
    if (maker < 0 || device < 0) return -1;
    power.Off();
    IdRd = maker;
    IdRd2 = device;
    DbgPrintf("%02x %02x LockBitStatus:%02x", static_cast<unsigned>(IdRd), static_cast<unsigned>(IdRd2),
              static_cast<unsigned>(lockStatus168));
    return 1;
}

int LockPulse99C52_168(std::uint32_t width, std::uint8_t value) {
    PowerScope power(PowerDown99C52_168);
    if (Setup99C52_168(pg.Vccp / 10) != 1) return -1;
    Data(value);
    Mode(kModeSecurity);
    PinPulseUs(Pin(M51::Ale), 2, width);
    return UsbFlush() == 1 ? 1 : -1;
}

int Sec99C52_168() {
    const int v = sv99C5xSecMode.Get();
    if (v == 0) return 1;
    if (!ValidSecMode(v) || !Layout99C5x()) return -1;
    return LockPulse99C52_168(static_cast<std::uint32_t>(pg.Tpwp), SecurityByte(v));
}

int Prewrite() {
    {
        PowerScope power(PowerDown99C52_168);
        if (Setup99C52_168(kPrewriteVcc) != 1) return -1;
        Mode(kModePrewriteEntry);
        Data(0x00);
        for (std::uint32_t a = 0; a < 4; ++a) Addr(a);
        Mode(kModePrewrite);
        PinPulseUs(Pin(M51::Ale), 2, kPrewritePulseUs);
        for (std::uint32_t a = 7; a < CurDev.Size; a += 4) {
            Addr(a);
            PinPulseUs(Pin(M51::Ale), 2, kPrewritePulseUs);
        }
        if (UsbFlush() != 1) return -1;
    }
    DbgPrintf("Prewrite() Program all ok!");
    ResetStatus();
    return 1;
}

int EraPulse99C52_168(std::uint32_t width, std::uint8_t value) {
    PowerScope power(PowerDown99C52_168);
    if (Setup99C52_168(kEraseVcc) != 1) return -1;
    Mode(kModeErase);
    Data(value);
    PinPulseUs(Pin(M51::Ale), 2, width);
    return UsbFlush() == 1 ? 1 : -1;
}

// A blank check at `level` from `from` to the last cell: 1 blank, 0 not
// blank (failAt set), 3 stopped, -1 a failed transfer.
int BlankCheck99C52_168(int level, std::uint32_t from, std::uint32_t& failAt) {
    PowerScope power(PowerDown99C52_168);
    if (Setup99C52_168(level) != 1) return -1;
    Mode(kModeCode);
    OpState.MismatchAt = -1;
    const int r = WalkRead({from, LastCell()}, BlankReader(), kRdBlank);
    // A cell that is not blank, told from a failed transfer.
    if (r == -1 && OpState.MismatchAt >= 0) {
        failAt = OpState.CurAddr;
        return 0;
    }
    return r;
}

int Era99C52() {
    if (!Layout99C5x()) return -1;
    if (LockStatus99C52_168(kStatusVcc) != 1) return -1;
    if (lockStatus168 == kUnsecured) {
        std::uint32_t failAt = 0;
        const int b = BlankCheck99C52_168(kBlankVcc, 0, failAt);
        if (b != 0) return b;  // already blank (or stopped): nothing to erase
        if (const int r = Prewrite(); r != 1) return r;
    } else {
        if (const int r = Prewrite(); r != 1) return r;
        if (LockPulse99C52_168(kSecurityClearUs, 0xFF) != 1) return -1;
        bool cleared = false;
        for (int i = 0; i < kSecurityErasePulses && !cleared; ++i) {
            if (EraPulse99C52_168(kSecurityErasePulseUs, kSecurityEraseData) != 1) return -1;
            if (LockStatus99C52_168(kClearedVcc) != 1) return -1;
            cleared = lockStatus168 == kUnsecured;
        }
        if (!cleared) {
            LogPrintf("-Security not cleared after %d erase pulses", kSecurityErasePulses);
            return -1;
        }
    }
    M51EraseSteps steps;
    steps.passes = kErasePasses168;
    steps.pulseFirst = true;
    steps.resume = M51Resume::AtBlock;
    steps.Pulse = [] { return EraPulse99C52_168(kPassErasePulseUs, kPassEraseData); };
    steps.Check = [](std::uint32_t from, std::uint32_t& failAt) {
        return BlankCheck99C52_168(kPassBlankVcc, from, failAt);
    };
    steps.Checked = [](int pass, bool, std::uint32_t at) {
        DbgPrintf("Era99C52() Addr = %08lx, %d", static_cast<unsigned long>(at), pass);
    };
    return M51EraseUntilBlank({0, LastCell()}, steps);
}

int Option99C52_168() { return ShowDevOptionOf(kAlgo99C52); }

// ---- Algorithm 169 (99C58) -------------------------------------------------

constexpr int kSubLockBits = 0, kSubSectorSecurity = 1;

void PowerDown99C58_169() {
    PowerDownBody();
    HwFunc.Reset();
    HwFunc.DelayMs(100);
    PowerDownSocket();
}

// Kind 1 program, 5 erase, other read-type.
void Setup99C58_169(int kind) {
    USB_Func.ReadFunc = RdBack99C58_169;
    USB_Func.VfyPage = 256;
    const int vccp = kind == kSetProgram ? pg.Vccp / 10
                     : kind == kSetErase ? (SubAlgo == kSubSectorSecurity ? kErase169Vcc1 : pg.Vccp / 10)
                                         : OpState.VCCV;
    SetupBody(vccp, kRestLevel);
    if (SubAlgo == kSubSectorSecurity) {
        HwFunc.SetPin(Pin(M51::P3_5), 1);
        Mode(kModeLockStatus);
        HwFunc.Delay(100);
    }
}

// n PROG pulses; the lock-bit parts take each train at the programming voltage.
void Pulses99C58_169(std::uint32_t width, int n) {
    const bool vpp = SubAlgo == kSubLockBits;
    if (vpp) {
        HwFunc.SetLevel(1, pg.Vpp / 10);
        HwFunc.Delay(10);
    }
    for (int i = 0; i < n; ++i) {
        PinPulseUs(Pin(M51::Ale), 2, width);
        HwFunc.Delay(10);
    }
    if (vpp) {
        HwFunc.SetLevel(1, kRestLevel);
        HwFunc.Delay(10);
    }
}

int PgmByte99C58_169(std::uint8_t b) {
    const std::uint32_t a = OpState.CurAddr;
    if (a == ChipStart || (a & 0xFF) == 0) AddrHigh(a);
    if (b == kBlank) return 1;
    AddrLow(a);
    Data(b);
    Pulses99C58_169(static_cast<std::uint32_t>(pg.Tpwp), 1);
    return 1;
}

int PgmPass99C58_169() {
    PowerScope power(PowerDown99C58_169);
    Setup99C58_169(kSetProgram);
    if (SubAlgo == kSubSectorSecurity) SetClkPin(Pin(M51::Xtal1), 0);
    ResetStatus();
    RewindBuffer();
    Mode(kModeCode);
    const int r =
        PgmLoop8(ChipStart, ChipEnd, [] { return PgmByte99C58_169(static_cast<std::uint8_t>(OpState.pgm_d)); });
    if (r == 1 && UsbFlush() != 1) return -1;
    return r;
}

// The 99C58 reads its cells the same way; program-verify reads are taken undecoded.
int RdCb99C58_169() { return RdCb99C52_168(); }

int VfyPass99C58_169() {
    PowerScope power(PowerDown99C58_169);
    Setup99C58_169(kSetRead);
    ResetStatus();
    RewindBuffer();
    Mode(kModeCode);
    return RdLoop8(ChipStart, ChipEnd, RdCb99C58_169, kRdVerify);
}

int Pgm99C58_169() {
    if (!Layout99C5x()) return -1;
    return ProgramPasses(PgmPass99C58_169, VfyPass99C58_169);
}

// Code reads, decoded by the device address of each cell on both kinds of programmer.
int Rd99C58_169(int type) {
    if (!Layout99C5x()) return -1;
    PowerScope power(PowerDown99C58_169);
    Setup99C58_169(kSetRead);
    Mode(kModeCode);
    std::deque<std::uint32_t> issued;
    CellReader rd = BlankReader();
    rd.Issue = [&](std::uint32_t a) {
        issued.push_back(a);
        AddrLow(a);
        RdStrobe();
        return 1;
    };
    // RdDecCb99C58_169: the raw byte through the encryption table.
    rd.Value = [&] {
        const std::uint32_t a = issued.empty() ? 0 : issued.front();
        if (!issued.empty()) issued.pop_front();
        const std::uint32_t raw = LptDirect ? (OpState.read_d & 0xFF) : RdBack99C58_169();
        return static_cast<std::uint32_t>(M51DecodeRead(static_cast<std::uint8_t>(raw), a));
    };
    return WalkRead(DeviceRange(), rd, type);
}

int Id99C58_169() {
    if (SubAlgo == kSubLockBits) {
        IdRd = 0xFF;
        IdRd2 = 0xFF;
        return 1;
    }
    if (!Layout99C5x()) return -1;
    PowerScope power(PowerDown99C58_169);
    Setup99C58_169(kSetRead);
    Mode(kModeSignature);
    Addr(0x30);
    const int maker = ReadNow();
    Addr(0x31);
    const int device = ReadNow();
    if (maker < 0 || device < 0) return -1;
    power.Off();
    IdRd = maker;
    IdRd2 = device;
    return 1;
}

int PgmEnc_169() {
    if (!Layout99C5x()) return -1;
    PowerScope power(PowerDown99C58_169);
    Setup99C58_169(kSetProgram);
    Mode(kModeEncTable);
    const int size = std::clamp(static_cast<int>(pg.EncSize), 0, static_cast<int>(sizeof(EncTable)));
    for (int i = 0; i < size; ++i) {
        UpdateProgress(static_cast<std::uint32_t>(i));
        Addr(static_cast<std::uint32_t>(i));
        const std::uint8_t key = EncTable[static_cast<std::size_t>(i)];
        Data(key);
        if (key != kBlank) Pulses99C58_169(kEncPulseUs, 1);
    }
    return UsbFlush() == 1 ? 1 : -1;
}

int Sec99C58_169() {
    const int v = sv99C5xSecMode.Get();
    if (SubAlgo == kSubSectorSecurity && v == 0) return 1;
    if (SubAlgo == kSubSectorSecurity && !ValidSecMode(v)) return -1;
    if (!Layout99C5x()) return -1;
    PowerScope power(PowerDown99C58_169);
    Setup99C58_169(kSetProgram);
    if (SubAlgo == kSubSectorSecurity) {
        Data(SecurityByte(v));
        Mode(kModeSecurity);
        Pulses99C58_169(static_cast<std::uint32_t>(pg.Tpwp), 1);
    } else {
        Data(kBlank);
        Mode(kModeLock1);
        Pulses99C58_169(kLockPulseUs, kLockPulses);
        HwFunc.DelayMs(100);
        if (sv99C58LockMode.Get() != 0) {
            Mode(kModeSecurity);
            Pulses99C58_169(kLockPulseUs, kLockPulses);
        }
    }
    return UsbFlush() == 1 ? 1 : -1;
}

int Era99C58() {
    if (!Layout99C5x()) return -1;
    {
        PowerScope power(PowerDown99C58_169);
        Setup99C58_169(kSetProgram);
        Mode(kModeCode);
        M51ZeroFillSteps zero;
        zero.SetAddress = AddrHigh;
        // PrewriteCb99C58_169: every byte 00h, one pulse each.
        zero.Cell = [](std::uint32_t a) {
            AddrLow(a);
            Data(0x00);
            Pulses99C58_169(static_cast<std::uint32_t>(pg.Tpwp), 1);
            return 1;
        };
        const int r = M51ZeroFill({0, LastCell()}, zero);
        if (r != 1) return r;
        if (UsbFlush() != 1) return -1;
    }
    DbgPrintf("Era99C58() Program all ok!");
    ResetStatus();
    PowerScope power(PowerDown99C58_169);
    Setup99C58_169(kSetErase);
    M51EraseSteps steps;
    steps.passes = kErasePasses169;
    steps.pulseFirst = true;
    steps.resume = M51Resume::AtBlock;
    steps.reader = BlankReader();
    steps.Pulse = [] {
        const bool sector = SubAlgo == kSubSectorSecurity;
        Mode(sector ? kModeErase : kModeErase169);
        Pulses99C58_169(kErase169PulseUs[sector ? 1 : 0], kErase169Pulses);
        Mode(kModeCode);
        return 1;
    };
    steps.Checked = [](int pass, bool, std::uint32_t at) {
        DbgPrintf("Era99C58() Addr = %08lx, %d", static_cast<unsigned long>(at), pass);
    };
    return M51EraseUntilBlank({0, LastCell()}, steps);
}

int Option99C58_169() { return Svc().OptEncryption ? Svc().OptEncryption() : 0; }

}  // namespace

void Register99c5xFlash() {
    AlgoRecord r168;
    r168.Group = 6;
    r168.ReadId = Id99C52_168;
    r168.Read = Rd99C52_168;
    r168.Program = Pgm99C52_168;
    r168.Erase = Era99C52;
    r168.Security = Sec99C52_168;
    r168.Option = Option99C52_168;
    AddAlgoRecord(AlgoTableId::Main, kAlgo99C52, r168);

    AlgoRecord r169;
    r169.Group = 6;
    r169.ReadId = Id99C58_169;
    r169.Read = Rd99C58_169;
    r169.Program = Pgm99C58_169;
    r169.Erase = Era99C58;
    r169.Security = Sec99C58_169;
    r169.Option = Option99C58_169;
    AddAlgoRecord(AlgoTableId::Main, kAlgo99C58, r169);
    RegisterEncryptRoutine(kAlgo99C58, false, PgmEnc_169);
}

}  // namespace fennick
