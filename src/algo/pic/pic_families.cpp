#include "algo/pic/pic_families.h"

#include "algo/pic/dspic30f.h"
#include "algo/pic/pic_third_gen.h"

namespace fennick {

void RegisterPicFamilies() {
    // One line a family module: its records, then its device registrations.
    RegisterPicThirdGen();
    RegisterDsPic30F();
}

}  // namespace fennick
