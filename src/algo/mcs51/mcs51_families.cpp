#include "algo/mcs51/mcs51_families.h"

#include "algo/mcs51/at89_gang.h"
#include "algo/mcs51/at89c5x_flash.h"
#include "algo/mcs51/is89c5x_flash.h"
#include "algo/mcs51/mcs51_classic.h"
#include "algo/mcs51/p89c51_flash.h"
#include "algo/mcs51/p89c51rx_flash.h"
#include "algo/mcs51/sst89_flash.h"
#include "algo/mcs51/xa_flash.h"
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
    Register89C51RxFlash();
    Register89C51Flash();
    RegisterSst89Flash();
    Register89C51XaFlash();
    RegisterIs89C5xFlash();
    RegisterMcs51GangEprom();
    RegisterAt89Gang();
    RegisterWatchdogGang();
    RegisterAt89cx051Flash();
    RegisterMcs51Variants();
}

}  // namespace fennick
