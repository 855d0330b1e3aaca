#include "algo/mcu/hc705_common.h"

#include "buffer/device_buffer.h"
#include "core/log.h"
#include "core/result.h"
#include "engine/op_state.h"
#include "hw/data_items.h"
#include "hw/hw_func.h"
#include "platform/port_io.h"
#include "platform/usb_port.h"

namespace fennick::hc705 {

bool InSpans(std::span<const Span> spans, std::uint32_t address) {
    for (const Span& s : spans)
        if (address >= s.lo && address <= s.hi) return true;
    return false;
}

int WrongSetting() {
    DbgPrintf("**Wrong setting");
    LogPrintf("Wrong setting!");
    return kFailure;
}

void AtCell(std::uint32_t address, std::uint32_t offset) {
    SetBufPage(0);
    OpState.CurAddr = address;
    OpState.Cur = static_cast<int>(address + offset);
}

bool RealProgrammer() { return LptDirect ? ThePortIo().IsReal() : TheUsbPort().IsReal(); }

std::optional<std::vector<std::uint8_t>> LoadRoutine(int item, std::size_t length, const char* what) {
    auto data = ReadHwItem(item);
    if (!data || data->size() < length) {
        LogPrintf("The %s (data file item %d) is missing or shorter than %d bytes.", what, item,
                  static_cast<int>(length));
        return std::nullopt;
    }
    if (!MaySendImage(item, *data, what, RealProgrammer())) return std::nullopt;
    data->resize(length);
    return data;
}

}  // namespace fennick::hc705
