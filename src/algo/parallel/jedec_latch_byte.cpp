#include "algo/parallel/jedec_latch_byte.h"

#include "buffer/device_buffer.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"

namespace fennick::latch {
namespace {

// Register 1 at each 256-byte block, register 2 at each 64 KB bank; both at
// the walk's first address, so that a range that starts past a boundary
// works on its own cells.
std::function<void(std::uint32_t)> HighAddress(const JedecLatch& bus) {
    return [&bus, first = true](std::uint32_t a) mutable {
        bus.Write(kRegAddr1, static_cast<int>((a >> 8) & 0xFF));
        if (first || (a & 0xFFFF) == 0) bus.Write(kRegAddr2, static_cast<int>((a >> 16) & 0xFF));
        first = false;
    };
}

}  // namespace

int ReadBytes(const JedecLatch& bus, int type) {
    CellReader r;
    r.width = 8;
    r.addrBlock = 0x10000;
    r.SetAddress = [&bus](std::uint32_t a) { bus.Write(kRegAddr2, static_cast<int>((a >> 16) & 0xFF)); };
    r.Issue = [&bus](std::uint32_t) {
        OpState.read_d = static_cast<std::uint32_t>(bus.ReadReg(kRegData) & 0xFF);
        return kSuccess;
    };
    return WalkRead(DeviceRange(), r, type);
}

int ProgramBytes(const JedecLatch& bus, const std::function<int(std::uint32_t, std::uint8_t)>& program) {
    CellWriter w;
    w.width = 8;
    w.skipBlank = true;
    w.addrBlock = 0x100;
    w.SetAddress = HighAddress(bus);
    w.Cell = [&](std::uint32_t a) { return program(a, static_cast<std::uint8_t>(OpState.pgm_d & 0xFF)); };
    return WalkProgram(DeviceRange(), w);
}

int ProgramPages(const JedecLatch& bus, int cells,
                 const std::function<int(std::uint32_t, std::span<const std::uint32_t>)>& program) {
    if (cells <= 0) return kFailure;
    CellWriter w;
    w.width = 8;
    w.pageCells = cells;
    w.addrBlock = 0x100;
    w.SetAddress = HighAddress(bus);
    w.Page = program;
    return WalkProgram(DeviceRange(), w);
}

int EraseBySocket(const JedecLatch& bus, int steps, const std::function<bool()>& ready) {
    int socket = 0;
    for (int step = 1; step <= steps; ++step) {
        if (ShowWaitTime(step) == kUserBreak) return kUserBreak;
        HwFunc.DelayMs(100);
        bus.SocketOnly(socket);
        if (!ready()) continue;
        if (socket >= GangIdx) return kSuccess;
        ++socket;
    }
    return kFailure;
}

int LatchProtectBus::Read(std::span<std::uint16_t> words) {
    for (auto& w : words) w = static_cast<std::uint16_t>(ReadByte());
    return kSuccess;
}
void LatchProtectBus::Pin(int pin, int level) { HwFunc.SetPin(pin, level); }
void LatchProtectBus::HighVoltage(int pin, bool on) {
    if (pin) HwFunc.VppPin(pin, on ? 1 : 0);
}
void LatchProtectBus::Level(int channel, int level) { HwFunc.SetLevel(channel, level); }
void LatchProtectBus::DelayUs(std::uint32_t units) { HwFunc.Delay(units); }
void LatchProtectBus::DelayMs(std::uint32_t ms) { HwFunc.DelayMs(ms); }

}  // namespace fennick::latch
