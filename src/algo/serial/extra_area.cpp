#include "algo/serial/extra_area.h"

#include <algorithm>
#include <span>

#include "algo/serial/serial_flash.h"
#include "core/log.h"
#include "core/result.h"
#include "engine/op_state.h"

namespace fennick {
namespace {

constexpr int kTypeRead = 2;

int WaitResult(int r) { return r == kWaitBreak ? kUserBreak : (r == kWaitReady ? kSuccess : kFailure); }

int ReadRegion(FlashPort& port, const ExtraArea& a, std::uint32_t addr, std::uint32_t skip, std::uint32_t bufAddr,
               int type) {
    std::vector<std::uint8_t> data(a.regionSize);
    SpiFrame f;
    f.cmd = a.readCmd;
    f.addrBytes = a.addrBytes;
    f.addr = addr;
    f.dummyBytes = a.dummyBytes;
    f.lines = a.lines;
    f.in = data;
    if (port.Transfer(f) != kSuccess) return kFailure;
    if (type == kTypeRead) skip = 0;
    if (skip >= data.size()) return kSuccess;
    return CheckExtraBytes(bufAddr + skip, std::span(data).subspan(skip), type);
}

int ProgramRegion(FlashPort& port, const ExtraArea& a, std::uint32_t addr, std::uint32_t skip, std::uint32_t bufAddr) {
    if (skip >= a.regionSize) return kSuccess;
    const auto blank = static_cast<std::uint8_t>(OpState.blankchar);
    if (a.skipBlankRegions) {
        const auto all = ExtraBytes(bufAddr, a.regionSize);
        if (std::all_of(all.begin(), all.end(), [blank](std::uint8_t b) { return b == blank; })) return kSuccess;
    }
    const std::uint32_t page = a.pageSize == 0 ? a.regionSize : a.pageSize;
    for (const Chunk& c : PageChunks(skip, a.regionSize - 1, page)) {
        const auto bytes = ExtraBytes(bufAddr + c.start, c.count);
        if (SendCmd(port, kSpiWriteEnable) != kSuccess) return kFailure;
        SpiFrame f;
        f.cmd = a.programCmd;
        f.addrBytes = a.addrBytes;
        f.addr = addr + c.start;
        f.lines = a.lines;
        f.out = bytes;
        f.program = true;
        if (port.Transfer(f) != kSuccess) return kFailure;
        const int r = WaitResult(port.WaitReady(a.programTime, false));
        if (r != kSuccess) {
            DbgPrintf("ExtMemory Addr:%X failed", addr + c.start);
            return r;
        }
    }
    return kSuccess;
}

int EraseRegion(FlashPort& port, const ExtraArea& a, std::uint32_t addr) {
    if (SendCmd(port, kSpiWriteEnable) != kSuccess) return kFailure;
    SpiFrame f;
    f.cmd = a.eraseCmd;
    f.addrBytes = a.addrBytes;
    f.addr = addr;
    if (port.Transfer(f) != kSuccess) return kFailure;
    const int r = WaitResult(port.WaitReady(a.eraseTime, false));
    if (r != kSuccess) DbgPrintf("ExtMemory erase Addr:%X failed", addr);
    return r;
}

}  // namespace

int RunExtraArea(FlashPort& port, const ExtraArea& area, int op, int type, std::uint32_t bufAddr) {
    if (op == kSfErase && area.eraseCmd == 0) return kSuccess;
    if (area.enterCmd != 0 && SendCmd(port, area.enterCmd) != kSuccess) return kFailure;
    int r = kSuccess;
    std::uint32_t skip = area.factoryBytes;
    for (std::uint32_t addr : area.addrs) {
        if (op == kSfProgram)
            r = ProgramRegion(port, area, addr, skip, bufAddr);
        else if (op == kSfErase)
            r = EraseRegion(port, area, addr);
        else
            r = ReadRegion(port, area, addr, skip, bufAddr, type);
        if (r != kSuccess) break;
        skip = skip > area.regionSize ? skip - area.regionSize : 0;
        bufAddr += area.regionSize;
    }
    if (area.exitCmd != 0 && SendCmd(port, area.exitCmd) != kSuccess && r == kSuccess) r = kFailure;
    return r;
}

}  // namespace fennick
