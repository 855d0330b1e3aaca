#include "algo/serial/flash_register.h"

#include <fmt/printf.h>

#include <algorithm>
#include <vector>

#include "algo/serial/serial_flash.h"
#include "core/log.h"
#include "core/result.h"
#include "core/sv_record.h"

namespace fennick {
namespace {

constexpr int kTypeRead = 2, kTypeVerify = 3;

int Width(const FlashReg& reg) { return std::clamp(reg.width, 1, 8); }

}  // namespace

std::uint64_t RegOption(const FlashReg& reg) {
    std::uint64_t v = 0;
    const int w = Width(reg);
    for (int i = 0; i < w; ++i)
        v |= static_cast<std::uint64_t>(SvRecord.bytes[reg.svOffset + static_cast<std::uint32_t>(i)]) << (8 * i);
    return v;
}

void SetRegOption(const FlashReg& reg, std::uint64_t value) {
    const int w = Width(reg);
    for (int i = 0; i < w; ++i)
        SvRecord.bytes[reg.svOffset + static_cast<std::uint32_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

int ReadFlashReg(FlashPort& port, const FlashReg& reg, std::uint64_t& value) {
    if (reg.readCmd == 0) return kFailure;
    std::vector<std::uint8_t> in(static_cast<std::size_t>(Width(reg)));
    SpiFrame f;
    f.cmd = reg.readCmd;
    f.addrBytes = reg.addrBytes;
    f.addr = reg.addr;
    f.dummyBytes = reg.dummyBytes;
    f.in = in;
    if (port.Transfer(f) != kSuccess) return kFailure;
    value = 0;
    for (std::size_t i = 0; i < in.size(); ++i) value |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    return kSuccess;
}

int WriteFlashReg(FlashPort& port, const FlashReg& reg, std::uint64_t value) {
    if (reg.writeCmd == 0) return kFailure;
    if (reg.writeEnable && SendCmd(port, kSpiWriteEnable) != kSuccess) return kFailure;
    const int w = Width(reg);
    std::vector<std::uint8_t> out;
    SpiFrame f;
    f.cmd = reg.writeCmd;
    if (reg.valueAsAddress) {
        // The value goes out as the address, most significant byte first.
        f.addrBytes = w;
        f.addr = static_cast<std::uint32_t>(value);
    } else {
        for (int i = 0; i < w; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        f.addrBytes = reg.addrBytes;
        f.addr = reg.addr;
        f.out = out;
    }
    if (port.Transfer(f) != kSuccess) return kFailure;
    if (reg.writeTime == 0) return kSuccess;
    const int r = port.WaitReady(reg.writeTime, false);
    if (r == kWaitBreak) return kUserBreak;
    return r == kWaitReady ? kSuccess : kFailure;
}

int CmpFlashReg(const FlashReg& reg, std::uint64_t chip, std::uint64_t mask, int type) {
    const std::uint64_t all = WidthMask(Width(reg));
    chip &= all;
    if (type == kTypeRead) {
        SetRegOption(reg, chip);
        return kSuccess;
    }
    if (type != kTypeVerify) return kSuccess;
    const std::uint64_t option = RegOption(reg);
    if (((chip ^ option) & mask & all) == 0) return kSuccess;
    const int w = Width(reg);
    const int digits = w == 1 ? 2 : (w == 2 ? 4 : (w <= 4 ? 8 : 16));
    const auto hex = [digits](std::uint64_t v) { return fmt::sprintf("0x%0*llX", digits, static_cast<unsigned long long>(v)); };
    DbgPrintf("Device Registger:%s", hex(chip).c_str());
    DbgPrintf("Buffer Registger:%s", hex(option).c_str());
    DbgPrintf("Mask:%s", hex(mask & all).c_str());
    return kFailure;
}

}  // namespace fennick
