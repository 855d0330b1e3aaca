#include "algo/mcs51/p89v66x.h"

#include <array>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/algo_helpers.h"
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

constexpr int kSetProgram = 1, kSetRead = 2;
constexpr int kAddrGroup = 0, kDataGroup = 1, kModeGroup = 2;

// Socket pins, one map whatever the package: A0..A7 on 4..11, A8..A15 on
// 26..33, D0..D7 on 45 down to 38, mode bits 0..3 on 16, 18, 19, 21.
constexpr int kPinReady = 17, kPinWrite = 34, kPinRead = 20, kPinEntry = 35, kPinClock = 23, kPinReset = 12;
constexpr std::array<int, 8> kHighPins{37, 34, 35, 13, 25, 36, 3, 14};
constexpr std::array<int, 2> kLowPins{15, 20};

// Operation codes on the mode lines and the byte on A8..A15 that selects
// the target.
constexpr int kModeId = 0, kModeConfig = 3, kModeStatusBit = 8, kModeBootVector = 9, kModeReadCode = 12,
              kModeErase = 13, kModeProgram = 14, kModeEntry = 15;
constexpr std::uint32_t kHighBootVector = 0xF0, kHighStatusBit = 0xE0, kHighClock = 0x93, kHighEraseStep2 = 0xC0;
constexpr std::array<std::uint32_t, 3> kHighSecurity{0x90, 0x91, 0x92};

constexpr std::uint32_t kMfgAddr = 0x30, kDevAddr = 0x31, kDev2Addr = 0x32, kBootVectorAddr = 0x33, kStatusAddr = 0x60;
constexpr int kStatusSecurity = 0x07, kStatusClock = 0x08, kStatusBit = 0x80;
// Security bits programmed by modes 0, 1, 2 (mode 3 "None" writes nothing).
constexpr std::array<int, 3> kSecurityBits{0x1, 0x3, 0x7};
constexpr int kSecurityNone = 3;
constexpr std::array<const char*, 3> kSecurityLines{"-%s (Security bit 1)", "-%s (Security bit 2)",
                                                    "-%s (Security bit 3)"};

constexpr std::uint32_t kByteTime = 100, kEraseTime = 150000;

void Mode(int code) { HwFunc.SetGroup(kModeGroup, 0, 3, static_cast<std::uint64_t>(code)); }
void AddrHigh(std::uint32_t high) { HwFunc.SetGroup(kAddrGroup, 8, 15, high & 0xFF); }
void AddrLow(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }

std::uint32_t RdDataUsb_459() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }
std::uint32_t RdData_459() {
    const auto v = static_cast<std::uint32_t>(HwFunc.RdGroup(kDataGroup, 0, 7) & 0xFF);
    if (LptDirect) OpState.read_d = v;
    return v;
}
// The byte at a special address, read now on both kinds (-1: the transfer failed).
int RdAt_459(std::uint32_t address) {
    Mode(kModeId);
    HwFunc.SetGroup(kAddrGroup, 0, 15, address & 0xFFFF);
    RdData_459();
    if (!LptDirect && UsbRdData(RdDataUsb_459) < 0) return -1;
    return static_cast<int>(OpState.read_d & 0xFF);
}
int WrStrobe_459(std::uint32_t time) {
    HwFunc.SetPin(kPinWrite, 0);
    HwFunc.DelayQ(2);
    const int r = time <= 1000 ? PollPin(kPinReady, 1, 10, static_cast<int>(time / 10))
                               : PollPin(kPinReady, 1, 1000, static_cast<int>(time / 1000));
    HwFunc.SetPin(kPinWrite, 1);
    return r;
}
// The verdict of the queued ready waits since the last one.
int QueuedReady() { return LptDirect ? 1 : (UsbFlush() == 1 && USB_PollingErrCheck() == 1 ? 1 : -1); }
int WrStrobeNow(std::uint32_t time) { return WrStrobe_459(time) == 1 ? QueuedReady() : -1; }

