#include "algo/mcs51/mcs51_lock_check_eprom.h"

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

constexpr const auto& svClockMode = svSixClock;

// Set-up kinds: program and encryption; ReadId and Security (the programming
// supply, no lock check); read.
constexpr int kSetProgram = 1, kSetRead = 2, kSetNoLockCheck = 6;
constexpr int kAddrGroup = 0, kDataGroup = 1, kModeGroup = 2;

// Mode codes on P3.7, P3.6, P3.3, P2.6, P2.7 (bit 0 to bit 4).
constexpr int kModeSignature = 16, kModeLockRead = 17, kModeRead = 19, kModeProgram = 23, kModeEncTable = 21,
              kModeLock1 = 31, kModeLock2 = 28, kModeLock3 = 14, kModeClockRead = 6, kModeClockSub1 = 10,
              kModeClockSub1Alt = 9, kModeClockSub2 = 1;
// Lock-bit read at address 0: 1 = not programmed.
constexpr std::uint8_t kLock1Bit = 0x80, kLock2Bit = 0x40, kLock3Bit = 0x08;
constexpr std::uint8_t kAllLockBits = kLock1Bit | kLock2Bit | kLock3Bit;
constexpr std::array<std::uint8_t, 3> kLockCheckBits{kLock1Bit, kLock2Bit, kLock3Bit};
constexpr std::uint8_t kClockModeFailBit = 0x10;

constexpr int kSubLockCheck = 0, kSubClock1 = 1, kSubClock2 = 2;
constexpr std::uint32_t kClockModeAltFlag = 0x200;  // sub-algorithm 1 programs the clock bit in mode 9
constexpr int kEncPulses = 25;
constexpr int kRestLevel = 50;  // 5.0 V on channel 1 between pulses
constexpr int kLowVcc = 35, kLowVccRaise = 4;

constexpr std::array<M51, 16> kAddrLines{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4, M51::P1_5,
                                         M51::P1_6, M51::P1_7, M51::P2_0, M51::P2_1, M51::P2_2, M51::P2_3,
                                         M51::P2_4, M51::P2_5, M51::P3_4, M51::P3_5};
constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                        M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};
constexpr std::array<M51, 5> kModeLines{M51::P3_7, M51::P3_6, M51::P3_3, M51::P2_6, M51::P2_7};

M51Layout layout = M51Layout::Dip40;
std::uint8_t RdValue = 0, WrValue = 0xFF;

int Pin(M51 line) { return M51Pin(line, layout); }
void Mode(int code) { HwFunc.SetGroup(kModeGroup, 0, 4, static_cast<std::uint64_t>(code)); }
void AddrHigh(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 15, (a >> 8) & 0xFF); }
void AddrLow(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }

// The raw data lines: program-verify, lock and clock-bit reads are never decoded.
std::uint32_t RawRead() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }

// The read-back decoder of code reads, by the cell's device address.
std::uint32_t RdBack8051_195(std::uint32_t raw, std::uint32_t address) {
    return M51DecodeRead(static_cast<std::uint8_t>(raw), address);
}

// A 40- or 44-pin package only, refused before any supply.
bool Layout195() {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    if (pins != 40 && pins != 44) {
        LogPrintf("-%s: no 8051 pin map for a %d-pin package", CurDevName.c_str(), pins);
        return false;
    }
    layout = pins == 40 ? M51Layout::Dip40 : M51Layout::Plcc44;
    return true;
}

void Off8051_195() {
    HwFunc.VppPin(Pin(M51::Ea), 0);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, OpState.VCCP);
    SetClkPin(Pin(M51::Xtal1), 0);
    PowerDownSocket();
}

void RdStrobe8051_195() {
    HwFunc.SetPin(Pin(M51::P3_3), 0);
    HwFunc.SetPin(Pin(M51::P2_7), 0);
    HwFunc.Delay(LptDirect ? 20 : 10);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(Pin(M51::P2_7), 1);
    HwFunc.SetPin(Pin(M51::P3_3), 1);
    HwFunc.Delay(5);
}

