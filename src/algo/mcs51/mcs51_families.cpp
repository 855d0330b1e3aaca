#include "algo/mcs51/mcs51_families.h"

#include "algo/mcs51/at89c5x_flash.h"
#include "algo/mcs51/flash89c51_gang.h"
#include "algo/mcs51/flash99c5x_gang.h"
#include "algo/mcs51/mcs51_classic.h"
#include "algo/mcs51/rx2_gang.h"

namespace fennick {

void RegisterMcs51Families() {
    // One line a family module: its records, then its device registrations.
    RegisterMcs51Classic();
    RegisterAt89c5xFlash();
    RegisterRx2Gang();
    Register89c51Gang();
    Register99c5xGang();
}

}  // namespace fennick
