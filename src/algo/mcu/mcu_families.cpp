#include "algo/mcu/mcu_families.h"

namespace fennick {

void RegisterMcuFamilies() {
    // One line a family module: its records, then its device registrations.
}

}  // namespace fennick
