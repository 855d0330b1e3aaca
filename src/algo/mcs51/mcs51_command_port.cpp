#include "algo/mcs51/mcs51_command_port.h"

#include <array>
#include <cstdint>
#include <deque>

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

constexpr const auto& svCfgByte0 = svConfigByte0;
constexpr const auto& svCfgByte1 = svConfigByte1;

constexpr int kSetProgram = 1, kSetRead = 2;
constexpr int kAddrGroup = 0, kDataGroup = 1, kCmdGroup = 2;

// Command codes on port 0.
constexpr int kCmdReadCode = 0x28, kCmdReadSignature = 0x29, kCmdReadLocks = 0x2B, kCmdPgmCode = 0x68,
              kCmdPgmConfig = 0x69, kCmdPgmLock = 0x6B, kCmdPgmEnc = 0x6C;
// Signature addresses under 0x29.
constexpr std::uint32_t kSigMaker = 0x30, kSigModel = 0x31, kSigExtension = 0x60;
constexpr std::array<std::uint32_t, 3> kLockAddrs{1, 2, 3};  // lock bits 1, 2, 3 under 0x6B
constexpr int kEncBytes = 128;                               // the chip's table, whatever the dialog's size
constexpr int kVppOffLevel = 50;

// Per-device parameters by sub-algorithm.
struct Sub107 {
    int pulses;             // PROG pulses of a lock, encryption or configuration byte
    std::uint32_t cfgAddr;  // the first configuration byte (the second follows)
};
constexpr std::array<Sub107, 3> kSubAlgos{{{25, 0xFFF8}, {1, 0xFFF8}, {1, 0x80}}};

// Lines: A0-A7 on port 3, A8-A15 on port 1, data on port 2, command on port 0.
constexpr std::array<M51, 16> kAddrLines{M51::P3_0, M51::P3_1, M51::P3_2, M51::P3_3, M51::P3_4, M51::P3_5,
                                         M51::P3_6, M51::P3_7, M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3,
                                         M51::P1_4, M51::P1_5, M51::P1_6, M51::P1_7};
constexpr std::array<M51, 8> kDataLines{M51::P2_0, M51::P2_1, M51::P2_2, M51::P2_3,
                                        M51::P2_4, M51::P2_5, M51::P2_6, M51::P2_7};
constexpr std::array<M51, 8> kCmdLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                       M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};

M51Layout layout = M51Layout::Dip40;
const Sub107* sub = &kSubAlgos[0];
std::uint8_t RdValue = 0, WrValue = 0xFF;

int Pin(M51 line) { return M51Pin(line, layout); }
void Command(int code) { HwFunc.SetGroup(kCmdGroup, 0, 7, static_cast<std::uint64_t>(code)); }

// The raw data lines: program-verify, signature and lock reads are never decoded.
std::uint32_t RawRead() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }

// The read-back decoder of code reads, by the cell's device address.
std::uint32_t RdBack8051_107(std::uint32_t raw, std::uint32_t address) {
    return M51DecodeRead(static_cast<std::uint8_t>(raw), address);
}

// The package's wiring and the sub-algorithm's row; a 40- or 44-pin package
// and sub-algorithms 0 to 2 only, refused before any supply.
bool Layout107() {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    if (pins != 40 && pins != 44) {
        LogPrintf("-%s: no 8051 pin map for a %d-pin package", CurDevName.c_str(), pins);
        return false;
    }
    if (SubAlgo >= kSubAlgos.size()) {
        LogPrintf("-%s: sub-algorithm %d has no parameters", CurDevName.c_str(), static_cast<int>(SubAlgo));
        return false;
    }
    layout = pins == 40 ? M51Layout::Dip40 : M51Layout::Plcc44;
    sub = &kSubAlgos[SubAlgo];
    return true;
}

void Off8051_107() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    SetClkPin(Pin(M51::Xtal1), 0);
    PowerDownSocket();
}

