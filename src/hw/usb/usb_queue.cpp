#include "hw/usb/usb_queue.h"

#include <algorithm>

#include "core/log.h"
#include "core/program_state.h"
#include "core/services.h"
#include "hw/usb/usb_transport.h"

namespace fennick {

std::vector<std::uint8_t> UsbQueue(65537, 0x7F);
int UsbQueueLen = 0;
std::vector<std::uint8_t> UsbRbBuf(0x90001, 0);
std::size_t UsbRbPtr = 0;
int UsbRbLen = 0;
int UsbRbIdx = 0;

namespace {

int batchCells = 0;
UsbDataStepLink dataSteps;

void Beep(int result) {
    if (Svc().BeepResult) Svc().BeepResult(result);
}

void Append(int reg, int value) {
    UsbQueue[static_cast<std::size_t>(UsbQueueLen)] = static_cast<std::uint8_t>(value);
    UsbQueue[static_cast<std::size_t>(UsbQueueLen) + 1] = static_cast<std::uint8_t>(reg);
    UsbQueueLen += 2;
}

void ClearReadBack() {
    UsbRbLen = 0;
    UsbRbIdx = 0;
    batchCells = 0;
}

int ReadPieces(std::size_t count) {
    if (UsbRbBuf.size() < count) UsbRbBuf.resize(count);
    for (std::size_t at = 0; at < count; at += kBulkPiece) {
        const std::size_t n = std::min<std::size_t>(kBulkPiece, count - at);
        if (USB_Func.BulkTransfer(kEpReadBackIn, 0, std::span<std::uint8_t>(UsbRbBuf).subspan(at, n)) != 1) return -1;
    }
    return 1;
}

std::size_t WholePackets(std::size_t n) {
    const auto p = static_cast<std::size_t>(UsbMaxPkt);
    return (n + p - 1) / p * p;
}

int Fail() {
    ClearReadBack();
    return -1;
}

int Batch(int mode, bool sixteenBit, int cells) {
    const auto& step = sixteenBit ? dataSteps.Step16 : dataSteps.Step8;
    if (!USB_Func.ReadFunc) {
        LogLine("\"USB_Func.ReadFunc\" is NULL");
        return Fail();
    }
    if (!step || !dataSteps.SetReadD) {
        LogLine("The data steps are not available");
        return Fail();
    }
    batchCells = 0;
    if (UsbExecute() != 1) return -1;
    int result = 1;
    for (int i = 0; i < cells && result == 1; ++i) {
        dataSteps.SetReadD(USB_Func.ReadFunc());
        result = step(mode);
    }
    return result;
}

int BlkRdVfy(int mode, bool sixteenBit) {
    ++batchCells;
    const int page = std::max(1, USB_Func.VfyPage);
    const std::uint32_t addr = dataSteps.CurAddr ? dataSteps.CurAddr() : 0;
    if (addr % static_cast<std::uint32_t>(page) != static_cast<std::uint32_t>(page - 1)) return 1;
    return Batch(mode, sixteenBit, batchCells);
}

// Through UsbWrReg, so that a long run of waits flushes like any other
// commands instead of running past the queue.
void QueueDelayCount(std::uint32_t count) {
    UsbWrReg(kCmdWaitHigh, static_cast<int>(count >> 8));
    UsbWrReg(kCmdWaitLow, static_cast<int>(count & 0xFF));
}

// Waits longer than the two count bytes can carry are split, so that no wait
// comes out shorter than asked.
void DelayChunks(std::uint32_t count, std::uint32_t maxCount, void (*one)(std::uint32_t)) {
    while (count > maxCount) {
        one(maxCount);
        count -= maxCount;
    }
    one(count);
}

}  // namespace

void ResetUsbQueue() {
    std::fill(UsbQueue.begin(), UsbQueue.begin() + 65536, 0x7F);
    UsbQueueLen = 0;
    UsbRbPtr = 0;
    ClearReadBack();
    ClearLinkFailure();
}

void UsbWrReg(int reg, int value) {
    if (UsbQueueLen >= kQueueFlushAt) UsbFlush();
    Append(reg, value);
}

int UsbRdReg(int reg) {
    if (UsbQueueLen >= kQueueFlushAt) UsbFlush();
    Append(reg | kReadBit, 0);
    UsbRbLen += 2;
    return 1;
}

void UsbStrobe() {
    UsbWrReg(kCmdStrobe, 1);
    UsbWrReg(kCmdStrobe, 0);
}

void UsbSetTimeBase(int value) { UsbWrReg(kCmdTimeBase, value); }

int UsbFlush() {
    if (LptDirect) {
        // Nothing queued can reach a parallel-port programmer; dropping it
        // keeps the queue from growing without end.
        std::fill_n(UsbQueue.begin(), UsbQueueLen, 0x7F);
        UsbQueueLen = 0;
        return 1;
    }
    if (UsbQueueLen == 0) return HwLinkFailed() ? -1 : 1;
    int result = -1;
    if (!HwLinkFailed())
        result = USB_Func.BulkTransfer(kEpQueueOut, 1,
                                       std::span<std::uint8_t>(UsbQueue).first(static_cast<std::size_t>(UsbQueueLen)));
    std::fill_n(UsbQueue.begin(), UsbQueueLen, 0x7F);
    UsbQueueLen = 0;
    return result;
}

int UsbSendLockNow() {
    std::fill_n(UsbQueue.begin(), UsbQueueLen, 0x7F);
    UsbQueueLen = 0;
    std::uint8_t pair[2] = {0, static_cast<std::uint8_t>(kCmdEepromLock)};
    return USB_Func.BulkTransfer ? USB_Func.BulkTransfer(kEpQueueOut, 1, pair) : -1;
}

int UsbReadStatus(std::uint8_t* status) {
    if (USB_Func.UserRequest(kReqMode, kModeStatus, 0) != 1) return -1;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(4 * UsbMaxPkt));
    if (USB_Func.BulkTransfer(kEpStatusIn, 0, buf) != 1) {
        // The status mode lasts until its read: a lost read leaves the
        // programmer in it, deaf to the commands (the power-down among them)
        // until it is switched back.
        UsbBackToCommandMode();
        return -1;
    }
    *status = buf[static_cast<std::size_t>(2 * UsbMaxPkt)];
    return 1;
}

