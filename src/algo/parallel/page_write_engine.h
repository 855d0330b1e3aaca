// Page-write EEPROMs and flash with software data protection on the
// bus-engine models, byte-wide and word-wide, and the many-time-programmable
// byte-wide flash programmed like an EPROM.
#pragma once

#include <cstdint>

namespace fennick {

inline constexpr int kAlgoPageWriteWord = 5;
inline constexpr int kAlgoPageWriteByte = 502;
inline constexpr int kAlgoMtpFlash = 76;

// Adds the families' records to the bus-engine table.
void RegisterPageWriteEngine();

// The boot-block lockout of the byte-wide flash: the state of both boot
// blocks to the main log, and the lockout of one (2 the lower, 3 the upper;
// 4 the unlock command). 1, or -1.
int BootBlockLockoutShow();
int BootBlockLockoutSet(int type);
// The two lockout state bytes (FEh open, FFh locked) as the main log shows them.
void LogBootBlockLockout(std::uint8_t lower, std::uint8_t upper);

}  // namespace fennick