int PgmByteCb_459(std::uint32_t address) {
    AddrLow(address);
    HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
    return WrStrobe_459(kByteTime);
}
int RdByteCb_459(std::uint32_t address) {
    AddrLow(address);
    HwFunc.SetPin(kPinRead, 1);
    HwFunc.DelayQ(1);
    RdData_459();
    HwFunc.SetPin(kPinRead, 0);
    return 1;
}

void PowerOff_459() {
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.Delay(100);
    HwFunc.GndOnOff(0);
    SetClkPin(kPinClock, 0);
    PowerDownSocket();
}

void InitP89Vxx_459(int type) {
    USB_Func.ReadFunc = RdDataUsb_459;
    USB_Func.VfyPage = 256;
    SetPinGroup(kAddrGroup, {4, 5, 6, 7, 8, 9, 10, 11, 26, 27, 28, 29, 30, 31, 32, 33});
    SetPinGroup(kDataGroup, {45, 44, 43, 42, 41, 40, 39, 38});
    SetPinGroup(kModeGroup, {16, 18, 19, 21});
    OpState.VCCP = type == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.SetPin(kPinReset, 1);
    SetClkPin(kPinClock, 1);
    for (int p : kHighPins) HwFunc.SetPin(p, 1);
    for (int p : kLowPins) HwFunc.SetPin(p, 0);
    Mode(kModeEntry);
    HwFunc.SetGroup(kAddrGroup, 0, 15, 0xFFFF);
    HwFunc.DelayMs(10);
    HwFunc.SetPin(kPinEntry, 0);
    HwFunc.DelayMs(5);
    Mode(kModeId);
}

// The variant's table entries exist: the clock-bit order of the form and a
// security mode of the list.
bool KnownVariant() { return SubAlgo1 <= 1; }

int IdP89Vxx() {
    if (!KnownVariant()) return -1;
    int m, d1, d2, boot, status;
    {
        PowerScope power(PowerOff_459);
        InitP89Vxx_459(kSetRead);
        m = RdAt_459(kMfgAddr);
        d1 = RdAt_459(kDevAddr);
        d2 = RdAt_459(kDev2Addr);
        boot = RdAt_459(kBootVectorAddr);
        status = RdAt_459(kStatusAddr);
        if (m < 0 || d1 < 0 || d2 < 0 || boot < 0 || status < 0) return -1;
    }
    IdRd = m;
    IdRd2 = d1 | d2 << 8;
    DbgPrintf("IdP89Vxx() MfgId:%02X DevId:%02X", IdRd, IdRd2);
    DbgPrintf("IdP89Vxx() Status:%02X BootVector:%02X", status, boot);
    const int op = CurOp;
    if (op != kCmdErase && op != kCmdSecurity && op != kCmdAuto) {
        for (std::size_t i = 0; i < kSecurityBits.size(); ++i)
            if ((status & kStatusSecurity) == kSecurityBits[i]) LogPrintf(kSecurityLines[i], MsgText(193));
    }
    return 1;
}

int PgmP89Vxx_459() {
    if (!KnownVariant()) return -1;
    PowerScope power(PowerOff_459);
    InitP89Vxx_459(kSetProgram);
    Mode(kModeProgram);
    CellWriter w;
    w.SetAddress = [](std::uint32_t a) { AddrHigh(a >> 8); };
    w.addrBlock = 256;
    w.skipBlank = true;
    w.Cell = PgmByteCb_459;
    const int r = WalkProgram(DeviceRange(), w);
    if (r != 1) return r;
    // The verify reads these back; their own results are not judged.
    Mode(kModeBootVector);
    AddrHigh(kHighBootVector);
    HwFunc.SetGroup(kDataGroup, 0, 7, svP89V66xBootVector.Get());
    WrStrobe_459(kByteTime);
    if (svP89V66xStatusBit.Get() != 0) {
        Mode(kModeStatusBit);
        AddrHigh(kHighStatusBit);
        WrStrobe_459(kByteTime);
    }
    if (svP89V66xClock.Get() != 0) {
        Mode(kModeConfig);
        AddrHigh(kHighClock);
        WrStrobe_459(kByteTime);
    }
    QueuedReady();
    return r;
}

