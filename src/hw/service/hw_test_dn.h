// The Dunmere's own service routines: the test of its 40 socket pins (drive,
// programming supply, VCC and ground switches, each pin in turn with every
// pin read back), and the signature read of a byte-wide EPROM or flash of
// 24, 28 or 32 pins that its automatic device selection uses.
#pragma once

#include <string>

namespace fennick {

// Runs the four scans, logs each verdict and the overall one, sounds it,
// and leaves the programmer reset with the device's logic reloaded.
void HwTestDn();

// The marks of the last run's scans, one line of 40 a scan (tests).
const std::string& HwTestLineOf(int scan);

// Reads the manufacturer and device codes of the chip in the socket for a
// pin count of 32, 28 or 24. Any other count (none chosen) is refused with a
// log line before anything is switched: 1 or -1.
int ReadIdDn(int pins, int* mfg, int* dev);

}  // namespace fennick
