// The Intel command set of parallel flash, apart from the bus that carries
// it: one command byte on the low data lines (the address matters only where
// a command names a block), the status register the part reads after a
// program, erase or lock command, and its identifier space. The bus-engine
// families and the USB families write their flows with these values.
#pragma once

#include <cstdint>

namespace fennick {

// Command bytes.
inline constexpr std::uint8_t kIntelReadArray = 0xFF;
inline constexpr std::uint8_t kIntelReadId = 0x90;
inline constexpr std::uint8_t kIntelReadStatus = 0x70;
inline constexpr std::uint8_t kIntelClearStatus = 0x50;
inline constexpr std::uint8_t kIntelProgram = 0x40;
inline constexpr std::uint8_t kIntelEraseSetup = 0x20;
inline constexpr std::uint8_t kIntelConfirm = 0xD0;
inline constexpr std::uint8_t kIntelWriteBuffer = 0xE8;
inline constexpr std::uint8_t kIntelLockSetup = 0x60;
inline constexpr std::uint8_t kIntelLockBlock = 0x01;
inline constexpr std::uint8_t kIntelUnlock = 0xD0;  // after 60h: clear the lock bits (or the block's)
inline constexpr std::uint8_t kIntelChipEraseSetup = 0x30;
inline constexpr std::uint8_t kIntelEfpSetup = 0x30;   // enhanced factory programming
inline constexpr std::uint8_t kIntelBefpSetup = 0x80;  // buffered enhanced factory programming
inline constexpr std::uint8_t kIntelClearNvProtect = 0x26;

// Status register bits.
inline constexpr std::uint16_t kIntelReady = 0x80;
inline constexpr std::uint16_t kIntelEraseError = 0x20;
inline constexpr std::uint16_t kIntelProgramError = 0x10;
inline constexpr std::uint16_t kIntelVppLow = 0x08;
inline constexpr std::uint16_t kIntelBlockLocked = 0x02;

// Identifier space after 90h, offsets from a block's start: the maker, the
// device, the block's lock bit; the protection register from 80h.
inline constexpr std::uint32_t kIntelIdMaker = 0;
inline constexpr std::uint32_t kIntelIdDevice = 1;
inline constexpr std::uint32_t kIntelIdLock = 2;
inline constexpr std::uint32_t kIntelIdProtLock = 0x80;
inline constexpr std::uint32_t kIntelIdProtLast = 0x88;

// A finished erase that the part reports as failed (the erase-error bit,
// which a locked block or a low programming supply also sets).
constexpr bool IntelEraseFailed(std::uint16_t status) { return (status & kIntelEraseError) != 0; }
// A finished program or lock command that failed.
constexpr bool IntelWriteFailed(std::uint16_t status) {
    return (status & (kIntelEraseError | kIntelProgramError)) != 0;
}

}  // namespace fennick