int UsbWaitReady(std::uint8_t mask, int tries) {
    for (int i = 0; i < tries; ++i) {
        std::uint8_t status = 0;
        if (UsbReadStatus(&status) != 1) return -1;
        if (status & mask) return 1;
    }
    // A programmer that never finishes its batch has not run the commands.
    NoteLinkFailure();
    return -1;
}

int UsbExecute() {
    if (HwConnected == -1 || HwLinkFailed()) return Fail();
    if (UsbRbLen >= kRbWarnAt) LogPrintf("UsbInBuffIdx Size overflow:%x", UsbRbLen);
    UsbStrobe();
    UsbWrReg(kCmdReadWindow, 1);
    UsbWrReg(kCmdEndBatch, 0);
    if (UsbFlush() != 1) return Fail();
    if (UsbWaitReady(USB_Func.ReadyMask, 10) != 1) return Fail();
    const auto pkt = static_cast<std::size_t>(UsbMaxPkt);
    const std::size_t count = (static_cast<std::size_t>(UsbRbLen) / pkt + 1) * pkt + 2 * pkt;
    UsbRbPtr = 2 * pkt + 2;
    if (count > static_cast<std::size_t>(kRbWarnAt) - 4 * pkt) {
        LogLine("UsbInBuffer Full!!");
        Beep(-1);
        UsbWrReg(kCmdReadWindow, 0);
        UsbStrobe();
        UsbFlush();
        return Fail();
    }
    if (ReadPieces(count) != 1) return Fail();
    UsbWrReg(kCmdReadWindow, 0);
    UsbStrobe();
    if (UsbFlush() != 1) return Fail();
    ClearReadBack();
    return 1;
}

int UsbCmdRead(int reg) {
    if (HwLinkFailed()) return -1;
    UsbWrReg(reg, 0);
    if (UsbFlush() != 1) return -1;
    const auto pkt = static_cast<std::size_t>(UsbMaxPkt);
    if (ReadPieces(4 * pkt) != 1) return -1;
    UsbRbPtr = 3 * pkt + 2;
    return 1;
}

