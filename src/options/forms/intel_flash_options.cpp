// The block-lock routines of the Intel-command flash families behind the
// sector-protection dialog's buttons, and the blocks of its block-lock list.
#include <vector>

#include "algo/parallel/intel_block_tables.h"
#include "algo/parallel/intel_boot_block_flash.h"
#include "algo/parallel/intel_buffer_flash.h"
#include "algo/parallel/intel_usb_boot_block_flash.h"
#include "algo/parallel/intel_usb_buffer_flash.h"
#include "hw/hw_func.h"
#include "options/forms/family_options.h"
#include "options/option_actions.h"

namespace fennick {
namespace {

// The blocks of the block-lock list in units of 4 K, each boundary and the
// end: the parameter-block rows of the boot-block parts, and 64 blocks of
// 64 K; nothing for the other rows.
std::vector<std::uint32_t> BlockAddrTblM28W(int subAlgo) {
    constexpr std::uint32_t kEnd = 0x400;
    std::vector<std::uint32_t> bounds;
    if (subAlgo == 10 || subAlgo == 11) {
        if (const auto starts = Blk26Tbl(subAlgo)) bounds = *starts;
    } else if (subAlgo == 24) {
        for (std::uint32_t b = 0; b < kEnd; b += 0x10) bounds.push_back(b);
    }
    if (!bounds.empty()) bounds.push_back(kEnd);
    return bounds;
}

}  // namespace

void RegisterIntelFlashOptions() {
    OptActions().BlockAddrTblM28W = BlockAddrTblM28W;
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
