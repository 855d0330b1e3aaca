#include "algo/serial/any_register.h"

#include <array>

#include "algo/serial/serial_flash.h"
#include "core/log.h"
#include "core/result.h"

namespace fennick {
namespace {

constexpr int kTypeRead = 2, kTypeVerify = 3;

std::uint64_t WidthMask(int bytes) { return bytes >= 8 ? ~0ull : ((1ull << (8 * bytes)) - 1); }

}  // namespace

AnyRegIo AnyRegSpi(FlashPort& port, int addrBytes, std::uint32_t pollTime) {
    AnyRegIo io;
    io.read = [&port, addrBytes](std::uint32_t addr) {
        std::array<std::uint8_t, 1> b{};
        SpiFrame f;
        f.cmd = kSpiReadAnyReg;
        f.addrBytes = addrBytes;
        f.addr = addr;
        f.dummyBytes = 1;
        f.in = b;
        if (port.Transfer(f) != kSuccess) return -1;
        return static_cast<int>(b[0]);
    };
    io.write = [&port, addrBytes, pollTime](std::uint32_t addr, std::uint8_t value) {
        const std::array<std::uint8_t, 1> b{value};
        if (SendCmd(port, kSpiWriteEnable) != kSuccess) return kFailure;
        SpiFrame f;
        f.cmd = kSpiWriteAnyReg;
        f.addrBytes = addrBytes;
        f.addr = addr;
        f.out = b;
        if (port.Transfer(f) != kSuccess) return kFailure;
        // A volatile copy takes the value at once, with no write cycle to
        // wait for (and may have changed the interface the status is read in).
        if (addr >= kVolatileRegOffset) return kSuccess;
        const int r = port.WaitReady(pollTime, false);
        return r == kWaitReady ? kSuccess : (r == kWaitBreak ? kUserBreak : kFailure);
    };
    return io;
}

std::uint64_t SvSlot::Get() const {
    if (width == 0) return 0;
    std::uint64_t v = 0;
    for (int i = 0; i < width; ++i) v |= static_cast<std::uint64_t>(SvRecord.bytes[offset + static_cast<std::uint32_t>(i)]) << (8 * i);
    return v;
}

void SvSlot::Set(std::uint64_t value) const {
    for (int i = 0; i < width; ++i)
        SvRecord.bytes[offset + static_cast<std::uint32_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

int ReadAnyReg(const AnyRegIo& io, const AnyReg& reg, std::uint64_t& value) {
    std::uint64_t v = 0;
    for (int i = 0; i < reg.bytes; ++i) {
        const int b = io.read(reg.addr + static_cast<std::uint32_t>(i));
        if (b < 0) {
            DbgPrintf("%s read failed", reg.name);
            return kFailure;
        }
        v |= static_cast<std::uint64_t>(b) << (8 * i);
    }
    value = v & reg.bitsMask;
    return kSuccess;
}

int WriteAnyReg(const AnyRegIo& io, const AnyReg& reg, std::uint64_t value) {
    for (int i = 0; i < reg.bytes; ++i) {
        const int r = io.write(reg.addr + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(value >> (8 * i)));
        if (r != kSuccess) {
            DbgPrintf("%s write failed", reg.name);
            return r;
        }
    }
    return kSuccess;
}

int ReadAnyRegs(const AnyRegIo& io, std::span<const AnyReg> regs, std::span<std::uint64_t> values) {
    for (std::size_t i = 0; i < regs.size() && i < values.size(); ++i)
        if (ReadAnyReg(io, regs[i], values[i]) != kSuccess) return kFailure;
    return kSuccess;
}

int CompareAnyRegs(std::span<const AnyReg> regs, std::span<const std::uint64_t> chip, int type) {
    for (std::size_t i = 0; i < regs.size() && i < chip.size(); ++i) {
        const AnyReg& reg = regs[i];
        std::uint64_t option = reg.option.Get();
        const int r = CmpRegValue(chip[i], option, reg.cmpMask, reg.option.width, type);
        if (type == kTypeRead) reg.option.Set(option);
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

int WriteAnyRegs(const AnyRegIo& io, std::span<const AnyReg> regs, std::span<const std::uint64_t> chip,
                 bool onlyChanged) {
    for (std::size_t i = 0; i < regs.size(); ++i) {
        const AnyReg& reg = regs[i];
        const std::uint64_t want = reg.option.Get() & reg.bitsMask;
        if (onlyChanged && i < chip.size() && chip[i] == want) continue;
        const int r = WriteAnyReg(io, reg, want);
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

void DefaultAnyRegs(std::span<const AnyReg> regs) {
    for (const AnyReg& reg : regs) reg.option.Set(reg.factory);
}

int CmpRegValue(std::uint64_t chip, std::uint64_t& option, std::uint64_t mask, int width, int type) {
    if (width <= 0) width = 8;
    if (type == kTypeRead) {
        option = chip & WidthMask(width);
        return kSuccess;
    }
    if (type == kTypeVerify && ((chip ^ option) & mask & WidthMask(width)) != 0) {
        // The 64-bit registers hold passwords: their values stay out of the log.
        if (width >= 8) {
            DbgPrintf("Device and buffer register differ");
            return kFailure;
        }
        const int digits = width * 2;
        DbgPrintf("Device Registger:0x%0*llX", digits, static_cast<unsigned long long>(chip));
        DbgPrintf("Buffer Registger:0x%0*llX", digits, static_cast<unsigned long long>(option));
        DbgPrintf("Mask:0x%0*llX", digits, static_cast<unsigned long long>(mask & WidthMask(width)));
        return kFailure;
    }
    return kSuccess;
}

}  // namespace fennick
