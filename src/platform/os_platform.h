// The classification of the operating system that chooses the USB driver set,
// with the rule written once over plain version facts so that it can be checked
// for every case. Codes: 0 unknown, 1 the oldest NT-family system on x86,
// 2 a recent system on x86, 3 a recent system on x64, 4 the middle generation on
// x86, 5 the middle generation on x64.
#pragma once

namespace fennick {

enum class CpuArch { Bits32, Bits64, Other };  // the processor's word size

struct OsVersionFacts {
    bool known = false;  // the version query answered
    bool ntFamily = false;
    int major = 0;
    int minor = 0;
    CpuArch arch = CpuArch::Other;
};

int ClassifyOsPlatform(const OsVersionFacts& facts);

// The facts of the running system. On Linux the kernel counts as a recent
// system, so a 64-bit processor classifies as 3 and takes the vendor-class
// driver set.
OsVersionFacts QueryOsVersion();
int GetOsPlatform();

// True on the platforms that use the vendor-class driver set (3 and 5).
bool PlatformUsesVendorClassDriver(int platform);

}  // namespace fennick
