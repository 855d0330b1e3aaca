// Every C2 frame is a run of strobes (clock low, then high) with the data
// line driven before each host bit. A frame starts with one strobe, ends
// with one (the stop), and the chip answers after the strobe that precedes
// each of its bits. Waits for the chip's ready bit are either a polled loop
// or the programmer's hardware wait, which clocks until the line reads 1.
#include "algo/mcu/c2_flash.h"

#include <cstdint>
#include <initializer_list>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_primitives.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kPinClk = 20, kPinData = 21, kPinWait = 1;
constexpr int kLow = 0, kHigh = 1;
constexpr int kRegWait = 9;
constexpr int kBlock = 256;

// Programming interface registers and flash commands.
constexpr std::uint8_t kRegDevId = 0x00, kRegFpCtl = 0x02, kRegFpData = 0xB4;
constexpr std::uint8_t kCmdBlockRead = 6, kCmdBlockWrite = 7, kCmdDeviceErase = 3;
constexpr std::uint8_t kFlashOk = 0x0D;
constexpr std::uint8_t kStatusInBusy = 0x02, kStatusOutReady = 0x01;
constexpr int kInBusyPolls = 31, kOutReadyPolls = 301;
constexpr int kResponsePolls = 101, kFinalResponsePolls = 301, kReadWaitStrobes = 100;

// The security byte and the value that locks the flash. The byte sits just
// below the flash's reserved last 512 bytes: 3DFFh on the 16 KB parts; an
// 8 KB part keeps it at 1DFFh, where a write to 3DFFh would lock nothing.
constexpr std::uint32_t kLockByteAddr = 0x3DFF;
constexpr std::uint32_t kLockBelowEnd = 0x201;
constexpr std::uint8_t kLockValue = 0xF0;

std::uint32_t LockByteAddr() { return CurDev.Size > kLockBelowEnd ? CurDev.Size - kLockBelowEnd : kLockByteAddr; }

PinSampler sampler;

std::uint32_t RdValueC2() {
    OpState.read_d = static_cast<std::uint32_t>(sampler.NextBits(8));
    return OpState.read_d;
}

void Strobe() {
    HwFunc.SetPin(kPinClk, kLow);
    HwFunc.SetPin(kPinClk, kHigh);
}

void Bit(int b) {
    HwFunc.SetPin(kPinData, b ? kHigh : kLow);
    Strobe();
}

void Release() { ReleasePins(kPinData, kPinData); }

// A frame begins on a queue with room for it.
void StartFrame() {
    if (UsbQueueLen >= UsbMaxPkt - 2) UsbFlush();
    Strobe();
}

// Socket pin 1 high, one strobe, then the programmer's clock generator on
// the clock pin until the data line reads 1.
void HardwareWait() {
    HwFunc.SetPin(kPinWait, kHigh);
    Strobe();
    SetClkPin(kPinClk, 1);
    HwFunc.WrReg(kRegWait, 1);
    HwFunc.WrReg(kRegWait, 0);
    SetClkPin(kPinClk, 0);
    HwFunc.SetPin(kPinWait, kLow);
}

void AddressWrite(std::uint8_t a) {
    StartFrame();
    Bit(1);
    Bit(1);
    for (int i = 0; i < 8; ++i) Bit((a >> i) & 1);
    Release();
    Strobe();
}

void DataWrite(std::uint8_t d) {
    StartFrame();
    Bit(1);
    Bit(0);
    Bit(0);
    Bit(0);
    for (int i = 0; i < 8; ++i) Bit((d >> i) & 1);
    Release();
    HardwareWait();
    Strobe();
}

// The status byte, or -1 when the transfer failed.
int AddressRead() {
    StartFrame();
    Bit(0);
    Bit(1);
    Release();
    sampler.Clear();
    for (int i = 0; i < 8; ++i) {
        Strobe();
        sampler.Sample(kPinData);
    }
    Strobe();
    if (sampler.Collect() != 1) return -1;
    return static_cast<int>(RdValueC2());
}

