#include "algo/families/families.h"

#include "algo/parallel/jedec_nor_engine.h"
#include "algo/serial/serial_families.h"
#include "engine/algo_registry.h"

namespace fennick {

void RegisterFamilies() {
    // One line a family module: its records, then its device registrations.
    RegisterSerialFlashFamilies();
    RegisterJedecNorEngine();
    InstallAlgoTables();
}

}  // namespace fennick
