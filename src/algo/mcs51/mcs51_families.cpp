#include "algo/mcs51/mcs51_families.h"

#include "algo/mcs51/at89c5x_flash.h"
#include "algo/mcs51/i8748.h"
#include "algo/mcs51/mcs51_classic.h"
#include "algo/mcs51/mcs51_cmd_flash.h"
#include "algo/mcs51/mcs51_latch.h"
#include "algo/mcs51/w78e378.h"
#include "algo/mcs51/w78e_flash.h"
#include "algo/mcs51/at89cx051_flash.h"
#include "algo/mcs51/mcs51_classic.h"
#include "algo/mcs51/mcs51_variants.h"

namespace fennick {

void RegisterMcs51Families() {
    // One line a family module: its records, then its device registrations.
    RegisterMcs51Classic();
    RegisterAt89c5xFlash();
    Register8748();
    RegisterW78eFlash();
    RegisterW78e378();
    Register8051Latch();
    Register8051CmdFlash();
    RegisterAt89cx051Flash();
    RegisterMcs51Variants();
}

}  // namespace fennick
