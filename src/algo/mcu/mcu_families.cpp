#include "algo/mcu/mcu_families.h"

#include "algo/mcu/avr_mega.h"
#include "algo/mcu/cy7c6_usb.h"
#include "algo/mcu/hcs08_direct.h"
#include "algo/mcu/hcs08_gt.h"
#include "algo/mcu/psoc_issp.h"
#include "algo/mcu/stm8.h"

namespace fennick {

void RegisterMcuFamilies() {
    // One line a family module: its records, then its device registrations.
    RegisterAvrFamilies();
    RegisterStm8();
    RegisterHcs08Direct();
    RegisterHcs08Gt();
    RegisterPsocIssp();
    RegisterCy7c6Usb();
}

}  // namespace fennick
