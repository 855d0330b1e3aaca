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
#include "hw/hw_func.h"
#include "hw/usb/usb_transport.h"
#include "options/forms/family_options.h"
#include "options/forms/opt_nand.h"
#include "options/forms/option_form.h"
#include "options/option_actions.h"
#include "options/panels/y3_nand_container.h"
#include "options/with_programmer.h"

namespace fennick {

void RegisterNandOptions() {
    OptActions().routines["ShowBadBlocksNandUsb_411"] = [] { return WithProgrammer(ShowBadBlocksNand389); };
    OptActions().routines["ShowBadBlocksNand_83"] = [] { return WithProgrammer(ShowBadBlocksNand83); };
    OptActions().routines["ShowBadBlocksNand_86"] = [] { return WithProgrammer(ShowBadBlocksNand86); };
    OptActions().routines["ShowBadBlocksNand_354"] = [] { return WithProgrammer(ShowBadBlocksNand354); };
    OptActions().routines["ShowBadBlocksNand_359"] = [] { return WithProgrammer(ShowBadBlocksNand359); };
    OptActions().routines["ShowBadBlocksNand_362"] = [] { return WithProgrammer(ShowBadBlocksNand362); };
    OptActions().routines["ShowBadBlocksNand_360"] = [] { return WithProgrammer(ShowBadBlocksNand360); };
    OptActions().routines["ShowBadBlocksNand_366"] = [] { return WithProgrammer(ShowBadBlocksNand366); };
    OptActions().routines["ShowBadBlocksNand_367"] = [] { return WithProgrammer(ShowBadBlocksNand367); };
    OptActions().routines["ShowBadBlocksNand_411"] = [] { return WithProgrammer(ShowBadBlocksNand411); };
    OptActions().routines["LoadOptSpiNand_497"] = [] {
        LoadOptSpiNand_497();
        return 1;
    };
    OptActions().routines["StoreOptSpiNand_497"] = [] {
        StoreOptSpiNand_497();
        return 1;
    };
    OptActions().routines["ShowBadBlocksSpiNand_497"] = [] { return WithProgrammer(ShowBadBlocksSpiNand_497); };
    RegisterOptionDialog("ShowOptNand", [] { return std::make_unique<OptNandDialog>(); });
    RegisterOptionDialog("ShowOptSPI_Nand8", [] { return std::make_unique<OptSpiNandDialog>(); });
    // The common dialog of the USB models.
    RegisterNandY3Family(411, Init_Nand389, [] {
        const NandGeomRow g = NandGeomOf(SubAlgo);
        return NandGeometryView{g.blocks, g.page + g.spare};
    });
}

}  // namespace fennick
