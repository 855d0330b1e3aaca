#include "algo/serial/mx25_core.h"

#include <array>

#include "algo/serial/serial_flash.h"
#include "core/log.h"
#include "core/result.h"

namespace fennick {
namespace {

// clang-format off
constexpr Mx25SrLayout kLayouts[] = {
    {1, {"SRWD", "-R-", "-R-", "-R-", "BP1", "BP0", "WEL", "WIP"}, 0x8C, 0x00},
    {2, {"SRWD", "-R-", "-R-", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0x9C, 0x00},
    {3, {"SRWD", "QE", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xFC, 0x00},
    {4, {"SRWD", "CP", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xBC, 0x00},
    {5, {"WPEN", "-R-", "-R-", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0x9C, 0x00},
    {6, {"WPEN", "P/E", "-R-", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0x9C, 0x00},
    {7, {"WPEN", "-R-", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xBC, 0x00},
    {8, {"WPEN", "P/E", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xBC, 0x00},
    {9, {"WPEN", "QE", "-R-", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xDC, 0x00},
    {10, {"WPEN", "QE", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xFC, 0x00},
    {11, {"WPEN", "QE(1)", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xBC, 0x40},
    {12, {"-R-", "QE(1)", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0x3C, 0x40},
    {13, {"WPEN", "QE(OTP)", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xFC, 0x00},
    {14, {"SRWD", "QE(1)", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xBC, 0x40},
    {15, {"SWRD", "-R-", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xBC, 0x00},
};
// clang-format on

constexpr std::uint32_t kSpbTime = 100;

int WaitResult(int r) { return r == kWaitBreak ? kUserBreak : (r == kWaitReady ? kSuccess : kFailure); }

}  // namespace

Mx25Features DecodeMx25Features(std::uint32_t w) {
    Mx25Features f;
    f.srLayout = static_cast<int>(w & 0xF);
    f.config = static_cast<int>((w >> 4) & 0xF);
    f.security = static_cast<int>((w >> 8) & 0xF);
    f.otpCode = static_cast<int>((w >> 12) & 0xF);
    f.lockKind = static_cast<int>((w >> 16) & 0xF);
    f.spb = static_cast<int>((w >> 20) & 0xF);
    f.fastBoot = static_cast<int>((w >> 24) & 0xF);
    f.password = ((w >> 28) & 1) != 0;
    f.wpsel = ((w >> 29) & 1) != 0;
    f.variant30 = ((w >> 30) & 1) != 0;
    f.variant31 = ((w >> 31) & 1) != 0;
    return f;
}

const Mx25SrLayout* FindMx25SrLayout(int code, bool multiMode) {
    if (code >= 14 && !multiMode) return nullptr;
    for (const auto& l : kLayouts)
        if (l.code == code) return &l;
    return nullptr;
}

std::uint32_t Mx25OtpSize(int code) {
    switch (code) {
        case 1:
            return 64;
        case 2:
            return 512;
        case 3:
            return 1024;
        default:
            return 0;
    }
}

ExtraArea Mx25SecuredOtp(std::uint32_t size) {
    ExtraArea a;
    a.addrs = {0};
    a.regionSize = size;
    a.pageSize = size < 256 ? size : 256;
    a.enterCmd = kMx25EnterOtp;
    a.exitCmd = kMx25ExitOtp;
    a.readCmd = kSpiRead;
    a.programCmd = kSpiPageProgram;
    a.addrBytes = 3;
    return a;
}

FlashReg Mx25StatusReg(std::uint32_t svOffset, const Mx25SrLayout& layout) {
    FlashReg r = FlashRegOf("Status Register", kSpiReadStatus, kSpiWriteStatus, 1, svOffset, layout.defaultValue,
                            layout.editMask, 500);
    r.bitNames = layout.names;
    return r;
}

FlashReg Mx25ConfigReg(std::uint32_t svOffset, std::uint8_t mask) {
    // Written with the status register in front.
    return FlashRegOf("Configuration Register", kMx25ReadConfig, kSpiWriteStatus, 1, svOffset, 0, mask, 300);
}

FlashReg Mx25SecurityReg(std::uint32_t svOffset) {
    return FlashRegOf("Lock-down Secured OTP bit", kMx25ReadSecurity, kMx25LockDownOtp, 1, svOffset, 0, 0x02, 500);
}

FlashReg Mx25LockReg(std::uint32_t svOffset, int kind) {
    const std::uint64_t mask = kind == 1 ? 0x0006 : kind == 2 ? 0x0040 : kind == 3 ? 0x0044 : 0;
    return FlashRegOf("Lock Register", kMx25ReadLock, kMx25WriteLock, 2, svOffset, 0xFFFF, mask, 300);
}

FlashReg Mx25FastBootReg(std::uint32_t svOffset) {
    return FlashRegOf("Fast Boot Register", kMx25ReadFastBoot, kMx25WriteFastBoot, 4, svOffset, 0xFFFFFFFF, 0xFFFFFFFF,
                      300);
}

FlashReg Mx25PasswordReg(std::uint32_t svOffset) {
    return FlashRegOf("Password Register", kMx25ReadPassword, kMx25WritePassword, 8, svOffset, ~std::uint64_t{0},
                      ~std::uint64_t{0}, 300);
}

SectorProtect Mx25Spb(int map) {
    SectorProtect p;
    p.map = map;
    p.readCmd = kMx25ReadSpb;
    p.programCmd = kMx25WriteSpb;
    p.addrBytes = 4;
    p.zeroProtected = false;
    p.programTime = kSpbTime;
    return p;
}

int Mx25Command(FlashPort& port, std::uint8_t cmd, std::uint32_t time) {
    if (SendCmd(port, kSpiWriteEnable) != kSuccess || SendCmd(port, cmd) != kSuccess) return kFailure;
    return time == 0 ? kSuccess : WaitResult(port.WaitReady(time, false));
}

int Mx25WriteStatusConfig(FlashPort& port, std::uint8_t status, std::uint8_t config, std::uint32_t time) {
    const std::array<std::uint8_t, 2> b{status, config};
    return WaitResult(WriteRegWait(port, kSpiWriteStatus, b, time));
}

int Mx25Unprotect(FlashPort& port, std::uint8_t status, bool allBpUnprotected, std::uint32_t srTime, bool wpsel,
                  std::uint8_t security) {
    const std::uint8_t bp = status & kMx25BpBits;
    const bool locked = allBpUnprotected ? bp != kMx25BpBits : bp != 0;
    if (locked) {
        DbgPrintf("**Deivce locked(StatusReg:0x%02X)", status);
        const std::array<std::uint8_t, 1> b{static_cast<std::uint8_t>(allBpUnprotected ? kMx25BpBits : 0)};
        const int r = WaitResult(WriteRegWait(port, kSpiWriteStatus, b, srTime));
        if (r != kSuccess) return r;
    }
    if (wpsel && (security & kMx25WpselBit) != 0) {
        DbgPrintf("**WPSEL='1'");
        return Mx25Command(port, kMx25GlobalUnlock, 500);
    }
    return kSuccess;
}

}  // namespace fennick
