#include "algo/pld/pld_families.h"

#include "algo/pld/atf16v8.h"
#include "algo/pld/atf22v10.h"
#include "algo/pld/gal_16v8.h"

namespace fennick {

void RegisterPldFamilies() {
    // One line a family module: its records, then its device registrations.
    RegisterGal16V8();
    RegisterAtf16V8();
    RegisterAtf22V10();
}

}  // namespace fennick
