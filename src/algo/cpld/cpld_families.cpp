#include "algo/cpld/cpld_families.h"

#include "algo/cpld/atf150x_jtag.h"
#include "algo/cpld/coolrunner2_jtag.h"
#include "algo/cpld/jtag_calib_pld.h"
#include "algo/cpld/jtag_column_pld.h"
#include "algo/cpld/lc4000_jtag.h"
#include "algo/cpld/m4a_jtag.h"
#include "algo/cpld/max7000.h"
#include "algo/cpld/mode_entry_jtag.h"
#include "algo/cpld/xpla3_jtag.h"

namespace fennick {

void RegisterCpldFamilies() {
    // One line a family module: its records, then its device registrations.
    RegisterAtf150x();
    RegisterCoolRunner2();
    RegisterJtagColumnPld();
    RegisterJtagCalibPld();
    RegisterLc4000();
    RegisterM4a();
    RegisterMax7000();
    RegisterModeEntryJtag();
    RegisterXpla3();
}

}  // namespace fennick
