#include "algo/cpld/cpld_families.h"

#include "algo/cpld/atf150x_jtag.h"
#include "algo/cpld/max7000.h"

namespace fennick {

void RegisterCpldFamilies() {
    // One line a family module: its records, then its device registrations.
    RegisterAtf150x();
    RegisterMax7000();
}

}  // namespace fennick
