#include "algo/mcu/mcu_families.h"

#include "algo/mcu/ace1x0x.h"
#include "algo/mcu/at91sam7.h"
#include "algo/mcu/avr_mega.h"
#include "algo/mcu/avr_tiny.h"
#include "algo/mcu/avr_tiny_hvsp.h"
#include "algo/mcu/bipolar_prom.h"
#include "algo/mcu/bit_pattern.h"
#include "algo/mcu/byte_stream_otp.h"
#include "algo/mcu/c2_flash.h"
#include "algo/mcu/clock_counted_mcu.h"
#include "algo/mcu/command_byte_mcu.h"
#include "algo/mcu/command_counter_mcu.h"
#include "algo/mcu/cop8_otp.h"
#include "algo/mcu/cy7c6_usb.h"
#include "algo/mcu/fixed_sequence.h"
#include "algo/mcu/framed_flash_mcu.h"
#include "algo/mcu/fuse_matrix.h"
#include "algo/mcu/gms34xx.h"
#include "algo/mcu/gms87c1202.h"
#include "algo/mcu/hc11_boot.h"
#include "algo/mcu/hc705_families.h"
#include "algo/mcu/hc705_ready.h"
#include "algo/mcu/hc908_monitor.h"
#include "algo/mcu/hcs08_direct.h"
#include "algo/mcu/hcs08_gt.h"
#include "algo/mcu/i2c_bit_usb.h"
#include "algo/mcu/key_entry_mcu.h"
#include "algo/mcu/lpc2xxx_boot.h"
#include "algo/mcu/mcs96_eprom.h"
#include "algo/mcu/mode_line_mcu.h"
#include "algo/mcu/nm93c_microwire.h"
#include "algo/mcu/nv_ram.h"
#include "algo/mcu/nv_sram_store.h"
#include "algo/mcu/otp_bus.h"
#include "algo/mcu/page_status_mcu.h"
#include "algo/mcu/psd3xx.h"
#include "algo/mcu/pulse_wire_flash.h"
#include "algo/mcu/psoc_issp.h"
#include "algo/mcu/pulse_mcu.h"
#include "algo/mcu/ram_test.h"
#include "algo/mcu/reg_bus_eprom.h"
#include "algo/mcu/serial_cmd_otp.h"
#include "algo/mcu/special_reg_mcu.h"
#include "algo/mcu/st62.h"
#include "algo/mcu/st72_icc.h"
#include "algo/mcu/stm8.h"
#include "algo/mcu/sx_parallel.h"
#include "algo/mcu/upd78f92xx.h"
#include "algo/mcu/word_mode_mcu.h"
#include "algo/mcu/z86e.h"
#include "algo/mcu/z8f_debug.h"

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
    RegisterFuseMatrix();
    RegisterPsd3xx();
    RegisterAt91Sam7();
    RegisterByteStreamOtp();
    RegisterRamTest();
    RegisterPsocIssp();
    RegisterCy7c6Usb();
    RegisterBitPattern363();
    RegisterHc908Monitor();
    RegisterSt72Icc();
    RegisterLpc2xxxBoot();
    RegisterSxParallel();
    RegisterFramedFlashMcu();
    RegisterClockCountedMcu();
    RegisterAce1x0x();
    RegisterPulseMcu();
    RegisterKeyEntryMcu();
    RegisterCommandByteMcu();
    RegisterSpecialRegMcu();
    RegisterPageStatusMcu();
    RegisterFixedSequence();
    RegisterCommandCounterMcu();
    RegisterModeLineMcu();
    RegisterWordModeMcu();
    RegisterZ86e();
    RegisterZ8fDebug();
    RegisterOtpBus();
    RegisterSerialCmdOtp();
    RegisterRegBusEprom();
    RegisterMcs96Eprom();
    RegisterCop8Otp();
    RegisterGms87c1202();
    RegisterGms34xx();
    RegisterBipolarProm();
    RegisterNvRam();
    RegisterNvSramStore();
    RegisterI2cBitUsb();
    RegisterNm93cMicrowire();
    RegisterC2Flash();
    RegisterPulseWireFlash();
    RegisterUpd78f92xx();
}

}  // namespace fennick
