#include "algo/mcs51/mcs51_families.h"

namespace fennick {

void RegisterMcs51Families() {
    // One line a family module: its records, then its device registrations.
}

}  // namespace fennick
