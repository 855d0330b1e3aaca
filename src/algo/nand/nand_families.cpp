#include "algo/nand/nand_families.h"

namespace fennick {

void RegisterNandFamilies() {
    // One line a family module: its records, then its device registrations.
}

}  // namespace fennick
