// 5 V flash 8051 parts with a watchdog power-on-reset bit (bit 3 of the
// byte at FCh of the signature space) on the eight-socket programmer
// (algorithm 330): no programming voltage, ALE/PROG held low until the
// ready line P3.2 rises, one lock level of the encryption dialog, encrypted
// reads. Every chip is written at once; each is read through its own select
// line.
#pragma once

namespace fennick {

void RegisterWatchdogGang();

}  // namespace fennick
