#include "algo/mcs51/xa_eprom.h"

#include <array>
#include <cstdint>
#include <deque>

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

// Set-up kinds: program, read, security, ReadId.
constexpr int kSetProgram = 1, kSetRead = 2, kSetSecurity = 6, kSetReadId = 20;
constexpr int kAddrGroup = 0, kDataGroup = 1, kModeGroup = 2;

// Mode codes on socket pins 4 to 8 (bit 0 to bit 4).
constexpr int kModeSignature = 0, kModeSecurityRead = 8, kModeRead = 12, kModeProgram = 30;
constexpr std::array<int, 3> kLockModes{31, 19, 21};  // lock bits 1, 2, 3
constexpr int kProtectNone = 3;
constexpr std::uint32_t kSigMaker = 0x30, kSigDevice = 0x31, kSigDevType = 0x60;
// Security byte bits 7, 6 and 3: lock bits 1, 2 and 3 (1 = not programmed).
constexpr std::uint8_t kLock1Bit = 0x80, kAllLockBits = 0xC8;
constexpr std::uint8_t kDevTypeLowVpp = 4;  // this device type programs at 10.7 V
constexpr int kLowVppLevel = 107;
constexpr int kRestLevel = 50, kOffLevel = 20;
constexpr int kVppChannel = 1;
constexpr int kPackagePins = 44;

// The fixed socket pins, which are the standard PLCC44 places of these lines:
// A0-A7 26-33, A8-A14 13 and 15-20, D0-D7 45-38, mode bits 4-8, RST 12,
// XTAL1 23, PSEN 34, ALE/PROG 35, EA/VPP 37.
constexpr M51Layout kLayout = M51Layout::Plcc44;
constexpr std::array<M51, 15> kAddrLines{M51::P2_0, M51::P2_1, M51::P2_2, M51::P2_3, M51::P2_4,
                                         M51::P2_5, M51::P2_6, M51::P2_7, M51::P3_0, M51::P3_1,
                                         M51::P3_2, M51::P3_3, M51::P3_4, M51::P3_5, M51::P3_6};
constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                        M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};
constexpr std::array<M51, 5> kModeLines{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4};

// The chip's device-type and security bytes, a fact of the run.
constexpr std::string_view kIdFact = "87C51XA type and security";
constexpr std::size_t kDevTypeIndex = 0, kSecByteIndex = 1;

std::uint8_t RdValue = 0;
int pulseLevel = 0;

int Pin(M51 line) { return M51Pin(line, kLayout); }
void Mode(int code) { HwFunc.SetGroup(kModeGroup, 0, 4, static_cast<std::uint64_t>(code)); }

std::uint32_t RawRead() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }

// The read-back decoder of code reads, by the cell's device address.
std::uint32_t RdBack87C51XA_193(std::uint32_t raw, std::uint32_t address) {
    return M51DecodeRead(static_cast<std::uint8_t>(raw), address);
}

bool Package193() {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    if (pins == kPackagePins) return true;
    LogPrintf("-%s: no 87C51XA pin map for a %d-pin package", CurDevName.c_str(), pins);
    return false;
}

// The data read as it stands: at once on the direct models, queued on the others.
void DataRead() {
    HwFunc.Delay(10);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
}

// The byte at an address (bits 0-7) under the mode in force, on both kinds
// of programmer; -1 when the transfer failed.
int RdByte87C51XA_193(std::uint32_t address) {
    HwFunc.SetGroup(kAddrGroup, 0, 7, address & 0xFF);
    DataRead();
    if (!LptDirect && UsbRdData(RawRead) < 0) return -1;
    RdValue = static_cast<std::uint8_t>(OpState.read_d & 0xFF);
    return RdValue;
}

// Device type (60h in the signature mode) and security byte (address 0 in
// mode 8) of the chip in the socket; the socket is powered.
int ReadIdFact(SocketChip::Bytes& out) {
    Mode(kModeSignature);
    const int type = RdByte87C51XA_193(kSigDevType);
    Mode(kModeSecurityRead);
    const int sec = RdByte87C51XA_193(0);
    HwFunc.SetGroup(kAddrGroup, 0, 14, 0);
    if (type < 0 || sec < 0) return -1;
    out = {static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(sec)};
    return 1;
}

void Off87C51XA_193() {
    SupplyPinSwitch(kVppChannel, Pin(M51::Ea), 0, kOffLevel);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, OpState.VCCP);
    SetClkPin(Pin(M51::Xtal1), 0);
    PowerDownSocket();
}

