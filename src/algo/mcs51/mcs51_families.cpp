#include "algo/mcs51/mcs51_families.h"

#include "algo/mcs51/at89_gang.h"
#include "algo/mcs51/at89c5x_flash.h"
#include "algo/mcs51/at89cx051_flash.h"
#include "algo/mcs51/mcs51_classic.h"
#include "algo/mcs51/mcs51_gang_eprom.h"
#include "algo/mcs51/watchdog_gang.h"
#include "algo/mcs51/mcs51_variants.h"

namespace fennick {

void RegisterMcs51Families() {
    // One line a family module: its records, then its device registrations.
    RegisterMcs51Classic();
    RegisterAt89c5xFlash();
    RegisterMcs51GangEprom();
    RegisterAt89Gang();
    RegisterWatchdogGang();
    RegisterAt89cx051Flash();
    RegisterMcs51Variants();
}

}  // namespace fennick
