// 5 V flash 8051 parts with a watchdog power-on-reset bit (bit 3 of the
// byte at FCh of the signature space), single socket (algorithm 330): no
// programming voltage, ALE/PROG held low until the ready line P3.2 rises,
// three lock levels, an encryption table that scrambles reads.
#pragma once

namespace fennick {

inline constexpr int kAlgoWatchdogFlash = 330;

void RegisterWatchdogFlash();

}  // namespace fennick
