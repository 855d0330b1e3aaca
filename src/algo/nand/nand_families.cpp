#include "algo/nand/nand_families.h"

#include "algo/nand/nand_generic_latch.h"
#include "algo/nand/nand_mx30lf.h"
#include "algo/nand/nand_partition.h"

namespace fennick {

void RegisterNandFamilies() {
    // One line a family module: its records, then its device registrations.
    RegisterNandMx30lf();
    RegisterNandPartition();
    RegisterNandGenericLatch();
}

}  // namespace fennick
