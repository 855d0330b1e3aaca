#include "algo/pic/pic_families.h"

namespace fennick {

void RegisterPicFamilies() {
    // One line a family module: its records, then its device registrations.
}

}  // namespace fennick
