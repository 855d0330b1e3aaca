#include "algo/mcs51/mcs51_families.h"

#include "algo/mcs51/at89c5x_flash.h"
#include "algo/mcs51/lpc76x_gang.h"
#include "algo/mcs51/lpc76x_serial.h"
#include "algo/mcs51/mcs51_classic.h"
#include "algo/mcs51/p89lpc9xx.h"
#include "algo/mcs51/re2_serial.h"

namespace fennick {

void RegisterMcs51Families() {
    // One line a family module: its records, then its device registrations.
    RegisterMcs51Classic();
    RegisterAt89c5xFlash();
    Register87LPC76x();
    Register87LPC76xGang();
    RegisterP89LPC9xx();
    RegisterRe2Serial();
}

}  // namespace fennick
