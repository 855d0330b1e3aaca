#include "algo/cpld/cpld_families.h"

#include "algo/cpld/atf150x_jtag.h"
#include "algo/cpld/cycle_counter_epld.h"
#include "algo/cpld/lc4000_jtag.h"
#include "algo/cpld/m4a_jtag.h"
#include "algo/cpld/max7000.h"
#include "algo/cpld/mode_entry_jtag.h"
#include "algo/cpld/parallel_word_epld.h"
#include "algo/cpld/serial_row_epld.h"

namespace fennick {

void RegisterCpldFamilies() {
    // One line a family module: its records, then its device registrations.
    RegisterAtf150x();
    RegisterLc4000();
    RegisterM4a();
    RegisterMax7000();
    RegisterModeEntryJtag();
    RegisterCycleCounterEplds();
    RegisterSerialRowEplds();
    RegisterParallelWordEpld();
}

}  // namespace fennick
