#include "algo/pld/pld_families.h"

#include "algo/pld/ee_row_column_pld.h"
#include "algo/pld/gal_16v8.h"
#include "algo/pld/pa_arrays.h"

namespace fennick {

void RegisterPldFamilies() {
    // One line a family module: its records, then its device registrations.
    RegisterGal16V8();
    RegisterEeRowColumnPlds();
    RegisterPaArrays();
}

}  // namespace fennick
