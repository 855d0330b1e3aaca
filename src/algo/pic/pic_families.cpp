#include "algo/pic/pic_families.h"

#include "algo/pic/pic16f8xx.h"
#include "algo/pic/pic_checksums.h"
#include "algo/pic/pic_hex_extras.h"
#include "algo/pic/pic_icsp8.h"
#include "algo/pic/pic_midrange_flash.h"
#include "algo/pic/dspic30f.h"
#include "algo/pic/pic_third_gen.h"

namespace fennick {

void RegisterPicFamilies() {
    // One line a family module: its records, then its device registrations.
    RegisterPicMidrangeFlash();
    RegisterPic16F8xx();
    RegisterPicThirdGen();
    RegisterPicIcsp8();
    InstallPicChecksums();
    InstallPicHexExtras();
    RegisterDsPic30F();
}

}  // namespace fennick