// Set-up and power-up (op 1 program-type, 2 read-type), under the caller's
// power scope; Layout107 has chosen the wiring.
void Init8051_107(int op) {
    USB_Func.ReadFunc = RawRead;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    OpState.Page = 256;
    M51PinGroup(kAddrGroup, kAddrLines, layout);
    M51PinGroup(kDataGroup, kDataLines, layout);
    M51PinGroup(kCmdGroup, kCmdLines, layout);
    OpState.VCCP = op == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(1, 48);
    HwFunc.SetGroup(kAddrGroup, 0, 15, 0);
    Command(kCmdReadCode);
    HwFunc.SetPin(Pin(M51::Rst), 1);
    HwFunc.SetPin(Pin(M51::Psen), 1);
    HwFunc.SetPin(Pin(M51::Xtal1), 0);
    SetClkPin(Pin(M51::Xtal1), 1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.SetPin(Pin(M51::Psen), 0);
    HwFunc.GndPin(Pin(M51::Psen), 1);
    HwFunc.DelayMs(10);
    HwFunc.SetPin(Pin(M51::Ea), 1);
}

// The byte at a 16-bit address under the command in force, on both kinds of
// programmer; -1 when the transfer failed.
int RdByte8051_107(std::uint32_t address) {
    HwFunc.SetGroup(kAddrGroup, 0, 15, address & 0xFFFF);
    HwFunc.Delay(10);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) {
        OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    } else if (UsbRdData(RawRead) < 0) {
        return -1;
    }
    RdValue = static_cast<std::uint8_t>(OpState.read_d & 0xFF);
    return RdValue;
}

void PgmPulses8051_107(int count, int code) {
    HwFunc.SetGroup(kDataGroup, 0, 7, WrValue);
    Command(code);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    for (int i = 0; i < count; ++i) {
        PinPulseUs(Pin(M51::Ale), 2, static_cast<std::uint32_t>(pg.Tpwp));
        HwFunc.Delay(10);
    }
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    HwFunc.VppOnOff(0, kVppOffLevel);
    HwFunc.Delay(1);
}

int Id8051_107() {
    if (!Layout107()) return -1;
    PowerScope power(Off8051_107);
    Init8051_107(kSetRead);
    Command(kCmdReadSignature);
    const int maker = RdByte8051_107(kSigMaker), model = RdByte8051_107(kSigModel);
    if (maker < 0 || model < 0) return -1;
    IdRd = maker;
    IdRd2 = model;
    return 1;
}

int Pgm8051_107() {
    if (!Layout107()) return -1;
    PowerScope power(Off8051_107);
    Init8051_107(kSetProgram);
    PulseSteps steps;
    steps.BatchSetup = [](std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 15, (a >> 8) & 0xFF); };
    steps.CellSetup = [](std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); };
    steps.Pulse = [] {
        WrValue = static_cast<std::uint8_t>(OpState.pgm_d);
        PgmPulses8051_107(pg.Retry, kCmdPgmCode);
        return 1;
    };
    steps.AfterPulse = [] {
        Command(kCmdReadCode);
        const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
        if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    };
    // The whole range, not only its first 256 bytes.
    return PgmLoop8Pulse(ChipStart, ChipEnd, steps);
}

int Rd8051_107(int type) {
    if (!Layout107()) return -1;
    PowerScope power(Off8051_107);
    Init8051_107(kSetRead);
    Command(kCmdReadCode);
    return M51DecodedRead(
        [](std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 15, (a >> 8) & 0xFF); },
        [](std::uint32_t a) {
            HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF);
            HwFunc.Delay(3);
            const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
            if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
        },
        RawRead, RdBack8051_107, type);
}

int Sec8051_107() {
    if (!Layout107()) return -1;
    PowerScope power(Off8051_107);
    Init8051_107(kSetProgram);
    WrValue = 0xFF;
    M51LockSteps(svSecMode.Get(), static_cast<int>(kLockAddrs.size()), [](int step) {
        HwFunc.SetGroup(kAddrGroup, 0, 7, kLockAddrs[static_cast<std::size_t>(step)]);
        PgmPulses8051_107(sub->pulses, kCmdPgmLock);
        return 1;
    });
    return UsbFlush() == 1 ? 1 : -1;
}

