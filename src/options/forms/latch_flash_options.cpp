// The sector-protection routines of the JEDEC flash families of the
// parallel-port programmers, as the sector-protection dialog runs them, and
// the sector table the dialog passes them.
#include <string>

#include "algo/parallel/intel_block_latch.h"
#include "algo/parallel/jedec_acc_flash.h"
#include "algo/parallel/jedec_latch_a9_flash.h"
#include "algo/parallel/jedec_latch_byte_flash.h"
#include "algo/parallel/jedec_lockdown_flash.h"
#include "algo/parallel/jedec_page_flash.h"
#include "algo/parallel/jedec_register_byte_flash.h"
#include "algo/parallel/latched_address_flash.h"
#include "algo/parallel/page_program_latch.h"
#include "options/forms/family_options.h"
#include "options/option_actions.h"

namespace fennick {
namespace {

// The dialog's own names of the routines where they differ.
const std::pair<const char*, const char*> kDialogNames[] = {
    {"RdSectorProt_46", "RdSecProt_46"},       {"RdSectorProt_78", "RdSecProt_78"},
    {"PgmSectorProt_78", "PgmSecProt_78"},     {"RdSectorProt_396", "RdSecProt_396"},
    {"PgmSectorProt_396", "PgmSecProt_396"},   {"RdSectorProt_72", "RdSecProt_72"},
    {"PgmSectorProt_72", "PgmSecProt_72"},     {"RdSectorProt_20", "RdSecProt_20"},
    {"PgmSectorProt_20", "PgmSecProt_20"},     {"RdSectorProt_27", "RdSecProt_27"},
    {"PgmSectorProt_27", "PgmSecProt_27"},
};

void Add(const latch::SectorProtRoutines& routines) {
    for (const auto& [name, routine] : routines) {
        OptActions().lptSecProt[name] = routine;
        for (const auto& [own, dialog] : kDialogNames)
            if (name == own) OptActions().lptSecProt[dialog] = routine;
    }
}

}  // namespace

void RegisterLatchFlashOptions() {
    Add(JedecAccFlashProtRoutines());
    Add(JedecLockdownFlashProtRoutines());
    Add(JedecPageFlashProtRoutines());
    Add(JedecLatchByteFlashProtRoutines());
    Add(JedecLatchA9FlashProtRoutines());
    Add(JedecRegisterByteFlashProtRoutines());
    Add(IntelBlockLatchProtRoutines());
    Add(PageProgramLatchProtRoutines());
    // The lockout form of the latched-address flash.
    OptActions().routines["RdBootLock49LF00x_94"] = RdBootLock49LF00x_94;
    OptActions().routines["ActBootLock49LF00x_94"] = ActBootLock49LF00x_94;
    OptActions().SectorAddrTbl = [](int subAlgo) { return latch::SectorProtTbl(subAlgo); };
}

}  // namespace fennick
