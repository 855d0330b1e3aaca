// Option dialogs and routines of the 8051-family microcontrollers.
#include "algo/mcs51/at89lp5x_serial.h"
#include "algo/mcs51/mcs51_classic.h"
#include "algo/mcs51/mcs51_command_port.h"
#include "algo/mcs51/mcs51_gang_eprom.h"
#include "core/log.h"
#include "core/result.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "options/forms/family_options.h"
#include "options/forms/mcu_config_containers.h"
#include "options/panels/opt_y3_main.h"
#include "ui/dialogs/encryption_dialog.h"

namespace fennick {

void RegisterMcs51AtmelOptions();
void RegisterMcs51PhilipsOptions();
void RegisterMcs51SstOptions();
void RegisterMcs51OtherOptions();
void RegisterOpt89LPx05x();

void RegisterMcs51Options() {
    // The serial AT89LP parts name their areas and take their fuse and lock
    // bytes from the settings at device selection; the fuse container of
    // the common dialog edits those settings.
    RegisterY3Family(kAlgoAT89LP5x, Y3Family{Store::Settings(svAreaMask581),
                                             [](int action) { Init_AT89LP5x_581(action); }, MakeY3AT89LP5x});
    RegisterOpt89LPx05x();
    RegisterMcs51AtmelOptions();
    RegisterMcs51PhilipsOptions();
    RegisterMcs51SstOptions();
    RegisterMcs51OtherOptions();
    // The encryption dialog's option-register buttons.
    Svc().EncOptionRoutine = [](int routine) {
        switch (routine) {
            case kEncRdOptionReg:
                return RdOptionReg();
            case kEncPgmOptionReg100:
                return PgmOptionReg_100();
            case kEncRdConfigBytes107:
                return RdConfigBytes_107();
            case kEncPgmConfigBytes107:
                return PgmConfigBytes_107();
            case kEncRdOptionRegGang:
                return RdOptionRegGang();
            case kEncPgmOptionRegGang:
                return PgmOptionRegGang();
            default:
                LogPrintf("-%s", NotAvailableText("Option register access"));
                return kNotAvailable;
        }
    };
}

}  // namespace fennick