int UsbWaitDone() {
    UsbWrReg(kCmdReadWindow, 1);
    if (UsbFlush() != 1) return -1;
    if (UsbWaitReady(USB_Func.ReadyMask, 10) != 1) return -1;
    UsbWrReg(kCmdReadWindow, 0);
    return UsbFlush();
}

namespace {

int RomRead(std::size_t n, bool waitReady) {
    UsbWrReg(kCmdReadWindow, 1);
    UsbWrReg(kCmdRomRead, 0);
    if (UsbFlush() != 1) return -1;
    if (waitReady && UsbWaitReady(USB_Func.ReadyMask, 10) != 1) return -1;
    const auto pkt = static_cast<std::size_t>(UsbMaxPkt);
    const int result = ReadPieces(WholePackets(n) + 4 * pkt);
    UsbWrReg(kCmdReadWindow, 0);
    const int closed = UsbFlush();
    UsbRbPtr = 2 * pkt + 2;
    return result == 1 ? closed : -1;
}

}  // namespace

int USB_RdRom(int n) {
    if (HwConnected == -1 || HwLinkFailed()) return -1;
    if (n < 0 || n >= kRomReadLimit) {
        LogPrintf("USB_RdRom() UsbInbuff limit is %Xh, %Xh", kRomReadLimit, n);
        return -1;
    }
    return RomRead(static_cast<std::size_t>(n), true);
}

void USB_RdRomArm() { USB_Func.RdRomWait = 1; }

int USB_RdRomNext(int n) {
    if (HwConnected == -1 || HwLinkFailed() || n < 0) return -1;
    const bool wait = USB_Func.RdRomWait != 0;
    USB_Func.RdRomWait = 0;
    const int result = RomRead(static_cast<std::size_t>(n), wait);
    UsbWrReg(kCmdRomRead, 0);
    UsbWrReg(kCmdReadWindow, 0);
    return result;
}

int UsbPokeXdata(int address, int value) {
    if (UsbFlush() != 1) return -1;
    return USB_Func.UserRequest(kReqMode, (value << 8) | kModePokeXdata, address);
}

int USB_PollingErrCheck() {
    if (LptDirect) return 1;
    if (UsbCmdRead(kCmdStatus) != 1) return -1;
    if (UsbRbBuf[UsbRbPtr] & 0x04) {
        DbgPrintf("USB_PollingErrCheck() Addr:%X AddrMod:%04X *UsbInBuff:%02X",
                  dataSteps.CurAddr ? dataSteps.CurAddr() : 0, dataSteps.AddrMod ? dataSteps.AddrMod() : 0,
                  UsbRbBuf[UsbRbPtr] | (UsbRbBuf[UsbRbPtr + 1] << 8));
        HwFunc.WrReg(kCmdClearError, 1);
        HwFunc.WrReg(kCmdClearError, 0);
        return -1;
    }
    return 1;
}

int UsbStartKeyPressed() {
    if (UsbCmdRead(kCmdStatus) != 1) return -1;
    return UsbRbBuf[UsbRbPtr] & 0x01;
}

void UsbQueueWaitPin(int pin, int level, std::uint32_t us) {
    if (UsbQueueLen > kQueueWaitPinLimit) UsbFlush();
    Append(kCmdWaitPin, ((pin - 1) | (level << 6) | 0x80) & 0xFF);
    HwFunc.DelayUs(us);
    UsbWrReg(kCmdWaitPin, pin - 1);
}

std::span<const std::uint8_t> UsbRbData() {
    return std::span<const std::uint8_t>(UsbRbBuf).subspan(std::min(UsbRbPtr, UsbRbBuf.size()));
}

std::uint16_t UsbRbWord(int i) {
    const std::size_t at = UsbRbPtr + 2 * static_cast<std::size_t>(std::max(i, 0));
    if (at + 1 >= UsbRbBuf.size()) return 0;
    return static_cast<std::uint16_t>(UsbRbBuf[at] | (UsbRbBuf[at + 1] << 8));
}

