#include "algo/mcs51/mux_cmd_flash.h"

#include <array>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kSetProgram = 1, kSetRead = 2;
constexpr int kBusGroup = 0, kSelectGroup = 1;

// Socket pins.
constexpr int kPinLatch = 21, kPinWrite = 27, kPinRead = 28, kPinReady = 22, kPinReady2 = 23;
constexpr int kPinEntryData = 29, kPinEntryClock = 33;
constexpr int kPinPower1 = 34, kPinPower2 = 31, kPinPower3 = 19;
constexpr std::array<int, 7> kLowAfterEntry{19, 24, 25, 38, 33, 21, 29};
constexpr std::array<int, 4> kHighAfterEntry{26, 35, 28, 27};

// Select codes: what the bus carries.
constexpr int kSelHigh = 0, kSelWrite = 1, kSelLow = 2, kSelRead = 3;

constexpr std::uint8_t kEntryByte = 0xD3;
constexpr int kEntryClocks = 24;
constexpr std::uint32_t kCmdAddr1 = 0x1555, kCmdAddr2 = 0x2AAA;
constexpr std::uint32_t kSecurityAddr = 0x3F80;
constexpr std::uint8_t kSecurityValue = 0xA3;
constexpr std::uint32_t kReadyDelayUs = 10, kEraseDelayUs = 100;
constexpr int kReadyPolls = 100, kEraseReadyPolls = 5000;

void Select(int code) { HwFunc.SetGroup(kSelectGroup, 0, 1, static_cast<std::uint64_t>(code)); }
void Bus(std::uint32_t v) { HwFunc.SetGroup(kBusGroup, 0, 7, v & 0xFF); }
void LatchPulse() { PinPulse(kPinLatch, kPulseHighLow); }

std::uint32_t RdBackCmd_332() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kBusGroup, 0, 7) & 0xFF); }

void SetAddrCmd_332(std::uint32_t a) {
    Select(kSelHigh);
    Bus(a >> 8);
    HwFunc.DelayQ(3);
    LatchPulse();
    Select(kSelLow);
    Bus(a);
    HwFunc.DelayQ(3);
    LatchPulse();
}
void WrDataCmd_332(std::uint32_t b) {
    Select(kSelWrite);
    Bus(b);
    HwFunc.DelayQ(3);
    LatchPulse();
    PinPulse(kPinWrite, kPulseLowHigh);
}
void CmdCmd_332(std::uint32_t a, std::uint32_t b) {
    SetAddrCmd_332(a);
    WrDataCmd_332(b);
}
std::uint32_t RdDataCmd_332() {
    HwFunc.FloatGroup(kBusGroup, 0, 7);
    Select(kSelRead);
    HwFunc.SetPin(kPinRead, 0);
    const auto v = static_cast<std::uint32_t>(HwFunc.RdGroup(kBusGroup, 0, 7) & 0xFF);
    if (LptDirect) OpState.read_d = v;
    HwFunc.SetPin(kPinRead, 1);
    return v;
}

// The verdict of the queued ready waits since the last one.
int QueuedReady() { return LptDirect ? 1 : (UsbFlush() == 1 && USB_PollingErrCheck() == 1 ? 1 : -1); }

// Both ready lines on the parallel-port models, the first on the others.
int WaitReadyCmd_332(std::uint32_t delayUs, int count) {
    if (!LptDirect) return PollPin(kPinReady, 1, delayUs, count) == 1 ? QueuedReady() : -1;
    for (int i = 0; i < count; ++i) {
        HwFunc.DelayUs(delayUs);
        if (HwFunc.RdPin(kPinReady) == 1 && HwFunc.RdPin(kPinReady2) == 1) return 1;
    }
    return -1;
}

