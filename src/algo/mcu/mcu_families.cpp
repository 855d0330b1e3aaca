#include "algo/mcu/mcu_families.h"

#include "algo/mcu/stm8.h"

namespace fennick {

void RegisterMcuFamilies() {
    // One line a family module: its records, then its device registrations.
    RegisterStm8();
}

}  // namespace fennick