void UsbDelayGen2(std::uint32_t count) {
    // Counts of 3 and more carry 2 more, which the firmware takes off again.
    DelayChunks(count, 65533, [](std::uint32_t c) {
        if (c == 0) return;
        QueueDelayCount(c >= 3 ? c + 2 : c);
    });
}

void UsbDelayGen3(std::uint32_t count) {
    DelayChunks(count, 65536, [](std::uint32_t c) {
        if (c == 0) return;
        QueueDelayCount(c - 1);
    });
}

void UsbDelayMs(std::uint32_t ms) {
    const std::uint64_t us = static_cast<std::uint64_t>(ms) * 1000;
    if (us < 65535) {
        HwFunc.Delay(static_cast<std::uint32_t>(us));
        return;
    }
    for (std::uint64_t i = 0; i < us / 10000; ++i) HwFunc.Delay(10000);
    if (us % 10000) HwFunc.Delay(static_cast<std::uint32_t>(us % 10000));
}

void UsbDelayUs(std::uint32_t us) {
    if (us < 65535) {
        HwFunc.Delay(us);
    } else if (us < 300000) {
        UsbSetTimeBase(kTimeBase5us);
        HwFunc.Delay((us + 4) / 5);  // rounded up: never shorter than asked
        UsbSetTimeBase(kTimeBase1us);
    } else {
        for (std::uint32_t i = 0; i < us / 10000; ++i) HwFunc.Delay(10000);
        if (us % 10000) HwFunc.Delay(us % 10000);
    }
}

void UsbDelaySec(std::uint32_t s) {
    for (std::uint32_t i = 0; i < s; ++i) UsbDelayMs(1000);
}

UsbDataStepLink& UsbDataSteps() { return dataSteps; }

int UsbBlkRdVfy8(int mode) { return BlkRdVfy(mode, false); }
int UsbBlkRdVfy16(int mode) { return BlkRdVfy(mode, true); }

int UsbBatchFinish(int mode, bool sixteenBit) {
    if (batchCells == 0) return 1;
    return Batch(mode, sixteenBit, batchCells);
}

int UsbBatchPending() { return batchCells; }

int UsbRdVfySparse(int mode) {
    ++batchCells;
    const int page = std::max(1, USB_Func.VfyPage);
    const std::uint32_t addr = dataSteps.CurAddr ? dataSteps.CurAddr() : 0;
    if (addr % static_cast<std::uint32_t>(page) != static_cast<std::uint32_t>(page - 1)) return 1;
    const int cells = batchCells;
    batchCells = 0;
    if (UsbRbLen == 0) return 1;
    if (!USB_Func.ReadFunc) {
        LogLine("\"USB_Func.ReadFunc\" is NULL");
        return Fail();
    }
    if (!dataSteps.Step8 || !dataSteps.SetReadD || !dataSteps.SparsePos || !dataSteps.SetCur) {
        LogLine("The data steps are not available");
        return Fail();
    }
    if (UsbExecute() != 1) return -1;
    int result = 1;
    for (int i = 0; i < cells && result == 1; ++i) {
        const std::int32_t pos = dataSteps.SparsePos(i);
        if (pos == -1) continue;
        dataSteps.SetCur(pos);
        dataSteps.SetReadD(USB_Func.ReadFunc());
        result = dataSteps.Step8(mode);
    }
    return result;
}

int RdPinSamples(int pin, int, int last, std::span<std::uint8_t> out) {
    if (UsbExecute() != 1) return -1;
    for (int i = 0; i <= last && static_cast<std::size_t>(i) < out.size(); ++i)
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(HwFunc.GetPin(pin));
    return 1;
}

HwFuncTable UsbQueueRoutines(int model) {
    HwFuncTable t;
    t.Delay = model >= 8 ? UsbDelayGen3 : UsbDelayGen2;
    t.DelayMs = UsbDelayMs;
    t.DelayUs = UsbDelayUs;
    t.DelaySec = UsbDelaySec;
    t.RdReg = UsbRdReg;
    t.WrReg = UsbWrReg;
    t.RdVfy8 = UsbBlkRdVfy8;
    t.RdVfy16 = UsbBlkRdVfy16;
    return t;
}

}  // namespace fennick