// The byte at a 16-bit address, on both kinds of programmer; -1 when the transfer failed.
int RdByte8051_195(std::uint32_t address) {
    HwFunc.SetGroup(kAddrGroup, 0, 15, address & 0xFFFF);
    RdStrobe8051_195();
    if (!LptDirect && UsbRdData(RawRead) < 0) return -1;
    RdValue = static_cast<std::uint8_t>(OpState.read_d & 0xFF);
    return RdValue;
}

void PgmPulses8051_195(int count) {
    HwFunc.SetGroup(kDataGroup, 0, 7, WrValue);
    M51PulseTrain(Pin(M51::Ale), pg.Vpp / 10, count);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
}

// Set-up and power-up under the caller's power scope; -1 when a part of the
// first sub-algorithm reads secured (after its log line).
int Init8051_195(int kind) {
    USB_Func.ReadFunc = RawRead;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    OpState.Page = 256;
    M51PinGroup(kAddrGroup, kAddrLines, layout);
    M51PinGroup(kDataGroup, kDataLines, layout);
    M51PinGroup(kModeGroup, kModeLines, layout);
    OpState.VCCP = kind == kSetProgram || kind == kSetNoLockCheck ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(kRestLevel, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(Pin(M51::P2_7), 1);
    HwFunc.SetPin(Pin(M51::Rst), 1);
    HwFunc.SetPin(Pin(M51::Ale), 1);
    HwFunc.SetPin(Pin(M51::Xtal1), 0);
    SetClkPin(Pin(M51::Xtal1), 1);
    HwFunc.DelayMs(100);
    HwFunc.SetPin(Pin(M51::Psen), 0);
    HwFunc.GndPin(Pin(M51::Psen), 1);
    if (OpState.VCCP <= kLowVcc) OpState.VCCP += kLowVccRaise;
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    HwFunc.VppPin(Pin(M51::Ea), 1);
    HwFunc.Delay(20);
    if (SubAlgo != kSubLockCheck) return 1;
    // The lock bits of the chip in the socket, now.
    Mode(kModeLockRead);
    const int v = RdByte8051_195(0);
    if (v < 0) return -1;
    if (kind == kSetNoLockCheck) return 1;
    if ((v & kAllLockBits) == 0)
        LogPrintf(" Device secured!(Lock Bits 1,2,3)");
    else if (v < 64)
        LogPrintf(" Device secured!(Lock Bits 1,2)");
    else if (!(v & kLock1Bit))
        LogPrintf(" Device secured!(Lock Bit 1)");
    return (v & kAllLockBits) == kAllLockBits ? 1 : -1;
}

// The clock-mode bit read in mode 6 (the data group as it stands).
int RdClockBit() {
    Mode(kModeClockRead);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    HwFunc.Delay(10);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    if (!LptDirect && UsbRdData(RawRead) < 0) return -1;
    return static_cast<int>(OpState.read_d & 0xFF);
}

// After the code, for the parts with a 6-clock mode: the clock-mode bit.
int ClockModeStep() {
    const bool program = svClockMode.Get() == 1;
    if (program && SubAlgo == kSubClock1) {
        WrValue = 0;
        Mode((CurDev.DevFlags & kClockModeAltFlag) ? kModeClockSub1Alt : kModeClockSub1);
        PgmPulses8051_195(pg.Retry);
        return UsbFlush() == 1 ? 1 : -1;
    }
    if (program && SubAlgo == kSubClock2) {
        WrValue = 0;
        Mode(kModeClockSub2);
        PgmPulses8051_195(pg.Retry);
        const int v = RdClockBit();
        if (v < 0) return -1;
        DbgPrintf(" read_d = %x ", v);
        return (v & kClockModeFailBit) ? -1 : 1;
    }
    const int v = RdClockBit();
    if (v < 0) return -1;
    DbgPrintf(" ClockMode read_d = %x ", v);
    return 1;
}

int Id8051_195() {
    if (!Layout195()) return -1;
    PowerScope power(Off8051_195);
    if (Init8051_195(kSetNoLockCheck) != 1) return -1;
    Mode(kModeSignature);
    const int maker = RdByte8051_195(0x30), model = RdByte8051_195(0x31);
    if (maker < 0 || model < 0) return -1;
    IdRd = maker;
    IdRd2 = model;
    return 1;
}

int Pgm8051_195() {
    if (!Layout195()) return -1;
    // A secured part is refused with the socket switched off again.
    PowerScope power(Off8051_195);
    if (Init8051_195(kSetProgram) != 1) return -1;
    Mode(kModeProgram);
    PulseSteps steps;
    steps.BatchSetup = AddrHigh;
    steps.CellSetup = AddrLow;
    steps.Pulse = [] {
        WrValue = static_cast<std::uint8_t>(OpState.pgm_d);
        PgmPulses8051_195(pg.Retry);
        return 1;
    };
    steps.AfterPulse = RdStrobe8051_195;
    const int r = PgmLoop8Pulse(ChipStart, ChipEnd, steps);
    // The one-time clock-mode bit only after code that programmed well.
    if (r != 1) return r;
    return ClockModeStep();
}

int Rd8051_195(int type) {
    if (!Layout195()) return -1;
    PowerScope power(Off8051_195);
    if (Init8051_195(kSetRead) != 1) return -1;
    Mode(kModeRead);
    return M51DecodedRead(
        AddrHigh,
        [](std::uint32_t a) {
            AddrLow(a);
            RdStrobe8051_195();
        },
        RawRead, RdBack8051_195, type);
}

int PgmEnc_195() {
    if (!Layout195()) return -1;
    PowerScope power(Off8051_195);
    if (Init8051_195(kSetProgram) != 1) return -1;
    Mode(kModeEncTable);
    M51WriteEncTable(
        [](int, std::uint8_t key) {
            WrValue = key;
            PgmPulses8051_195(kEncPulses);  // whatever the dialog's pulse count
        },
        [](int i, std::uint8_t) { HwFunc.SetGroup(kAddrGroup, 0, 15, static_cast<std::uint64_t>(i)); });
    return UsbFlush() == 1 ? 1 : -1;
}

int Sec8051_195() {
    if (!Layout195()) return -1;
    WrValue = 0xFF;
    PowerScope power(Off8051_195);
    if (Init8051_195(kSetNoLockCheck) != 1) return -1;
    const int level = svSecMode.Get();
    Mode(kModeLock1);
    PgmPulses8051_195(pg.Retry);
    if (level != 0) {
        Mode(kModeLock2);
        PgmPulses8051_195(pg.Retry);
    }
    if (level == 2) {
        Mode(kModeLock3);
        PgmPulses8051_195(pg.Retry);
    }
    Mode(kModeLockRead);
    const int v = RdByte8051_195(0);
    power.Off();
    if (v < 0) return -1;
    if (level < 0 || level >= static_cast<int>(kLockCheckBits.size())) return 1;
    // The last bit asked for reads programmed (0).
    return (v & kLockCheckBits[static_cast<std::size_t>(level)]) ? -1 : 1;
}

int Option8051_195() { return Svc().OptEncryption ? Svc().OptEncryption() : 0; }

}  // namespace

void RegisterMcs51LockCheckEprom() {
    AlgoRecord r;
    r.Group = 6;
    r.ReadId = Id8051_195;
    r.Read = Rd8051_195;
    r.Program = Pgm8051_195;
    r.Security = Sec8051_195;
    r.Option = Option8051_195;
    AddAlgoRecord(AlgoTableId::Main, kAlgoMcs51LockCheck, r);
    RegisterEncryptRoutine(kAlgoMcs51LockCheck, false, PgmEnc_195);
}

}  // namespace fennick
