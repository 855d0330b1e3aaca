#include "algo/pld/pld_families.h"

#include "algo/pld/gal_16v8.h"
#include "algo/pld/gal_coded_rows.h"
#include "algo/pld/isp_four_wire.h"

namespace fennick {

void RegisterPldFamilies() {
    // One line a family module: its records, then its device registrations.
    RegisterGal16V8();
    RegisterGalCodedRows();
    RegisterIspFourWire();
}

}  // namespace fennick