int SetupCmd_332(int kind) {
    USB_Func.ReadFunc = RdBackCmd_332;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    SetPinGroup(kBusGroup, {11, 12, 13, 14, 15, 16, 17, 18});
    SetPinGroup(kSelectGroup, {30, 20});
    OpState.VCCP = kind == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(1, 48);
    HwFunc.SetPin(kPinPower1, 0);
    HwFunc.SetPin(kPinPower2, 1);
    HwFunc.SetPin(kPinPower3, 1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(200);
    HwFunc.SetPin(kPinPower1, 1);
    HwFunc.Delay(100);
    HwFunc.SetPin(kPinPower1, 0);
    HwFunc.SetPin(kPinPower2, 0);
    HwFunc.Delay(1);
    HwFunc.SetPin(kPinPower2, 1);
    for (int p : kLowAfterEntry) HwFunc.SetPin(p, 0);
    for (int p : kHighAfterEntry) HwFunc.SetPin(p, 1);
    // The entry byte, most significant bit first, a clock after each bit,
    // then one more clock.
    for (int bit = 7; bit >= 0; --bit) {
        HwFunc.SetPin(kPinEntryData, kEntryByte >> bit & 1);
        PinPulse(kPinEntryClock, kPulseHighLow);
    }
    PinPulse(kPinEntryClock, kPulseHighLow);
    if (PollPin(kPinReady, 1, kReadyDelayUs, kReadyPolls) != 1 || QueuedReady() != 1) return -1;
    for (int i = 0; i < kEntryClocks; ++i) PinPulse(kPinEntryClock, kPulseHighLow);
    return WaitReadyCmd_332(kReadyDelayUs, kReadyPolls);
}

void PowerDownCmd_332() {
    HwFunc.SetPin(kPinPower1, 1);
    HwFunc.SetPin(kPinPower3, 1);
    HwFunc.VccOnOff(0, OpState.VCCP);
    PowerDownSocket();
}

int PgmByteCmd_332() {
    CmdCmd_332(kCmdAddr1, 0xAA);
    CmdCmd_332(kCmdAddr2, 0x55);
    CmdCmd_332(kCmdAddr1, 0xA0);
    CmdCmd_332(OpState.CurAddr, OpState.pgm_d);
    return PollPin(kPinReady, 1, kReadyDelayUs, kReadyPolls);
}

int PgmCbCmd_332() {
    if ((OpState.pgm_d & 0xFF) == 0xFF) return 1;
    return PgmByteCmd_332();
}

int RdCbCmd_332() {
    SetAddrCmd_332(OpState.CurAddr);
    RdDataCmd_332();
    return 1;
}

int PgmCmd_332() {
    PowerScope power(PowerDownCmd_332);
    if (const int r = SetupCmd_332(kSetProgram); r != 1) return r;
    const int r = PgmLoop8(ChipStart, ChipEnd, PgmCbCmd_332);
    return r == 1 ? QueuedReady() : r;
}

int RdCmd_332(int type) {
    PowerScope power(PowerDownCmd_332);
    if (const int r = SetupCmd_332(kSetRead); r != 1) return r;
    return RdLoop8(ChipStart, ChipEnd, RdCbCmd_332, type);
}

int SecCmd_332() {
    PowerScope power(PowerDownCmd_332);
    if (const int r = SetupCmd_332(kSetProgram); r != 1) return r;
    OpState.CurAddr = kSecurityAddr;
    OpState.pgm_d = kSecurityValue;
    return PgmByteCmd_332() == 1 ? QueuedReady() : -1;
}

int EraCmd_332() {
    PowerScope power(PowerDownCmd_332);
    if (const int r = SetupCmd_332(kSetProgram); r != 1) return r;
    CmdCmd_332(kCmdAddr1, 0xAA);
    CmdCmd_332(kCmdAddr2, 0x55);
    CmdCmd_332(kCmdAddr1, 0x80);
    CmdCmd_332(kCmdAddr1, 0xAA);
    CmdCmd_332(kCmdAddr2, 0x55);
    CmdCmd_332(kCmdAddr1, 0x10);
    return PollPin(kPinReady, 1, kEraseDelayUs, kEraseReadyPolls) == 1 ? QueuedReady() : -1;
}

}  // namespace

void RegisterMuxCmdFlash() {
    AlgoRecord r;
    r.Group = 9;
    r.ReadId = OpNotAvail;
    r.Read = RdCmd_332;
    r.Program = PgmCmd_332;
    r.Erase = EraCmd_332;
    r.Security = SecCmd_332;
    r.Option = OpNotAvail;
    AddAlgoRecord(AlgoTableId::Main, kAlgoMuxCmdFlash, r);
}

}  // namespace fennick
