// The block-lock routines of the Intel-command flash families behind the
// sector-protection dialog's buttons.
#include "algo/parallel/intel_boot_block_flash.h"
#include "algo/parallel/intel_buffer_flash.h"
#include "algo/parallel/intel_usb_boot_block_flash.h"
#include "algo/parallel/intel_usb_buffer_flash.h"
#include "hw/hw_func.h"
#include "options/forms/family_options.h"
#include "options/option_actions.h"

namespace fennick {

void RegisterIntelFlashOptions() {
    for (auto& [name, routine] : IntelBufferFlashOptionRoutines()) OptActions().routines[name] = routine;
    for (auto& [name, routine] : IntelBootBlockOptionRoutines()) OptActions().routines[name] = routine;
    // A name that both the bus-engine and the register families answer runs
    // the one of the programmer in use.
    for (auto& [name, routine] : IntelUsbBufferFlashOptionRoutines()) {
        auto& slot = OptActions().routines[name];
        if (slot)
            slot = [engine = slot, usb = routine] { return HwBusEngine ? engine() : usb(); };
        else
            slot = routine;
    }
    for (auto& [name, routine] : IntelUsbBootBlockOptionRoutines()) OptActions().routines[name] = routine;
}

}  // namespace fennick
