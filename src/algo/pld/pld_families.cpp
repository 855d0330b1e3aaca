#include "algo/pld/pld_families.h"

namespace fennick {

void RegisterPldFamilies() {
    // One line a family module: its records, then its device registrations.
}

}  // namespace fennick
