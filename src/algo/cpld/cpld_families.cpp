#include "algo/cpld/cpld_families.h"

namespace fennick {

void RegisterCpldFamilies() {
    // One line a family module: its records, then its device registrations.
}

}  // namespace fennick
