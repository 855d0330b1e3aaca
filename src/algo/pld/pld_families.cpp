#include "algo/pld/pld_families.h"

#include "algo/pld/gal_16v8.h"
#include "algo/pld/gang_cycle_counter.h"
#include "algo/pld/gang_jtag_pld.h"

namespace fennick {

void RegisterPldFamilies() {
    // One line a family module: its records, then its device registrations.
    RegisterGal16V8();
    RegisterGangCycleCounter();
    RegisterGangJtagPld();
}

}  // namespace fennick