void DataReadHeader() {
    StartFrame();
    Bit(0);
    Bit(0);
    Bit(0);
    Bit(0);
    Release();
}

void DataReadBits() {
    for (int i = 0; i < 8; ++i) {
        Strobe();
        sampler.Sample(kPinData);
    }
    Strobe();
}

// The polled data read: strobes until the line reads 1, each executed at
// once, then the byte. -1 when the chip never answers.
int DataRead() {
    DataReadHeader();
    bool ready = false;
    for (int i = 0; i < kReadWaitStrobes && !ready; ++i) {
        Strobe();
        ready = SamplePinNow(kPinData) == 1;
    }
    if (!ready) return -1;
    sampler.Clear();
    DataReadBits();
    if (sampler.Collect() != 1) return -1;
    return static_cast<int>(RdValueC2());
}

// The data read of block reads: the hardware wait, and the byte stays
// queued until the caller collects the block.
void DataReadQueued() {
    DataReadHeader();
    HardwareWait();
    DataReadBits();
}

bool WaitStatus(std::uint8_t bit, bool set, int polls) {
    for (int i = 0; i < polls; ++i) {
        const int s = AddressRead();
        if (s < 0) return false;
        if (((s & bit) != 0) == set) return true;
    }
    return false;
}

bool WaitInNotBusy() { return WaitStatus(kStatusInBusy, false, kInBusyPolls); }
bool WaitOutReady() { return WaitStatus(kStatusOutReady, true, kOutReadyPolls); }

bool ReadResponse(int polls) {
    for (int i = 0; i < polls; ++i)
        if (DataRead() == kFlashOk) return true;
    return false;
}

// One flash command on the flash data register with its parameter bytes.
bool FlashCommand(std::uint8_t cmd, std::initializer_list<std::uint8_t> params) {
    AddressWrite(kRegFpData);
    DataWrite(cmd);
    if (!WaitInNotBusy() || !WaitOutReady() || !ReadResponse(kResponsePolls)) return false;
    for (std::uint8_t p : params) {
        DataWrite(p);
        if (!WaitInNotBusy()) return false;
    }
    if (params.size() == 0) return true;
    return WaitOutReady() && ReadResponse(kFinalResponsePolls);
}

void PowerDownC2() {
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.Delay(100);
    HwFunc.GndOnOff(0);
    UsbFlush();
    PowerDownSocket();
}

// The adapter leads clock and data to fixed socket pins: a package without
// a row has no adapter, and the operation stops before any supply.
bool PackageListed() {
    if (PinInfo(CurDev.PinStyle).PinCount > 0) return true;
    LogPrintf("Wrong setting!");
    return false;
}

// Every entry runs at the read level.
void PowerUpC2() {
    USB_Func.ReadFunc = RdValueC2;
    USB_Func.VfyPage = USB_Func.PgmPage = kBlock;
    OpState.Page = kBlock;
    OpState.DataMask = 0xFF;
    OpState.VCCP = OpState.VCCV;
    HwFunc.SetPin(kPinWait, kLow);
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(10);
    ReleasePins(1, 48);
    HwFunc.SetPin(kPinClk, kHigh);
    Release();
    HwFunc.Delay(100);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.Delay(500);
    UsbFlush();
}

void ResetC2() {
    HwFunc.Delay(300);
    HwFunc.SetPin(kPinClk, kLow);
    HwFunc.Delay(25);
    HwFunc.SetPin(kPinClk, kHigh);
    HwFunc.Delay(3);
    UsbFlush();
}

void ProgrammingEnable() {
    ResetC2();
    HwFunc.Delay(2);
    AddressWrite(kRegFpCtl);
    DataWrite(0x02);
    DataWrite(0x01);
    HwFunc.DelayMs(20);
}

