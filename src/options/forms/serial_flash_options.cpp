#include "options/forms/serial_flash_options.h"

#include "options/forms/small_flash_options.h"

#include <memory>

#include "algo/serial/serial_flash.h"
#include "algo/serial/spi25.h"
#include "algo/serial/w25q.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "options/forms/opt25xxx_dialog.h"
#include "options/option_actions.h"
#include "options/panels/opt_y3_main.h"

namespace fennick {
namespace {

// One bit grid a status register the current device has, in area order.
std::unique_ptr<OptionContainer> W25QContainer() {
    ContainerDesc d;
    d.title = " Status Registers ";
    const struct {
        int reg;
        Store live;
    } regs[] = {{kRegSr1, Store::Settings(svW25QStatus1)},
                {kRegSr2, Store::Settings(svW25QStatus2)},
                {kRegSr3, Store::Settings(svW25QStatus3)}};
    int area = 1;
    for (const auto& r : regs) {
        const SrDescRec& desc = RegDesc[static_cast<std::size_t>(r.reg)];
        if (desc.EditMask == 0) continue;
        StatusRegDesc sr;
        sr.title = AreaNames[static_cast<std::size_t>(area++)];
        for (std::size_t i = 0; i < sr.names.size(); ++i) sr.names[i] = desc.BitNames[i];
        sr.defaultValue = desc.Default;
        sr.editMask = desc.EditMask;
        sr.live = r.live;
        d.panels.push_back({sr, nullptr});
    }
    return std::make_unique<DescribedContainer>(d);
}

}  // namespace

void RegisterSerialFlashOptions() {
    // The buttons of the 25-series option forms.
    OptActions().routines["Opt25xxxRdStatusReg"] = Opt25xxxRdStatusReg;
    OptActions().routines["Opt25xxxPgmStatusReg"] = Opt25xxxPgmStatusReg;
    OptActions().routines["Opt25xxxRdConfigReg"] = Opt25xxxRdConfigReg;
    OptActions().routines["RdStatus25xxx_13"] = RdStatus25xxx_13;
    OptActions().routines["PgmStatus25xxx_13"] = PgmStatus25xxx_13;
    Register25xxxPinRoutines(OptActions().routines);
    RegisterOpt25xxxDialogs();
    RegisterY3Family(kAlgoW25Q, Y3Family{Store::Settings(svAreaMask530), Init_SW25QxxxY2_530, W25QContainer});
    RegisterSmallFlashOptions();
}

}  // namespace fennick
