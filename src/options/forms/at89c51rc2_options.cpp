#include "options/forms/at89c51rc2_options.h"

#include "algo/mcs51/hsb_flash.h"
#include "core/sv_fields.h"
#include "options/forms/mcu_config_containers.h"
#include "options/panels/opt_y3_main.h"

namespace fennick {

// The AT89C51RC2 of the USB models in the common option dialog: the areas
// Flash, HSB and XAF, the HSB with the bits the part lets the user set, and
// the extra-flash bytes.
void RegisterAt89c51rc2Options() {
    RegisterY3Family(kAlgoT89C51Rx2, Y3Family{Store::Settings(svAreaMask388), Init_AT89C51RC2_388, MakeY3AT89C51RC2});
}

}  // namespace fennick
