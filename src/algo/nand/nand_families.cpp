#include "algo/nand/nand_families.h"

#include "algo/nand/memory_card_spi.h"
#include "algo/nand/nand_block0.h"
#include "algo/nand/nand_block_map.h"
#include "algo/nand/nand_codec.h"
#include "algo/nand/nand_combo.h"
#include "algo/nand/nand_engine_family.h"
#include "algo/nand/nand_gang.h"
#include "algo/nand/nand_generic_latch.h"
#include "algo/nand/nand_list_page.h"
#include "algo/nand/nand_mx30lf.h"
#include "algo/nand/nand_partition.h"
#include "algo/nand/nand_reservoir.h"
#include "algo/nand/nand_scheme_large_page.h"
#include "algo/nand/register_window_disk.h"
#include "algo/nand/spi_nand_bitbang.h"
#include "algo/nand/spi_nand_mx35.h"

#include <map>

namespace fennick {
namespace {
std::map<int, NandOptionInit>& OptionInits() {
    static std::map<int, NandOptionInit> inits;
    return inits;
}
}  // namespace

void SetNandOptionInit(int algo, NandOptionInit init) { OptionInits()[algo] = std::move(init); }

NandOptionInit NandOptionInitOf(int algo) {
    const auto it = OptionInits().find(algo);
    return it == OptionInits().end() ? NandOptionInit{} : it->second;
}

void RegisterNandFamilies() {
    // One line a family module: its records, then its device registrations.
    RegisterNandMx30lf();
    RegisterNandCombo();
    RegisterNandListPage();
    RegisterNandCodec();
    RegisterRegisterWindowDisk();
    RegisterNandBlockMap();
    RegisterNandReservoir();
    RegisterNandGang();
    RegisterNandBlock0();
    RegisterNandPartition();
    RegisterNandGenericLatch();
    RegisterSpiNandMx35();
    RegisterSpiNandBitBang();
    RegisterMemoryCardSpi();
    RegisterNandEngineFamily();
    RegisterNandSchemeLargePage();
}

}  // namespace fennick
