#include "algo/nand/nand_families.h"

#include "algo/nand/memory_card_spi.h"
#include "algo/nand/nand_mx30lf.h"
#include "algo/nand/spi_nand_bitbang.h"
#include "algo/nand/spi_nand_mx35.h"

namespace fennick {

void RegisterNandFamilies() {
    // One line a family module: its records, then its device registrations.
    RegisterNandMx30lf();
    RegisterSpiNandMx35();
    RegisterSpiNandBitBang();
    RegisterMemoryCardSpi();
}

}  // namespace fennick