// Set-up and power-up under the caller's power scope. The device type that
// sets the programming level and the lock state that a warning names are the
// chip's in the socket, read on first need in the run.
int Init87C51XA_193(int kind) {
    USB_Func.ReadFunc = RawRead;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    OpState.Page = 256;
    OpState.ChkAfterSec = 0;
    M51PinGroup(kAddrGroup, kAddrLines, kLayout);
    M51PinGroup(kDataGroup, kDataLines, kLayout);
    M51PinGroup(kModeGroup, kModeLines, kLayout);
    OpState.VCCP = kind == kSetProgram || kind == kSetSecurity ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(1, 48);
    HwFunc.SetPin(Pin(M51::Xtal1), 0);
    Mode(kModeSignature);
    HwFunc.SetPin(Pin(M51::Psen), 1);
    HwFunc.SetPin(Pin(M51::Rst), 0);
    HwFunc.SetPin(Pin(M51::Ale), 1);
    HwFunc.SetGroup(kAddrGroup, 0, 14, 0);
    SetClkPin(Pin(M51::Xtal1), 1);
    HwFunc.DelayMs(100);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.Delay(100);
    // PSEN goes to ground: its driver is taken low first, so that nothing drives against the switch.
    HwFunc.SetPin(Pin(M51::Psen), 0);
    HwFunc.GndPin(Pin(M51::Psen), 1);
    HwFunc.DelayMs(10);
    SupplyPinSwitch(kVppChannel, Pin(M51::Ea), 1, kRestLevel);
    HwFunc.Delay(20);
    if (kind == kSetReadId) return 1;
    std::uint8_t type = 0, sec = 0;
    if (SocketChip::Byte(kIdFact, kDevTypeIndex, type, ReadIdFact) != 1) return -1;
    if (SocketChip::Byte(kIdFact, kSecByteIndex, sec, ReadIdFact) != 1) return -1;
    pulseLevel = type == kDevTypeLowVpp ? kLowVppLevel : pg.Vpp / 10;
    Mode(kModeSignature);
    if (kind == kSetSecurity || (sec & kLock1Bit)) return 1;
    const char* line = (sec & kAllLockBits) == 0 ? "-%s (Lock Bits 1,2,3)"
                       : sec <= 63                 ? "-%s (Lock Bits 1,2)"
                                                   : "-%s (Lock Bit 1)";
    LogPrintf(line, MsgText(193).c_str());
    return 1;  // only a warning: the operation goes on
}

void PgmPulses87C51XA_193() {
    HwFunc.SetLevel(kVppChannel, pulseLevel);
    HwFunc.Delay(10);
    for (int i = 0; i < pg.Retry; ++i) {
        PinPulseUs(Pin(M51::Ale), 2, static_cast<std::uint32_t>(pg.Tpwp));
        HwFunc.Delay(10);
    }
    HwFunc.SetLevel(kVppChannel, kRestLevel);
    HwFunc.Delay(10);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
}

int Id87C51XA() {
    if (!Package193()) return -1;
    PowerScope power(Off87C51XA_193);
    if (Init87C51XA_193(kSetReadId) != 1) return -1;
    Mode(kModeSignature);
    const int maker = RdByte87C51XA_193(kSigMaker), device = RdByte87C51XA_193(kSigDevice);
    SocketChip::Bytes fact;
    if (maker < 0 || device < 0 || ReadIdFact(fact) != 1) return -1;
    SocketChip::Note(kIdFact, fact);
    IdRd = maker;
    IdRd2 = device;
    DbgPrintf("Id87C51XA() DevType:%02X SecByte:%02X", fact[kDevTypeIndex], fact[kSecByteIndex]);
    return 1;
}

int Pgm87C51XA_193() {
    if (!Package193()) return -1;
    PowerScope power(Off87C51XA_193);
    if (Init87C51XA_193(kSetProgram) != 1) return -1;
    PulseSteps steps;
    steps.BatchSetup = [](std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 14, (a >> 8) & 0x7F); };
    steps.CellSetup = [](std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); };
    steps.Pulse = [] {
        Mode(kModeProgram);
        HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
        PgmPulses87C51XA_193();
        return 1;
    };
    steps.AfterPulse = [] {
        Mode(kModeRead);
        DataRead();
    };
    return PgmLoop8Pulse(ChipStart, ChipEnd, steps);
}

int Rd87C51XA_193(int type) {
    if (!Package193()) return -1;
    PowerScope power(Off87C51XA_193);
    if (Init87C51XA_193(kSetRead) != 1) return -1;
    Mode(kModeRead);
    std::deque<std::uint32_t> issued;
    CellReader rd;
    rd.SetAddress = [](std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 14, (a >> 8) & 0x7F); };
    rd.addrBlock = 256;
    rd.Issue = [&](std::uint32_t a) {
        HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF);
        DataRead();
        issued.push_back(a);
        return 1;
    };
    // Code reads are decoded on both kinds of programmer.
    rd.Value = [&] {
        const std::uint32_t a = issued.empty() ? 0 : issued.front();
        if (!issued.empty()) issued.pop_front();
        return RdBack87C51XA_193(LptDirect ? OpState.read_d & 0xFF : RawRead(), a);
    };
    return WalkRead(DeviceRange(), rd, type);
}

int Sec87C51XA_193() {
    const int level = svProtect193.Get();
    if (level >= kProtectNone) return 1;
    if (!Package193()) return -1;
    PowerScope power(Off87C51XA_193);
    if (Init87C51XA_193(kSetSecurity) != 1) return -1;
    HwFunc.SetGroup(kDataGroup, 0, 7, 0xFF);
    M51LockSteps(level, static_cast<int>(kLockModes.size()), [](int step) {
        Mode(kLockModes[static_cast<std::size_t>(step)]);
        PgmPulses87C51XA_193();
        return 1;
    });
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    Mode(kModeSecurityRead);
    const int v = RdByte87C51XA_193(0);
    power.Off();
    SocketChip::Forget(kIdFact);  // the chip's lock state has changed
    if (v < 0) return -1;
    switch (level) {
        case 0:
            return (v & kLock1Bit) ? -1 : 1;
        case 1:
            return v > 63 ? -1 : 1;
        default:
            return (v & kAllLockBits) ? -1 : 1;
    }
}

int Option87C51XA_193() { return ShowDevOptionOf(kAlgoXaEprom); }

}  // namespace

void RegisterXaEprom() {
    AlgoRecord r;
    r.Group = 6;
    r.ReadId = Id87C51XA;
    r.Read = Rd87C51XA_193;
    r.Program = Pgm87C51XA_193;
    r.Security = Sec87C51XA_193;
    r.Option = Option87C51XA_193;
    AddAlgoRecord(AlgoTableId::Main, kAlgoXaEprom, r);
}

}  // namespace fennick
