#include "algo/pic/pic_families.h"

#include "algo/pic/dspic30f.h"
#include "algo/pic/pic16f8xx.h"
#include "algo/pic/pic18c_otp.h"
#include "algo/pic/pic18f_flash.h"
#include "algo/pic/pic18fx.h"
#include "algo/pic/pic_checksums.h"
#include "algo/pic/pic_hex_extras.h"
#include "algo/pic/pic_midrange_flash.h"
#include "algo/pic/pic_third_gen.h"

namespace fennick {

void RegisterPicFamilies() {
    // One line a family module: its records, then its device registrations.
    RegisterPicMidrangeFlash();
    RegisterPic16F8xx();
    RegisterPicThirdGen();
    RegisterPic18Fx();
    RegisterPic18COtp();
    InstallPicChecksums();
    InstallPicHexExtras();
    RegisterDsPic30F();
    RegisterPic18FFlash();
}

}  // namespace fennick
