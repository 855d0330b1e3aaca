#include "algo/parallel/intel_usb_cells.h"

#include "algo/parallel/intel_commands.h"
#include "catalogue/current_device.h"
#include "engine/op_state.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"

namespace fennick {

void IntelUsbHighAddress(std::uint32_t addr) {
    const std::uint32_t a = addr | (0u - CurDev.Size);
    HwFunc.WrReg(reg::kAddr16, static_cast<int>((a >> 16) & 0xFF));
}

int IntelUsbProgramCell() {
    const bool byteWide = CurDev.DataWidth == 8;
    const std::uint32_t v = OpState.pgm_d;
    if (v == (byteWide ? 0xFFu : 0xFFFFu)) return 1;
    const std::uint32_t a = OpState.CurAddr;
    HwFunc.WrReg(reg::kAddr0, static_cast<int>(a & 0xFF));
    HwFunc.WrReg(reg::kAddr8, static_cast<int>((a >> 8) & 0xFF));
    IntelUsbHighAddress(a);
    HwFunc.WrReg(reg::kDataLo, kIntelProgram);
    if (!byteWide) HwFunc.WrReg(reg::kDataHi, static_cast<int>((v >> 8) & 0xFF));
    HwFunc.WrReg(reg::kDataLo, static_cast<int>(v & 0xFF));
    PulseC4(200);
    return 1;
}

}  // namespace fennick
