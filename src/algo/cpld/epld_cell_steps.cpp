#include "algo/cpld/epld_cell_steps.h"

#include <cstddef>

#include "buffer/device_buffer.h"
#include "core/result.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_transport.h"

namespace fennick {

void KeepEpldCellWord(int index, std::uint32_t word) {
    if (!LptDirect) return;
    CmpBuf[static_cast<std::size_t>(2 * index)] = static_cast<std::uint8_t>(word);
    CmpBuf[static_cast<std::size_t>(2 * index + 1)] = static_cast<std::uint8_t>(word >> 8);
}

int TakeEpldCellWord(std::uint32_t issued) {
    if (LptDirect) {
        OpState.read_d = issued;
        return kSuccess;
    }
    return UsbRdData(USB_Func.ReadFunc) < 0 ? kFailure : kSuccess;
}

}  // namespace fennick
