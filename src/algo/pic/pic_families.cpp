#include "algo/pic/pic_families.h"

#include "algo/pic/dspic30f.h"
#include "algo/pic/dspic33f_pic24ka.h"
#include "algo/pic/pic16c5x_parallel.h"
#include "algo/pic/pic16f6xx.h"
#include "algo/pic/pic16f8xx.h"
#include "algo/pic/pic16x8x.h"
#include "algo/pic/pic17c4x_parallel.h"
#include "algo/pic/pic18c_otp.h"
#include "algo/pic/pic18f_flash.h"
#include "algo/pic/pic18fx.h"
#include "algo/pic/pic_baseline.h"
#include "algo/pic/pic_checksums.h"
#include "algo/pic/pic_hex_extras.h"
#include "algo/pic/pic_icsp8.h"
#include "algo/pic/pic_midrange_flash.h"
#include "algo/pic/pic_midrange_otp.h"
#include "algo/pic/pic_third_gen.h"

namespace fennick {

void RegisterPicFamilies() {
    // One line a family module: its records, then its device registrations.
    RegisterPicMidrangeFlash();
    RegisterPic16F8xx();
    RegisterPicMidrangeOtp();
    RegisterPicBaseline();
    RegisterPic16C5x();
    RegisterPic17C4x();
    RegisterPic16x8x();
    RegisterPic16F6xx();
    RegisterPicThirdGen();
    RegisterPic18Fx();
    RegisterPic18COtp();
    RegisterPicIcsp8();
    InstallPicChecksums();
    InstallPicHexExtras();
    RegisterDsPic30F();
    RegisterDsPic33FPic24Ka();
    RegisterPic18FFlash();
}

}  // namespace fennick
