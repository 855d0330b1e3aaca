#include "algo/mcu/mcu_families.h"

#include "algo/mcu/avr_mega.h"
#include "algo/mcu/hcs08_direct.h"
#include "algo/mcu/hc908_monitor.h"
#include "algo/mcu/hcs08_gt.h"
#include "algo/mcu/st72_icc.h"
#include "algo/mcu/stm8.h"

namespace fennick {

void RegisterMcuFamilies() {
    // One line a family module: its records, then its device registrations.
    RegisterAvrFamilies();
    RegisterStm8();
    RegisterHcs08Direct();
    RegisterHcs08Gt();
    RegisterHc908Monitor();
    RegisterSt72Icc();
}

}  // namespace fennick
