#include "algo/families/families.h"

#include "algo/parallel/jedec_nor_engine.h"
#include "engine/algo_registry.h"

namespace fennick {

void RegisterFamilies() {
    // One line a family module: its records, then its device registrations.
    RegisterJedecNorEngine();
    InstallAlgoTables();
}

}  // namespace fennick
