#include "algo/cpld/cpld_families.h"

#include "algo/cpld/atf150x_jtag.h"

namespace fennick {

void RegisterCpldFamilies() {
    // One line a family module: its records, then its device registrations.
    RegisterAtf150x();
}

}  // namespace fennick
