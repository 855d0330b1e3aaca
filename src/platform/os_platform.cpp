#include "platform/os_platform.h"

#include <sys/utsname.h>

#include <cstring>

namespace fennick {

int ClassifyOsPlatform(const OsVersionFacts& f) {
    if (!f.known || !f.ntFamily || f.major <= 4) return 0;
    if (f.major >= 6) return f.arch == CpuArch::Bits64 ? 3 : f.arch == CpuArch::Bits32 ? 2 : 0;
    if (f.major == 5 && f.minor == 2) return f.arch == CpuArch::Bits64 ? 5 : f.arch == CpuArch::Bits32 ? 4 : 0;
    if (f.major == 5 && f.minor == 1) return 4;
    if (f.major == 5 && f.minor == 0) return 1;
    return 0;
}

OsVersionFacts QueryOsVersion() {
    OsVersionFacts f;
    utsname u{};
    if (uname(&u) != 0) return f;
    f.known = true;
    f.ntFamily = true;
    f.major = 6;
    f.minor = 0;
    if (std::strcmp(u.machine, "x86_64") == 0 || std::strcmp(u.machine, "aarch64") == 0 ||
        std::strcmp(u.machine, "ppc64le") == 0 || std::strcmp(u.machine, "riscv64") == 0 ||
        std::strcmp(u.machine, "s390x") == 0)
        f.arch = CpuArch::Bits64;
    else if (u.machine[0] == 'i' || std::strncmp(u.machine, "arm", 3) == 0)
        f.arch = CpuArch::Bits32;
    return f;
}

int GetOsPlatform() { return ClassifyOsPlatform(QueryOsVersion()); }

bool PlatformUsesVendorClassDriver(int platform) { return platform == 3 || platform == 5; }

}  // namespace fennick
