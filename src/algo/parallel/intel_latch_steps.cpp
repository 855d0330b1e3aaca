#include "algo/parallel/intel_latch_steps.h"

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

}  // namespace fennick::intel_latch
