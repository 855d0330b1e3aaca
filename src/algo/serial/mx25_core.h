// What the MX25-type serial flash share across their families (single-bit,
// multi-mode and octal parts): the packed feature word of the device rows,
// the status-register layouts, the registers beyond the status register
// (security, configuration, lock, fast boot, password), the secured OTP
// entered by its own command, the per-sector protection bits and the
// unprotect step before program and erase.
#pragma once

#include <array>
#include <cstdint>

#include "algo/serial/extra_area.h"
#include "algo/serial/flash_port.h"
#include "algo/serial/flash_register.h"
#include "algo/serial/sector_protect.h"

namespace fennick {

// Commands of the MX25 register set.
inline constexpr std::uint8_t kMx25EnterOtp = 0xB1;
inline constexpr std::uint8_t kMx25ExitOtp = 0xC1;
inline constexpr std::uint8_t kMx25ReadSecurity = 0x2B;
inline constexpr std::uint8_t kMx25LockDownOtp = 0x2F;
inline constexpr std::uint8_t kMx25ReadConfig = 0x15;
inline constexpr std::uint8_t kMx25ReadConfig2 = 0x71;
inline constexpr std::uint8_t kMx25WriteConfig2 = 0x72;
inline constexpr std::uint8_t kMx25ReadLock = 0x2D;
inline constexpr std::uint8_t kMx25WriteLock = 0x2C;
inline constexpr std::uint8_t kMx25ReadFastBoot = 0x16;
inline constexpr std::uint8_t kMx25WriteFastBoot = 0x17;
inline constexpr std::uint8_t kMx25EraseFastBoot = 0x18;
inline constexpr std::uint8_t kMx25ReadPassword = 0x27;
inline constexpr std::uint8_t kMx25WritePassword = 0x28;
inline constexpr std::uint8_t kMx25ReadSpb = 0xE2;
inline constexpr std::uint8_t kMx25WriteSpb = 0xE3;
inline constexpr std::uint8_t kMx25EraseAllSpb = 0xE4;
inline constexpr std::uint8_t kMx25GlobalUnlock = 0x98;
inline constexpr std::uint8_t kMx25SetWpsel = 0x68;
inline constexpr std::uint8_t kMx25EnterQpi = 0x35;
inline constexpr std::uint8_t kMx25ExitQpi = 0xF5;
inline constexpr std::uint8_t kMx25WpselBit = 0x80;  // of the security register
inline constexpr std::uint8_t kMx25BpBits = 0x3C;    // BP0-BP3 of the status register
inline constexpr std::uint32_t kMx25Config2Addr = 0x60000000;

// The feature word of a device row, field by field.
struct Mx25Features {
    int srLayout = 0;   // bits 0-3: status-register layout, 0 none
    int config = 0;     // bits 4-7 (configuration registers; see the families)
    int security = 0;   // bits 8-11: security register with its lock-down bit
    int otpCode = 0;    // bits 12-15: secured OTP size code
    int lockKind = 0;   // bits 16-19: lock-register kind
    int spb = 0;        // bits 20-23: per-sector protection bits
    int fastBoot = 0;   // bits 24-27
    bool password = false;  // bit 28
    bool wpsel = false;     // bit 29
    bool variant30 = false, variant31 = false;
};
Mx25Features DecodeMx25Features(std::uint32_t word);

// A status-register layout: bit names (most significant first), the bits the
// user may change and the factory value.
struct Mx25SrLayout {
    int code;
    std::array<const char*, 8> names;
    std::uint8_t editMask;
    std::uint8_t defaultValue;
};
// Layouts 1-13 of every MX25 family; `multiMode` adds 14 and 15 of the
// multi-mode parts. Null for a code outside the list.
const Mx25SrLayout* FindMx25SrLayout(int code, bool multiMode);

// Size of the secured OTP of a size code: 64, 512 or 1,024 bytes; 0 for a
// code outside the list.
std::uint32_t Mx25OtpSize(int code);
// The secured OTP as an extra area: entered by 0xB1, left by 0xC1, one region
// at OTP address 0, programmed in pages of 256 bytes (or whole below that).
ExtraArea Mx25SecuredOtp(std::uint32_t size);

// Registers of a family at its settings offsets.
FlashReg Mx25StatusReg(std::uint32_t svOffset, const Mx25SrLayout& layout);
FlashReg Mx25ConfigReg(std::uint32_t svOffset, std::uint8_t mask);
FlashReg Mx25SecurityReg(std::uint32_t svOffset);
// Lock register of kind 1, 2 or 3 (compare masks 0x0006, 0x0040, 0x0044).
FlashReg Mx25LockReg(std::uint32_t svOffset, int kind);
FlashReg Mx25FastBootReg(std::uint32_t svOffset);
FlashReg Mx25PasswordReg(std::uint32_t svOffset);
// The per-sector protection bits over a sector map: a non-zero byte is a
// protected sector.
SectorProtect Mx25Spb(int map);

// Write enable, a command alone and the wait. 1, -1 or 3.
int Mx25Command(FlashPort& port, std::uint8_t cmd, std::uint32_t time);
// Status and configuration register written together (0x01 with two bytes).
int Mx25WriteStatusConfig(FlashPort& port, std::uint8_t status, std::uint8_t config, std::uint32_t time);

// Before program and erase: a status register with block-protect bits set is
// written 0 (or, with `allBpUnprotected`, the part that counts as unprotected
// with all four set, 0x3C); then, when WPSEL is set in the security register,
// the global unlock. 1, -1 or 3.
int Mx25Unprotect(FlashPort& port, std::uint8_t status, bool allBpUnprotected, std::uint32_t srTime, bool wpsel,
                  std::uint8_t security);

}  // namespace fennick
