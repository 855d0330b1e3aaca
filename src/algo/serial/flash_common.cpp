#include "algo/serial/flash_common.h"

#include <algorithm>
#include <vector>

#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/result.h"
#include "engine/bus/bus_engine_regs.h"
#include "engine/bus/spi.h"
#include "hw/hw_func.h"
#include "engine/op_state.h"

namespace fennick {

int RunIdentify(FlashPort& port, const PrepareFn& prepare, int op, const std::function<int()>& id) {
    const std::vector<AreaStep> steps{{0xFFFF, [&id](int) { return id(); }}};
    const std::uint16_t mask = PrcStr.Mask;
    PrcStr.Mask = 0xFFFF;
    const int r = RunFlashSteps(port, prepare, op, steps, 0);
    PrcStr.Mask = mask;
    return r;
}

int RunFlashOnly(FlashPort& port, const PrepareFn& prepare, int op, std::span<const AreaStep> steps) {
    const std::uint16_t mask = PrcStr.Mask;
    PrcStr.Mask = kAreaFlash;
    const int r = RunFlashSteps(port, prepare, op, steps, 0);
    PrcStr.Mask = mask;
    return r;
}

int ReadJedecIds(FlashPort& port) {
    std::array<std::uint8_t, 3> b{};
    if (ReadBytes(port, kSpiJedecId, b) != kSuccess) return kFailure;
    IdRd = b[0];
    IdRd2 = b[1] << 8 | b[2];
    DbgPrintf("MfgIdRd:0x%02X DevIdRd:0x%02X", IdRd, IdRd2);
    return kSuccess;
}

void SpiDefaults() {
    spi.DivClk = 0;
    spi.PollType = 0;
    spi.PollingMask = 1;
    spi.VlimitOffset = 0;
    spi.SQI = 0;
}

int EnterQpi(QpiPort& port, std::uint8_t cmd) {
    port.qpi = false;
    if (SendCmd(port, cmd) != kSuccess) return kFailure;
    port.qpi = true;
    return kSuccess;
}

int LeaveQpi(QpiPort& port, std::uint8_t exit) {
    if (!port.qpi) return kSuccess;
    spi.DivClk = 0;
    if (HwBusEngine) HwFunc.WrReg(busreg::kClockDiv, 0);
    const int r = SendCmd(port, exit);
    port.qpi = false;
    spi.SQI = 0;
    spi.SetPinMap(0);
    HwFunc.Delay(10);
    return r;
}

int WaitToResult(int wait) { return wait == kWaitBreak ? kUserBreak : (wait == kWaitReady ? kSuccess : kFailure); }

int ProgramFrameWait(FlashPort& port, std::uint8_t cmd, int addrBytes, std::uint32_t addr,
                     std::span<const std::uint8_t> data, std::uint32_t time) {
    if (SendCmd(port, kSpiWriteEnable) != kSuccess) return kFailure;
    SpiFrame f;
    f.cmd = cmd;
    f.addrBytes = addrBytes;
    f.addr = addr;
    f.out = data;
    f.program = true;
    if (port.Transfer(f) != kSuccess) return kFailure;
    return WaitToResult(port.WaitReady(time, false));
}

int ProgramSecIdPages(FlashPort& port, std::uint8_t cmd, std::uint32_t size, std::uint32_t factory,
                      std::uint32_t time) {
    for (std::uint32_t page = 0; page < size / 256; ++page) {
        auto bytes = ExtraBytes(CurDev.Size + page * 256, 256);
        if (page == 0) std::fill_n(bytes.begin(), factory, 0xFF);
        const int r = ProgramFrameWait(port, cmd, 2, page * 256, bytes, time);
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

int ChipEraseWait(FlashPort& port, std::uint8_t cmd, std::uint32_t time) {
    if (SendCmd(port, kSpiWriteEnable) != kSuccess || SendCmd(port, cmd) != kSuccess) return kFailure;
    return WaitToResult(port.WaitReady(time, true));
}

void DescribeBySubAlgo(std::span<const SrNames> table, const char* routine) {
    ClearRegDesc();
    if (SubAlgo == 0) {
        DbgPrintf("**%s SubAlgo not defined", routine);
        return;
    }
    for (const auto& r : table)
        if (r.subAlgo == SubAlgo) {
            SetSrBitNames(kRegSingle, r.names);
            RegDesc[kRegSingle].EditMask = r.mask;
            return;
        }
    DbgPrintf("**%s Worng SubAlgo", routine);
}

}  // namespace fennick
