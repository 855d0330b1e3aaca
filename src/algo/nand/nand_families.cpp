#include "algo/nand/nand_families.h"

#include "algo/nand/nand_engine_family.h"
#include "algo/nand/nand_mx30lf.h"

namespace fennick {

void RegisterNandFamilies() {
    // One line a family module: its records, then its device registrations.
    RegisterNandMx30lf();
    RegisterNandEngineFamily();
}

}  // namespace fennick
