#include "algo/families/families.h"

#include "algo/cpld/cpld_families.h"
#include "algo/mcs51/mcs51_families.h"
#include "algo/mcu/mcu_families.h"
#include "algo/nand/nand_families.h"
#include "algo/parallel/bit_serial_prom.h"
#include "algo/parallel/boot_flash_latch.h"
#include "algo/parallel/bus58.h"
#include "algo/parallel/byte_serial_flash.h"
#include "algo/parallel/config_byte_prom.h"
#include "algo/parallel/dn_memory.h"
#include "algo/parallel/eeprom_16bit_usb.h"
#include "algo/parallel/eeprom_28c16_usb.h"
#include "algo/parallel/eprom_27x00_engine.h"
#include "algo/parallel/eprom_27x00_usb.h"
#include "algo/parallel/eprom_27xx0.h"
#include "algo/parallel/eprom_27xx0_word.h"
#include "algo/parallel/eprom_erasable_usb.h"
#include "algo/parallel/eprom_mtp_usb.h"
#include "algo/parallel/word_flash_12v_usb.h"
#include "algo/parallel/eprom_24pin_usb.h"
#include "algo/parallel/eprom_paged_usb.h"
#include "algo/parallel/eprom_register_bus.h"
#include "algo/parallel/eprom_word_usb.h"
#include "algo/parallel/firmware_hub_flash.h"
#include "algo/parallel/firmware_hub_mux_usb.h"
#include "algo/parallel/firmware_hub_usb.h"
#include "algo/parallel/flash_vpp_latch.h"
#include "algo/parallel/fuse_prom.h"
#include "algo/parallel/fuse_prom_usb.h"
#include "algo/parallel/intel_boot_block_flash.h"
#include "algo/parallel/intel_buffer_flash.h"
#include "algo/parallel/intel_block_latch.h"
#include "algo/parallel/intel_buffer_latch.h"
#include "algo/parallel/intel_mux_latch.h"
#include "algo/parallel/page_program_latch.h"
#include "algo/parallel/intel_byte_flash.h"
#include "algo/parallel/intel_efp_flash.h"
#include "algo/parallel/intel_status_latch.h"
#include "algo/parallel/intel_vpp_flash.h"
#include "algo/parallel/intel_word_latch.h"
#include "algo/parallel/jedec_acc_flash.h"
#include "algo/parallel/jedec_boot16_engine.h"
#include "algo/parallel/jedec_boot16_latch.h"
#include "algo/parallel/jedec_boot_engine.h"
#include "algo/parallel/jedec_boot_latch.h"
#include "algo/parallel/jedec_buffer_engine.h"
#include "algo/parallel/jedec_byte_engine.h"
#include "algo/parallel/jedec_latch_a9_flash.h"
#include "algo/parallel/jedec_latch_byte_flash.h"
#include "algo/parallel/jedec_lockdown_flash.h"
#include "algo/parallel/jedec_nor_engine.h"
#include "algo/parallel/jedec_page_flash.h"
#include "algo/parallel/jedec_ppb_engine.h"
#include "algo/parallel/jedec_register_byte_flash.h"
#include "algo/parallel/jedec_register_word_flash.h"
#include "algo/parallel/jedec_unlock_engine.h"
#include "algo/parallel/jedec_unlock_latch.h"
#include "algo/parallel/latched_address_flash.h"
#include "algo/parallel/mx29f16_flash.h"
#include "algo/parallel/page_write_engine.h"
#include "algo/parallel/page_write_latch.h"
#include "algo/parallel/page_write_usb.h"
#include "algo/parallel/pin_driver_bus_flash.h"
#include "algo/parallel/pin_driver_memory.h"
#include "algo/parallel/pin_driver_store_ram.h"
#include "algo/parallel/status_boot_flash_latch.h"
#include "algo/parallel/two_wire_word_serial.h"
#include "algo/parallel/usb_intel_families.h"
#include "algo/parallel/usb_nor_families.h"
#include "algo/pic/pic_families.h"
#include "algo/pld/pld_families.h"
#include "algo/serial/at17_usb.h"
#include "algo/serial/classic/classic_serial.h"
#include "algo/serial/classic/config_proms.h"
#include "algo/serial/isp_config_prom.h"
#include "algo/serial/jtag_config_device.h"
#include "algo/serial/one_wire_eeprom.h"
#include "algo/serial/platform_flash.h"
#include "algo/serial/serial_config_prom.h"
#include "algo/serial/serial_families.h"
#include "algo/serial/serial_prom_37lv.h"
#include "engine/algo_registry.h"

