#include "app/spi_eeprom_options.h"

#include <memory>

#include "algo/serial/serial_flash.h"
#include "algo/serial/spi_eeprom.h"
#include "core/result.h"
#include "core/sv_fields.h"
#include "options/option_actions.h"
#include "options/panels/opt_y3_main.h"

namespace fennick {
namespace {

// The one status register of the current device, when it has one (the
// family's set-up leaves its edit mask 0 otherwise and the box stays empty).
std::unique_ptr<OptionContainer> StatusContainer(SvField<std::uint8_t> field) {
    ContainerDesc d;
    d.title = " Options ";
    const SrDescRec& desc = RegDesc[kRegSingle];
    if (desc.EditMask != 0) {
        StatusRegDesc sr;
        sr.title = "Status Register";
        for (std::size_t i = 0; i < sr.names.size(); ++i) sr.names[i] = desc.BitNames[i];
        sr.defaultValue = desc.Default;
        sr.editMask = desc.EditMask;
        sr.live = Store::Settings(field);
        d.panels.push_back({sr, nullptr});
    }
    return std::make_unique<DescribedContainer>(d);
}

}  // namespace

void RegisterSpiEepromOptions() {
    RegisterY3Family(kAlgoC25, Y3Family{Store::Settings(svAreaMask532), Init_SC25CxxY2_532,
                                        [] { return StatusContainer(svC25Status); }});
    RegisterY3Family(kAlgoM95, Y3Family{Store::Settings(svAreaMask561), Init_SM95xxx_561,
                                        [] { return StatusContainer(svM95Status); }});
    RegisterY3Family(kAlgoMB85, Y3Family{Store::Settings(svAreaMask562), Init_SMB85xx_562,
                                         [] { return StatusContainer(svMB85Status); }});
    // 534: the dispatcher keeps the mask and the register byte and runs the
    // family's naming before every action.
    OptActions().routines["Init_SX25xxxY2_534"] = [] {
        Init_SX25xxxY2_534();
        return kSuccess;
    };
    RegisterY3Family(kAlgoX25, Y3Family{{}, {}, [] { return StatusContainer(svSX25Status); }});
}

}  // namespace fennick