std::uint8_t Hi(std::uint32_t a) { return static_cast<std::uint8_t>(a >> 8); }
std::uint8_t Lo(std::uint32_t a) { return static_cast<std::uint8_t>(a); }

}  // namespace

int RdIdC2_415() {
    if (!PackageListed()) return kFailure;
    PowerScope power(PowerDownC2);
    PowerUpC2();
    ResetC2();
    AddressWrite(kRegDevId);
    const int id = DataRead();
    IdRd = 0;
    IdRd2 = id < 0 ? 0 : id;
    return kSuccess;
}

int RdC2_415(int type) {
    if (!PackageListed()) return kFailure;
    PowerScope power(PowerDownC2);
    PowerUpC2();
    ResetC2();
    ProgrammingEnable();
    return RdLoop8Blk(
        ChipStart, ChipEnd,
        [] {
            const std::uint32_t a = OpState.CurAddr;
            // The length byte 0 asks for a whole block of 256.
            if (!FlashCommand(kCmdBlockRead, {Hi(a), Lo(a), 0})) return kFailure;
            sampler.Clear();
            for (int i = 0; i < kBlock; ++i) DataReadQueued();
            if (sampler.Collect() != 1) return kFailure;
            ReserveCmpBuf(kBlock);
            for (int i = 0; i < kBlock; ++i)
                CmpBuf[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(RdValueC2());
            return kSuccess;
        },
        type);
}

int PgmC2_415() {
    if (!PackageListed()) return kFailure;
    PowerScope power(PowerDownC2);
    PowerUpC2();
    HwFunc.Delay(100);
    ResetC2();
    ProgrammingEnable();
    return PgmLoop8Page(ChipStart, ChipEnd, [] {
        const std::uint32_t a = OpState.CurAddr;
        if (!FlashCommand(kCmdBlockWrite, {Hi(a), Lo(a), 0})) return kFailure;
        const int step = OpState.BuffInc > 0 ? OpState.BuffInc : 1;
        for (int i = 0; i < kBlock; ++i) {
            OpState.pgm_d = Buffer8[OpState.Cur + i * step];
            DataWrite(static_cast<std::uint8_t>(OpState.pgm_d));
            HwFunc.Delay(100);
        }
        UsbFlush();
        return kSuccess;
    });
}

int EraC2_415() {
    if (!PackageListed()) return kFailure;
    PowerScope power(PowerDownC2);
    PowerUpC2();
    ResetC2();
    ProgrammingEnable();
    AddressWrite(kRegFpData);
    DataWrite(kCmdDeviceErase);
    HwFunc.Delay(100);
    if (!WaitInNotBusy() || !WaitOutReady() || !ReadResponse(kResponsePolls)) return kFailure;
    for (std::uint8_t b : {std::uint8_t{0xDE}, std::uint8_t{0xAD}, std::uint8_t{0xA5}}) {
        DataWrite(b);
        if (!WaitInNotBusy()) return kFailure;
    }
    return WaitOutReady() ? kSuccess : kFailure;
}

int SecC2_415() {
    if (!PackageListed()) return kFailure;
    PowerScope power(PowerDownC2);
    PowerUpC2();
    HwFunc.Delay(100);
    ResetC2();
    ProgrammingEnable();
    // One byte at the lock address, 0xF0 whatever the buffer holds there.
    const std::uint32_t lock = LockByteAddr();
    if (!FlashCommand(kCmdBlockWrite, {Hi(lock), Lo(lock), 1})) return kFailure;
    DataWrite(kLockValue);
    HwFunc.Delay(100);
    UsbFlush();
    return kSuccess;
}

void RegisterC2Flash() {
    AlgoRecord r;
    r.Group = 99;
    r.ReadId = RdIdC2_415;
    r.Read = RdC2_415;
    r.Program = PgmC2_415;
    r.Erase = EraC2_415;
    r.Security = SecC2_415;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoC2, r);
}

}  // namespace fennick
