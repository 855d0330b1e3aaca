#include "algo/mcs51/watchdog_por.h"

#include "core/log.h"
#include "core/sv_fields.h"
#include "engine/operations.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

constexpr int kAddrGroup = 0, kDataGroup = 1;
// The encryption dialog's watchdog POR choice, 0 or 1.
constexpr auto svWatchDogPOR = svWatchdogPor;

}  // namespace

int ProgramWdtPor(const std::function<void()>& lines, const std::function<int()>& write) {
    lines();
    HwFunc.SetGroup(kAddrGroup, 0, 13, kWdtPorAddr);
    HwFunc.SetGroup(kDataGroup, 0, 7, static_cast<std::uint64_t>((svWatchDogPOR.Get() << kWdtPorBit) | 0xF7));
    const int r = write();
    LogPrintf(r == 1 ? "Watchdog POR program ok!" : "Watchdog POR program error!");
    return r;
}

int WdtPorVerdict(int type, int bit, int r) {
    switch (type) {
        case kRdStore:
            svWatchDogPOR.Set(static_cast<std::uint8_t>(bit));
            LogPrintf("Watchdog POR : %d", bit);
            break;
        case kRdBlank:
            if (bit == 1) {
                LogPrintf("Watchdog POR Blank check ok!");
            } else {
                LogPrintf("Watchdog POR Blank check error!");
                r = -1;
            }
            break;
        case kRdVerify:
            if (bit == svWatchDogPOR.Get()) {
                LogPrintf("Watchdog POR Verification ok!");
            } else {
                LogPrintf("Watchdog POR Verification error!");
                r = -1;
            }
            break;
        default:
            break;
    }
    return r;
}

}  // namespace fennick
