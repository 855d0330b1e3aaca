// The block-protection dialog and the option routines of the boot-block and
// sector-lockdown flash of the parallel-port models.
#include "algo/parallel/jedec_boot16_latch.h"
#include "algo/parallel/jedec_boot_latch.h"
#include "algo/parallel/jedec_unlock_latch.h"
#include "options/forms/boot_block_dialog.h"
#include "options/forms/family_options.h"
#include "options/option_actions.h"

namespace fennick {

void RegisterLatchBootOptions() {
    RegisterBootBlockDialog();
    for (auto& [name, routine] : JedecBootLatchOptionRoutines()) OptActions().routines[name] = routine;
    for (auto& [name, routine] : JedecBoot16LatchOptionRoutines()) OptActions().routines[name] = routine;
    // The sector-protection dialog asks for these by its own names.
    auto& lpt = OptActions().lptSecProt;
    lpt["RdSectorProt_41"] = RdSectorProt_41;
    lpt["PgmSectorProt_41"] = PgmSectorProt_41;
    lpt["RdSecProt_55"] = RdSectorProt_55;
    lpt["PgmSecProt_55"] = PgmSectorProt_55;
}

}  // namespace fennick
