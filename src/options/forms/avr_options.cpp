// Option dialogs and routines of the AVR microcontrollers: the fuse and
// lock-bit dialog of the parallel ATmega records, its Read routine, the
// three-byte fuse dialogs of the later ATtiny and AT90 parts and their
// routines, and the
// fuse container of the ATmega8/48/88/168/328P record in the common option
// dialog.
#include <array>
#include <functional>
#include <memory>

#include "algo/mcu/avr_mega.h"
#include "algo/mcu/avr_tiny.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/sv_fields.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_transport.h"
#include "options/forms/avr_fuse_checks.h"
#include "options/forms/family_options.h"
#include "options/forms/mcu_config_containers.h"
#include "options/forms/opt_atmega.h"
#include "options/forms/opt_tiny2x.h"
#include "options/forms/option_form.h"
#include "options/option_actions.h"
#include "options/panels/opt_y3_main.h"
#include "options/with_programmer.h"

namespace fennick {
namespace {

int ReadFuseBits() {
    const int r = WithProgrammer(RdFuseBitsMega);
    LogLine(r == 1 ? "Fuse bits read ok!" : "Fuse bits read error!");
    return r;
}

// The chip routines behind the buttons of the later parts' fuse dialogs,
// with the programmer held for them.
OptRoutine Reading(int (*routine)()) {
    return [routine] {
        const int r = OutsideAnOperation(routine)();
        LogLine(r == 1 ? "Fuse bits read ok!" : "Fuse bits read error!");
        return r;
    };
}
OptRoutine Programming(int (*routine)()) {
    return [routine] {
        const int r = OutsideAnOperation(routine)();
        LogLine(r == 1 ? "Fuse bits program ok!" : "Fuse bits program error!");
        return r;
    };
}

}  // namespace

void RegisterAvrOptions() {
    RegisterAvrFuseCheckOptions();
    OptActions().routines["RdFuseBitsMega"] = ReadFuseBits;
    RegisterOptionDialog("ShowOptATmega", [] {
        // The dialog shows the part's factory fuses until the user sets them.
        if (CurDev.Algo == kAlgoMega153) SetUpMega153Defaults();
        return std::make_unique<OptAtMegaDialog>();
    });
    OptActions().routines["RdFuseAtMega_380"] = Reading(RdFuseAtMega_380);
    OptActions().routines["RdFuseTiny461_455"] = Reading(RdFuseTiny461_455);
    OptActions().routines["PgmFuseTiny461_455"] = Programming(PgmFuseTiny461_455);
    OptActions().routines["RdFuseAT90xxx_456"] = Reading(RdFuseAT90xxx_456);
    OptActions().routines["PgmFuseAT90xxx_456"] = Programming(PgmFuseAT90xxx_456);
    // Each show function holds its dialog while it is open.
    RegisterOptionDialog("ShowOptTiny2x", [] {
        auto FormOptTiny2x = MakeOptTiny2x();
        return FormOptTiny2x;
    });
    RegisterOptionDialog("ShowOptAT90xxx", [] {
        auto FormOptAT90xxx = MakeOptAT90xxx();
        return FormOptAT90xxx;
    });
    RegisterY3Family(kAlgoMega577, Y3Family{Store::Settings(svAreaMask577),
                                            [](int action) { Init_ATmega328_577(action); },
                                            MakeY3ATmega328});
}

}  // namespace fennick
