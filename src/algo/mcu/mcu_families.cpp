#include "algo/mcu/mcu_families.h"

#include "algo/mcu/at91sam7.h"
#include "algo/mcu/avr_mega.h"
#include "algo/mcu/avr_tiny.h"
#include "algo/mcu/avr_tiny_hvsp.h"
#include "algo/mcu/bipolar_prom.h"
#include "algo/mcu/byte_stream_otp.h"
#include "algo/mcu/cy7c6_usb.h"
#include "algo/mcu/hc11_boot.h"
#include "algo/mcu/hc705_families.h"
#include "algo/mcu/hc705_ready.h"
#include "algo/mcu/hc908_monitor.h"
#include "algo/mcu/hcs08_direct.h"
#include "algo/mcu/hcs08_gt.h"
#include "algo/mcu/nm93c_microwire.h"
#include "algo/mcu/nv_ram.h"
#include "algo/mcu/psd3xx.h"
#include "algo/mcu/psoc_issp.h"
#include "algo/mcu/ram_test.h"
#include "algo/mcu/st62.h"
#include "algo/mcu/st72_icc.h"
#include "algo/mcu/stm8.h"

namespace fennick {

void RegisterMcuFamilies() {
    // One line a family module: its records, then its device registrations.
    RegisterAvrFamilies();
    RegisterAvrTiny();
    RegisterAvrSerialFamilies();
    RegisterStm8();
    RegisterHcs08Direct();
    RegisterHcs08Gt();
    RegisterHc11Boot();
    RegisterHc705Ready();
    RegisterHc705Families();
    RegisterSt62();
    RegisterPsd3xx();
    RegisterAt91Sam7();
    RegisterByteStreamOtp();
    RegisterRamTest();
    RegisterPsocIssp();
    RegisterCy7c6Usb();
    RegisterHc908Monitor();
    RegisterSt72Icc();
    RegisterBipolarProm();
    RegisterNvRam();
    RegisterNm93cMicrowire();
}

}  // namespace fennick
