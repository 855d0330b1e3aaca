#include "algo/families/families.h"

#include "algo/parallel/bit_serial_prom.h"
#include "engine/algo_registry.h"

namespace fennick {

void RegisterFamilies() {
    // One line a family module: its records, then its device registrations.
    RegisterBitSerialProm();
    InstallAlgoTables();
}

}  // namespace fennick