namespace fennick {

void RegisterFamilies() {
    // One line a family module: its records, then its device registrations.
    RegisterEprom27xx0();
    RegisterEprom27xx0Word();
    RegisterJedecAccFlash();
    RegisterJedecLockdownFlash();
    RegisterJedecPageFlash();
    RegisterJedecBootLatch();
    RegisterJedecBoot16Latch();
    RegisterJedecUnlockLatch();
    RegisterEprom27x00Engine();
    RegisterEprom27x00Usb();
    RegisterPageWriteEngine();
    RegisterPageWriteUsb();
    RegisterBus58();
    RegisterDnMemory();
    RegisterPageWriteLatch();
    RegisterFlashVppLatch();
    RegisterIntelWordLatch();
    RegisterIntelStatusLatch();
    RegisterStatusBootFlashLatch();
    RegisterTwoWireWordSerial();
    RegisterIntelBufferLatch();
    RegisterIntelBlockLatch();
    RegisterIntelMuxLatch();
    RegisterPageProgramLatch();
    RegisterBootFlashLatch();
    RegisterSerialFlashFamilies();
    RegisterBitSerialProm();
    RegisterFuseProm();
    RegisterFusePromUsb();
    RegisterEeprom28C16Usb();
    RegisterEeprom16BitUsb();
    RegisterEpromPagedUsb();
    RegisterEpromWordUsb();
    RegisterEpromMtpUsb();
    RegisterWordFlash12vUsb();
    RegisterEprom24PinUsb();
    RegisterEpromErasableUsb();
    RegisterPinDriverMemory();
    RegisterPinDriverStoreRam();
    RegisterPinDriverBusFlash();
    RegisterFirmwareHubUsb();
    RegisterFirmwareHubMuxUsb();
    RegisterConfigByteProms();
    RegisterJedecNorEngine();
    RegisterIntelBufferFlash();
    RegisterIntelEfpFlash();
    RegisterFirmwareHubFlash();
    RegisterIntelByteFlash();
    RegisterIntelBootBlockFlash();
    RegisterIntelVppFlash();
    RegisterJedecBufferEngine();
    RegisterJedecPpbEngine();
    RegisterJedecByteEngine();
    RegisterJedecLatchByteFlash();
    RegisterJedecRegisterByteFlash();
    RegisterEpromRegisterBus();
    RegisterJedecRegisterWordFlash();
    RegisterLatchedAddressFlash();
    RegisterByteSerialFlash();
    RegisterJedecLatchA9Flash();
    RegisterJedecBootEngine();
    RegisterJedecBoot16Engine();
    RegisterJedecUnlockEngine();
    RegisterClassicSerialEeproms();
    RegisterIspConfigProm();
    RegisterPlatformFlash();
    RegisterOneWireEeprom();
    RegisterJtagConfigDevice();
    RegisterSerialConfigProm();
    RegisterSerialProm37Lv();
    RegisterAt17Usb();
    RegisterClassicConfigProms();
    RegisterUsbNorFamilies();
    RegisterMx29f16Flash();
    RegisterUsbIntelFamilies();
    RegisterNandFamilies();
    RegisterMcs51Families();
    RegisterPicFamilies();
    RegisterMcuFamilies();
    RegisterPldFamilies();
    RegisterCpldFamilies();
    InstallAlgoTables();
}

}  // namespace fennick
