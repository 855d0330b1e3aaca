#include "algo/mcu/hc_loader.h"

#include "buffer/device_buffer.h"

#include "core/log.h"
#include "core/result.h"
#include "core/services.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/own_address.h"
#include "hw/data_items.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"
#include "platform/port_io.h"
#include "platform/usb_port.h"

namespace fennick {

std::optional<std::vector<std::uint8_t>> OpenLoaderItem(int item, std::size_t length, const char* what) {
    auto bytes = ReadHwItem(item);
    if (!bytes || bytes->size() < length) {
        LogPrintf("The %s (data file item %d) is missing or shorter than the %d bytes it must send.", what, item,
                  static_cast<int>(length));
        return std::nullopt;
    }
    const bool real = LptDirect ? ThePortIo().IsReal() : TheUsbPort().IsReal();
    if (!MaySendImage(item, *bytes, what, real)) return std::nullopt;
    if (length) bytes->resize(length);
    return bytes;
}

int HcAddressClass(std::uint32_t address, std::span<const HcRange> ranges, std::uint32_t skipped) {
    if (skipped != 0 && address == skipped) return kHcSkip;
    for (std::size_t i = 0; i < ranges.size(); ++i)
        if (ranges[i].Holds(address)) return static_cast<int>(i) + 1;
    return kHcSkip;
}

int ReadHeldCells(const std::function<int()>& read, const std::function<bool(std::uint32_t)>& holds, int type) {
    const auto select = [&holds](std::uint32_t a) {
        if (!holds(a)) return 0;
        AtOwnAddress(a);
        return 1;
    };
    return RdLoop8Skip(ChipStart, ChipEnd, read, nullptr, select, type);
}

void ReadBackGroup(int group) {
    USB_Func.ReadFunc = [group] {
        OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(group, 0, 7) & 0xFF);
        return OpState.read_d;
    };
}

int LoaderNotAvailable(const char* what) {
    LogLine(NotAvailableText(what));
    return kNotAvailable;
}

int RegReadyWait(int reg, int value, int tries, std::uint32_t delay) {
    for (int i = 0; i < tries; ++i) {
        HwFunc.Delay(delay);
        if (HwFunc.RdReg(reg) == value) return 1;
    }
    return -1;
}

int QueuedWaitsMet() {
    if (LptDirect) return 1;
    if (UsbFlush() != 1) return -1;
    return USB_PollingErrCheck() == 1 ? 1 : -1;
}

void ClearWaitLatch() {
    if (LptDirect) return;
    HwFunc.WrReg(kCmdClearError, 1);
    HwFunc.WrReg(kCmdClearError, 0);
}

int FinishWithLatch(int r) {
    const int waits = QueuedWaitsMet();
    return r == 1 && waits != 1 ? -1 : r;
}

}  // namespace fennick