int RdP89Vxx(int type) {
    if (!KnownVariant()) return -1;
    PowerScope power(PowerOff_459);
    InitP89Vxx_459(kSetRead);
    Mode(kModeReadCode);
    CellReader rd;
    rd.SetAddress = [](std::uint32_t a) { AddrHigh(a >> 8); };
    rd.addrBlock = 256;
    rd.Issue = RdByteCb_459;
    const int r = WalkRead(DeviceRange(), rd, type);
    if (r != 1) return r;
    if (type == kRdStore || type == kRdVerify) {
        const int boot = RdAt_459(kBootVectorAddr);
        if (boot < 0) return -1;
        DbgPrintf("RdP89Vxx() Boot Vector:%02X", boot);
        std::uint8_t want = svP89V66xBootVector.Get();
        if (ChkData8(want, static_cast<std::uint32_t>(boot), 0xFF, type) != 1) {
            LogPrintf("Error in \"Boot vector\"!");
            return -1;
        }
        if (type == kRdStore) svP89V66xBootVector.Set(want);
    }
    const int status = RdAt_459(kStatusAddr);
    if (status < 0) return -1;
    DbgPrintf("RdP89Vxx() Status:%02X", status);
    const int statusBit = (status & kStatusBit) != 0 ? 1 : 0;
    // The clock setting is 1 when the clock bit is programmed (reads 0), on
    // every part: Program, Read and Verify take it in this one sense.
    const int clock = (status & kStatusClock) == 0 ? 1 : 0;
    if (type == kRdStore) {
        svP89V66xStatusBit.Set(static_cast<std::uint8_t>(statusBit));
        svP89V66xClock.Set(static_cast<std::uint8_t>(clock));
    } else if (type == kRdVerify) {
        if (statusBit != svP89V66xStatusBit.Get()) {
            DbgPrintf("svP89V66xStatusBit:%d Status:%02X", svP89V66xStatusBit.Get(), status);
            LogPrintf("-Error in \"Status bit\"!");
            return -1;
        }
        if ((svP89V66xClock.Get() != 0 ? 1 : 0) != clock) {
            LogPrintf("-Error in \"12x Clock\"!");
            return -1;
        }
    }
    return r;
}

int EraP89Vxx_459() {
    if (!KnownVariant()) return -1;
    PowerScope power(PowerOff_459);
    InitP89Vxx_459(kSetProgram);
    Mode(kModeErase);
    int r = WrStrobeNow(kEraseTime);
    if (r == 1) {
        Mode(kModeConfig);
        AddrHigh(kHighEraseStep2);
        r = WrStrobeNow(kEraseTime);
    }
    return r;
}

int SecP89Vxx() {
    const int mode = svP89V66xLockBitKey.Get();
    if (mode == kSecurityNone) return 1;
    if (!KnownVariant() || mode > kSecurityNone) return -1;
    int status;
    {
        PowerScope power(PowerOff_459);
        InitP89Vxx_459(kSetProgram);
        Mode(kModeConfig);
        for (int i = 0; i <= mode; ++i) {
            AddrHigh(kHighSecurity[static_cast<std::size_t>(i)]);
            WrStrobe_459(kByteTime);
        }
        status = RdAt_459(kStatusAddr);
        if (status < 0) return -1;
    }
    DbgPrintf("SecP89Vxx() svP89V66xLockBitKey:%d Status:%02X", mode, status);
    return (status & kStatusSecurity) == kSecurityBits[static_cast<std::size_t>(mode)] ? 1 : -1;
}

int OptionP89Vxx() { return ShowDevOptionOf(kAlgoP89v66x); }

}  // namespace

void RegisterP89v66x() {
    AlgoRecord r;
    r.Group = 9;
    r.ReadId = IdP89Vxx;
    r.Read = RdP89Vxx;
    r.Program = PgmP89Vxx_459;
    r.Erase = EraP89Vxx_459;
    r.Security = SecP89Vxx;
    r.Option = OptionP89Vxx;
    AddAlgoRecord(AlgoTableId::Main, kAlgoP89v66x, r);
}

}  // namespace fennick
