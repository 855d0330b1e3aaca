#include "algo/parallel/intel_latch_steps.h"

#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"

namespace fennick::intel_latch {

void Reg(int reg, std::uint32_t value) { HwFunc.WrReg(reg, static_cast<int>(value & 0xFF)); }

void Address(std::uint32_t a) {
    Reg(kRegAddr0, a);
    Reg(kRegAddr1, a >> 8);
    Reg(kRegAddr2, a >> 16);
}

int ProgramCells(int width, bool skipBlank, const std::function<int(std::uint32_t)>& cell) {
    bool sent = false;
    CellWriter w;
    w.width = width;
    w.skipBlank = skipBlank;
    w.SetAddress = [&sent](std::uint32_t a) {
        if (!sent || (a & 0xFF) == 0) Reg(kRegAddr1, a >> 8);
        if (!sent || (a & 0xFFFF) == 0) Reg(kRegAddr2, a >> 16);
        sent = true;
    };
    w.addrBlock = 0x100;
    w.Cell = cell;
    return WalkProgram(DeviceRange(), w);
}

int ReadCells(int width, bool bank1, const std::function<std::uint16_t()>& value, int type) {
    CellReader r;
    r.width = width;
    bool first = true;
    r.SetAddress = [&first, bank1](std::uint32_t a) {
        if (first) {
            Address(a);
            first = false;
            return;
        }
        if (bank1) Reg(kRegAddr1, a >> 8);
        if ((a & 0xFFFF) == 0) Reg(kRegAddr2, a >> 16);
    };
    r.addrBlock = bank1 ? 0x100 : 0x10000;
    r.Issue = [&value](std::uint32_t) {
        OpState.read_d = value();
        return kSuccess;
    };
    return WalkRead(DeviceRange(), r, type);
}

int StatusCheck() {
    const std::uint32_t s = OpState.read_d;
    if (s & 0x10) {
        LogPrintf(" Word Program Error!");
        return kFailure;
    }
    if (s & 0x08) {
        LogPrintf(" Vpp Low Detect!");
        return kFailure;
    }
    return kSuccess;
}

int EraseStatusCheck() {
    if (OpState.read_d & 0x20) {
        LogPrintf(" Block Erase Error!");
        return kFailure;
    }
    return StatusCheck();
}

int GangWait(int tries, int all, const std::function<bool()>& ready, const std::function<int(int)>& step) {
    int socket = 0;
    if (GangIdx > 0) HwFunc.SelSocket(SocketOnly(socket));
    for (int n = 0; n < tries; ++n) {
        if (step)
            if (const int r = step(n); r != kSuccess) return r;
        if (!ready()) continue;
        if (GangIdx == 0) return kSuccess;
        if (socket == GangIdx) {
            HwFunc.SelSocket(all);
            return kSuccess;
        }
        HwFunc.SelSocket(SocketOnly(++socket));
    }
    return kFailure;
}

int TimedStep(int n) {
    if (ShowWaitTime(n) == kUserBreak) return kUserBreak;
    HwFunc.DelayMs(100);
    return kSuccess;
}

}  // namespace fennick::intel_latch
