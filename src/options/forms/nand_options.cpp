// Option dialogs and routines of the NAND flash.
#include <functional>
#include <memory>

#include "algo/nand/nand_block0.h"
#include "algo/nand/nand_block_map.h"
#include "algo/nand/nand_codec.h"
#include "algo/nand/nand_flash.h"
#include "algo/nand/nand_generic_latch.h"
#include "algo/nand/nand_list_page.h"
#include "algo/nand/nand_mx30lf.h"
#include "algo/nand/nand_partition.h"
#include "algo/nand/nand_reservoir.h"
#include "algo/nand/spi_nand_bitbang.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_transport.h"
#include "options/forms/family_options.h"
#include "options/forms/opt_nand.h"
#include "options/forms/option_form.h"
#include "options/option_actions.h"
#include "options/panels/y3_nand_container.h"
#include "options/with_programmer.h"

namespace fennick {
namespace {

// A bad-block list runs outside an operation: the operation state is set up
// for the device first, as every operation does, so that the scan powers the
// chip at this device's levels. Left as it was, the levels are those of the
// device used before, or none after start-up, where every block reads blank
// and the list shows no bad block at all.
int BadBlockList(int (*list)()) {
    return WithProgrammer([list] {
        InitOpState();
        return list();
    });
}

}  // namespace

void RegisterNandOptions() {
    OptActions().routines["ShowBadBlocksNandUsb_411"] = [] { return BadBlockList(ShowBadBlocksNand389); };
    OptActions().routines["ShowBadBlocksNand_83"] = [] { return BadBlockList(ShowBadBlocksNand83); };
    OptActions().routines["ShowBadBlocksNand_86"] = [] { return BadBlockList(ShowBadBlocksNand86); };
    OptActions().routines["ShowBadBlocksNand_354"] = [] { return BadBlockList(ShowBadBlocksNand354); };
    OptActions().routines["ShowBadBlocksNand_359"] = [] { return BadBlockList(ShowBadBlocksNand359); };
    OptActions().routines["ShowBadBlocksNand_362"] = [] { return BadBlockList(ShowBadBlocksNand362); };
    OptActions().routines["ShowBadBlocksNand_360"] = [] { return BadBlockList(ShowBadBlocksNand360); };
    OptActions().routines["ShowBadBlocksNand_366"] = [] { return BadBlockList(ShowBadBlocksNand366); };
    OptActions().routines["ShowBadBlocksNand_367"] = [] { return BadBlockList(ShowBadBlocksNand367); };
    OptActions().routines["ShowBadBlocksNand_411"] = [] { return BadBlockList(ShowBadBlocksNand411); };
    OptActions().routines["LoadOptSpiNand_497"] = [] {
        LoadOptSpiNand_497();
        return 1;
    };
    OptActions().routines["StoreOptSpiNand_497"] = [] {
        StoreOptSpiNand_497();
        return 1;
    };
    OptActions().routines["ShowBadBlocksSpiNand_497"] = [] { return BadBlockList(ShowBadBlocksSpiNand_497); };
    RegisterOptionDialog("ShowOptNand", [] { return std::make_unique<OptNandDialog>(); });
    RegisterOptionDialog("ShowOptSPI_Nand8", [] { return std::make_unique<OptSpiNandDialog>(); });
    // The common dialog of the USB models.
    RegisterNandY3Family(411, Init_Nand389, [] {
        const NandGeomRow g = NandGeomOf(SubAlgo);
        return NandGeometryView{g.blocks, g.page + g.spare};
    });
}

}  // namespace fennick
