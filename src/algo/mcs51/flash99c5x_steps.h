// What the 99C52 (algorithm 168) and 99C58 (algorithm 169) routines share on
// the single-socket and the eight-socket programmers: the mode codes on
// P3.6, P3.7, P2.6 and P2.7, the supplies, pulse widths and counts of their
// steps, the port lines of the address, data and mode groups, and the
// security byte of a sector-security mode.
#pragma once

#include <array>
#include <cstdint>

#include "algo/mcs51/mcs51_socket.h"
#include "core/log.h"

namespace fennick::flash99c5x {

inline constexpr int kAddrGroup = 0, kDataGroup = 1, kModeGroup = 2;

// Mode codes on P3.6, P3.7, P2.6, P2.7 (bit 0 to bit 3).
inline constexpr int kModeLockStatus = 2, kModeErase169 = 4, kModeSignature = 8, kModePrewriteEntry = 9,
                     kModeEncTable = 10, kModeCode = 11, kModeSecurity = 12, kModePrewrite = 13, kModeErase = 14,
                     kModeLock1 = 15;

inline constexpr int kRestLevel = 50;
inline constexpr int kUnsecured = 3;  // 99C52 lock status without security
inline constexpr int kProgramPasses = 4;
inline constexpr int kSecModes = 6;  // sv99C5xSecMode 1..6

// Supplies of the 99C52 steps, 0.1 V.
inline constexpr int kVfyVcc = 55, kIdVcc = 50, kPrewriteVcc = 50, kEraseVcc = 50, kStatusVcc = 35, kBlankVcc = 37,
                     kClearedVcc = 38, kPassBlankVcc = 40;
inline constexpr int kErase169Vcc1 = 55;  // 99C58 sub-algorithm 1 erase supply

inline constexpr std::uint32_t kPrewritePulseUs = 40, kSecurityClearUs = 40;
inline constexpr std::uint32_t kSecurityErasePulseUs = 400000, kPassErasePulseUs = 100000;
inline constexpr std::uint8_t kSecurityEraseData = 0x08, kPassEraseData = 0xF0;
inline constexpr int kSecurityErasePulses = 8, kErasePasses168 = 8, kErasePasses169 = 5;
inline constexpr std::array<std::uint32_t, 2> kErase169PulseUs{10000, 100000};
inline constexpr int kErase169Pulses = 3;
inline constexpr std::uint32_t kLockPulseUs = 1000, kEncPulseUs = 100;
inline constexpr int kLockPulses = 10;

inline constexpr std::array<M51, 15> kAddrLines{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4,
                                                M51::P1_5, M51::P1_6, M51::P1_7, M51::P2_0, M51::P2_1,
                                                M51::P2_2, M51::P2_3, M51::P2_4, M51::P2_5, M51::P3_4};
inline constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                               M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};
inline constexpr std::array<M51, 4> kModeLines{M51::P3_6, M51::P3_7, M51::P2_6, M51::P2_7};

// The data byte of sector-security mode 1..6: bit mode + 1.
inline std::uint8_t SecurityByte(int mode) { return static_cast<std::uint8_t>(1u << (mode + 1)); }

// Modes 0..6 are offered; another is logged and refused.
inline bool ValidSecMode(int mode) {
    if (mode >= 0 && mode <= kSecModes) return true;
    LogPrintf("-Security mode %d is not offered", mode);
    return false;
}

// Program passes, each followed by a verify pass, until a verify pass holds,
// at most kProgramPasses pairs; after a good verify one more program pass,
// whose result counts. A program pass that fails ends it with its result, a
// confirmed abort in a verify pass with 3. verifyPass(pass) is told the
// pass, 1 to kProgramPasses.
template <class ProgramPass, class VerifyPass>
int ProgramUntilVerified(ProgramPass programPass, VerifyPass verifyPass) {
    int v = -1;
    for (int pass = 1; pass <= kProgramPasses; ++pass) {
        if (const int p = programPass(); p != 1) return p;
        v = verifyPass(pass);
        if (v == 1 || v == 3) break;
    }
    if (v != 1) return v == 3 ? 3 : -1;
    return programPass();
}

}  // namespace fennick::flash99c5x
