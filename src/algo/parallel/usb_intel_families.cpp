#include "algo/parallel/usb_intel_families.h"

#include "algo/parallel/intel_72pin_usb.h"
#include "algo/parallel/intel_usb_boot_block_flash.h"
#include "algo/parallel/intel_usb_buffer_flash.h"
#include "algo/parallel/intel_usb_efp_flash.h"
#include "algo/parallel/intel_usb_small_flash.h"
#include "algo/parallel/intel_usb_vpp_flash.h"
#include "algo/parallel/two_die_block_flash.h"

namespace fennick {

void RegisterUsbIntelFamilies() {
    // One line a family module.
    RegisterIntelUsbVppFlash();
    RegisterIntelUsbBufferFlash();
    RegisterIntelUsbBootBlockFlash();
    RegisterIntelUsbEfpFlash();
    RegisterIntelUsbSmallFlash();
    RegisterTwoDieBlockFlash();
    RegisterIntel72PinUsb();
}

}  // namespace fennick
