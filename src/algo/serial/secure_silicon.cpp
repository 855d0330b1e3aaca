#include "algo/serial/secure_silicon.h"

#include <algorithm>
#include <vector>

#include "algo/serial/serial_flash.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/result.h"

namespace fennick {
namespace {

constexpr std::uint8_t kRead = 0x4B, kProgram = 0x42;

}  // namespace

int ReadSecureSilicon(FlashPort& port, const SecureSilicon& region, int type) {
    std::vector<std::uint8_t> data(region.size);
    SpiFrame f;
    f.cmd = kRead;
    f.addrBytes = region.addrBytes;
    f.dummyBytes = 1;
    f.in = data;
    if (port.Transfer(f) != kSuccess) return kFailure;
    if (type == 2) return CheckExtraBytes(CurDev.Size, data, type);
    return CheckExtraBytes(CurDev.Size + region.factory, std::span(data).subspan(region.factory), type);
}

int ProgramSecureSilicon(FlashPort& port, const SecureSilicon& region) {
    auto bytes = ExtraBytes(CurDev.Size, region.size);
    std::fill_n(bytes.begin(), std::min(region.factory, region.size), 0xFF);
    const std::uint32_t page = std::max<std::uint32_t>(region.page, 1);
    for (std::uint32_t at = 0; at < region.size; at += page) {
        const auto chunk = std::span(bytes).subspan(at, std::min(page, region.size - at));
        if (region.skipBlank && std::all_of(chunk.begin(), chunk.end(), [](std::uint8_t b) { return b == 0xFF; }))
            continue;
        if (SendCmd(port, kSpiWriteEnable) != kSuccess) return kFailure;
        SpiFrame f;
        f.cmd = kProgram;
        f.addrBytes = region.addrBytes;
        f.addr = at;
        f.out = chunk;
        f.program = true;
        if (port.Transfer(f) != kSuccess) return kFailure;
        const int r = port.WaitReady(region.waitTime, false);
        if (r != kWaitReady) {
            DbgPrintf("ExtMemory Addr:%X failed", at);
            return r == kWaitBreak ? kUserBreak : kFailure;
        }
    }
    return kSuccess;
}

}  // namespace fennick
