// Option dialogs and routines of the JEDEC NOR flash of the USB models.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "algo/parallel/jedec_boot16_engine.h"
#include "algo/parallel/jedec_boot_engine.h"
#include "algo/parallel/jedec_boot_usb.h"
#include "algo/parallel/jedec_buffer_engine.h"
#include "algo/parallel/jedec_buffer_flash.h"
#include "algo/parallel/jedec_byte_engine.h"
#include "algo/parallel/jedec_byte_flash.h"
#include "algo/parallel/jedec_nor_engine.h"
#include "algo/parallel/jedec_ppb_engine.h"
#include "algo/parallel/jedec_ppb_usb.h"
#include "algo/parallel/jedec_unlock_engine.h"
#include "algo/parallel/jedec_word_flash.h"
#include "algo/parallel/jedec_word_usb.h"
#include "algo/parallel/mx29f16_flash.h"
#include "algo/parallel/page_buffer_nor.h"
#include "catalogue/current_device.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"
#include "hw/sector_layout.h"
#include "options/forms/family_options.h"
#include "options/option_actions.h"
#include "options/with_programmer.h"

namespace fennick {

void RegisterUsbNorOptions() {
    // The sector-protection dialog's buttons.
    for (auto& [name, routine] : JedecByteFlashOptionRoutines())
        OptActions().routines[name] = OutsideAnOperation(routine);
    for (auto& [name, routine] : JedecNorOptionRoutines()) OptActions().routines[name] = routine;
    for (auto& [name, routine] : JedecBufferEngineOptionRoutines()) OptActions().routines[name] = routine;
    for (auto& [name, routine] : JedecPpbOptionRoutines()) OptActions().routines[name] = routine;
    for (auto& [name, routine] : JedecPpbUsbOptionRoutines()) OptActions().routines[name] = routine;
    for (auto& [name, routine] : JedecByteEngineOptionRoutines()) OptActions().routines[name] = routine;
    for (auto& [name, routine] : JedecBootEngineOptionRoutines()) OptActions().routines[name] = routine;
    for (auto& [name, routine] : JedecBoot16OptionRoutines()) OptActions().routines[name] = routine;
    for (auto& [name, routine] : JedecUnlockOptionRoutines()) OptActions().routines[name] = routine;
    for (auto& [name, routine] : Mx29f16OptionRoutines()) OptActions().routines[name] = routine;
    for (auto& [name, routine] : JedecWordFlashOptionRoutines())
        OptActions().routines[name] = OutsideAnOperation(routine);
    for (auto& [name, routine] : JedecBufferFlashOptionRoutines())
        OptActions().routines[name] = OutsideAnOperation(routine);
    for (auto& [name, routine] : PageBufferNorOptionRoutines())
        OptActions().routines[name] = OutsideAnOperation(routine);
    for (auto& [name, routine] : JedecWordUsbOptionRoutines())
        OptActions().routines[name] = OutsideAnOperation(routine);
    for (auto& [name, routine] : JedecBootUsbOptionRoutines())
        OptActions().routines[name] = OutsideAnOperation(routine);
    // The protection groups the sector-protection dialog lists.
    OptActions().BuildSectorTables = [] {
        if (BuildSectorTables() != 1) return std::vector<std::uint32_t>{};
        const auto n = static_cast<std::size_t>(std::max(GroupCount, 0)) + 1;
        return std::vector<std::uint32_t>(GroupStart.begin(), GroupStart.begin() + std::min(n, GroupStart.size()));
    };
}

}  // namespace fennick
