#include "algo/parallel/bus_register.h"

#include "algo/parallel/latch_walk.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/result.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"

namespace fennick::latch {

int FrameVcc(int mode) {
    OpState.VCCP = mode == kModeProgram ? static_cast<int>(pg.Vccp / 10) : OpState.VCCV;
    return OpState.VCCP;
}

std::vector<Step> FrameUp(const FrameUpSpec& s) {
    std::vector<Step> up = {s.pull ? PullMode(s.pullMode) : Step{}, SupplyLevels(s.ch1, s.ch2), GroundOn(), Wait(100)};
    up.insert(up.end(), s.afterGround.begin(), s.afterGround.end());
    up.insert(up.end(), {LoadStartAddress(), Sockets(kGateAllOff), Reg(kRegControl, s.idle),
                         RegIf(s.readMode >= 0, kRegReadMode, s.readMode)});
    up.insert(up.end(), s.beforeVcc.begin(), s.beforeVcc.end());
    up.push_back(VccOn());
    up.push_back(Wait(s.vccWaitMs));
    up.insert(up.end(), s.afterVcc.begin(), s.afterVcc.end());
    return up;
}

std::vector<Step> FrameDown(int idle, bool reset) {
    std::vector<Step> down = {Reg(kRegControl, idle), Sockets(kGateAllOff), VccOff(), GroundOff()};
    if (reset) down.push_back(HwReset());
    return down;
}

int FrameRead(const JedecLatch& bus, const FrameReadSpec& spec, int type) {
    if (!spec.modeLast) bus.Write(kRegReadMode, spec.readMode);
    bus.SocketOnly(OpState.SocketNo);
    if (spec.readCode >= 0) bus.Control(spec.readCode);
    if (spec.modeLast) bus.Write(kRegReadMode, spec.readMode);
    const AddrRange range = spec.range.value_or(DeviceRange());
    std::uint16_t value = 0;
    CellReader r;
    r.width = spec.width;
    r.addrBlock = 1;
    r.SetAddress = [&](std::uint32_t a) {
        const bool first = a == range.first;
        if (spec.bank2 && (first || (a & 0xFFFF) == 0)) bus.Write(kRegAddr2, static_cast<int>((a >> 16) & 0xFF));
        if (spec.atBlock && (first || (spec.block && a % spec.block == 0))) spec.atBlock(a);
    };
    r.Issue = [&](std::uint32_t) {
        value = bus.ReadData();
        if (spec.width <= 8) value &= 0xFF;
        return kSuccess;
    };
    r.Value = [&] { return static_cast<std::uint32_t>(value); };
    return WalkRead(range, r, type);
}

int FrameProgram(const JedecLatch& bus, const FrameProgramSpec& spec, const std::function<int(std::uint32_t)>& cell) {
    bool first = true;
    CellWriter w;
    w.width = spec.width;
    w.addrBlock = 1;
    w.SetAddress = [&](std::uint32_t a) {
        if (spec.bank1 && (first || (a & 0xFF) == 0)) bus.Write(kRegAddr1, static_cast<int>((a >> 8) & 0xFF));
        if (spec.bank2 && (first || (a & 0xFFFF) == 0)) bus.Write(kRegAddr2, static_cast<int>((a >> 16) & 0xFF));
        if (spec.atBlock && (first || (spec.block && a % spec.block == 0))) spec.atBlock(a);
        first = false;
    };
    w.Cell = cell;
    return WalkProgram(spec.range.value_or(DeviceRange()), w);
}

bool GangReadBack(const JedecLatch& bus, int restGate, const std::function<std::uint16_t()>& read,
                  std::uint16_t expect) {
    if (GangIdx <= 0) return read() == expect;
    bool ok = true;
    for (int s = 0; s <= GangIdx; ++s) {
        bus.SocketOnly(s);
        if (read() != expect) ok = false;
    }
    bus.Gate(restGate);
    return ok;
}

void ByteProgramCycles(const JedecLatch& bus, std::uint8_t value, bool bypass) {
    if (!bypass) {
        bus.Write(kRegData, 0xAA);
        bus.Write(kRegData, 0x55);
    }
    bus.Write(kRegData, 0xA0);
    bus.Write(kRegData, value);
}

bool PollTries(int tries, const std::function<bool()>& done) {
    for (int n = 0; n < tries; ++n)
        if (done()) return true;
    return false;
}

}  // namespace fennick::latch