int PgmEnc_107() {
    if (!Layout107()) return -1;
    PowerScope power(Off8051_107);
    Init8051_107(kSetProgram);
    for (int i = 0; i < kEncBytes; ++i) {
        WrValue = EncTable[i];
        if (WrValue == 0xFF) continue;  // a blank key byte stays unprogrammed
        HwFunc.SetGroup(kAddrGroup, 0, 7, static_cast<std::uint64_t>(i));
        PgmPulses8051_107(sub->pulses, kCmdPgmEnc);
    }
    return UsbFlush() == 1 ? 1 : -1;
}

int Option8051_107() { return Svc().OptEncryption ? Svc().OptEncryption() : 0; }

const char* LockLine(int locks) {
    switch (locks) {
        case 0:
            return "Lock Bits    : Device not secured.";
        case 1:
            return "Lock Bits    : Lock Bit 1 Locked";
        case 3:
            return "Lock Bits    : Lock Bits 1 and 2 Locked";
        case 7:
            return "Lock Bits    : Lock Bit 1,2 and 3 Locked";
        default:
            return nullptr;
    }
}

}  // namespace

int RdConfigBytes_107() {
    if (!Layout107()) return -1;
    PowerScope power(Off8051_107);
    Init8051_107(kSetRead);
    Command(kCmdReadSignature);
    const int maker = RdByte8051_107(kSigMaker), model = RdByte8051_107(kSigModel), ext = RdByte8051_107(kSigExtension),
              cfg0 = RdByte8051_107(sub->cfgAddr), cfg1 = RdByte8051_107(sub->cfgAddr + 1);
    Command(kCmdReadLocks);
    const int locks = RdByte8051_107(0);
    // The dialog's buttons leave the programmer reset behind the power-down.
    power.Off();
    HwFunc.Reset();
    if (maker < 0 || model < 0 || ext < 0 || cfg0 < 0 || cfg1 < 0 || locks < 0) return -1;
    // The dialog's bytes change only after a good read.
    svCfgByte0.Set(static_cast<std::uint8_t>(cfg0));
    svCfgByte1.Set(static_cast<std::uint8_t>(cfg1));
    LogPrintf("Manufacturer : %02Xh", maker);
    LogPrintf("Model        : %02Xh", model);
    LogPrintf("Extension    : %02Xh", ext);
    LogPrintf("Config 0     : %02Xh", cfg0);
    LogPrintf("Config 1     : %02Xh", cfg1);
    if (const char* line = LockLine(locks & 7)) LogPrintf("%s", line);
    return 1;
}

int PgmConfigBytes_107() {
    if (!Layout107()) return -1;
    int flushed = 1;
    {
        PowerScope power(Off8051_107);
        Init8051_107(kSetProgram);
        HwFunc.SetGroup(kAddrGroup, 0, 15, sub->cfgAddr);
        WrValue = svCfgByte0.Get();
        PgmPulses8051_107(sub->pulses, kCmdPgmConfig);
        HwFunc.SetGroup(kAddrGroup, 0, 15, sub->cfgAddr + 1);
        WrValue = svCfgByte1.Get();
        PgmPulses8051_107(sub->pulses, kCmdPgmConfig);
        flushed = UsbFlush();
    }
    HwFunc.Reset();
    if (flushed != 1) return -1;
    LogPrintf("Configuration Bytes Program ok!");
    return 1;
}

void RegisterMcs51CommandPort() {
    AlgoRecord r;
    r.Group = 6;
    r.ReadId = Id8051_107;
    r.Read = Rd8051_107;
    r.Program = Pgm8051_107;
    r.Security = Sec8051_107;
    r.Option = Option8051_107;
    AddAlgoRecord(AlgoTableId::Main, kAlgoMcs51CommandPort, r);
    RegisterEncryptRoutine(kAlgoMcs51CommandPort, false, PgmEnc_107);
}

}  // namespace fennick
