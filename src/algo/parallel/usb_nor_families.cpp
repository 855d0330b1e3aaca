#include "algo/parallel/usb_nor_families.h"

namespace fennick {

void RegisterUsbNorFamilies() {
    // One line a family module: its records, then its device registrations.
}

}  // namespace fennick
