#include "options/forms/at89c51rc2_options.h"

#include <memory>

#include "algo/mcs51/hsb_flash.h"
#include "core/sv_fields.h"
#include "options/panels/opt_y3_main.h"
#include "options/panels/option_container.h"

namespace fennick {

// The AT89C51RC2 of the USB models in the common option dialog: the areas
// Flash, HSB and XAF, and the HSB with the bits the part lets the user set.
void RegisterAt89c51rc2Options() {
    RegisterY3Family(kAlgoT89C51Rx2, Y3Family{Store::Settings(svAreaMask388), Init_AT89C51RC2_388, [] {
                                                  ContainerDesc d;
                                                  d.title = "AT89C51RC2";
                                                  StatusRegDesc hsb;
                                                  hsb.title = "Hardware Security Byte (HSB)";
                                                  const auto names = HsbBitNames388Of();
                                                  for (std::size_t i = 0; i < names.size(); ++i)
                                                      hsb.names[i] = names[i];
                                                  hsb.defaultValue = 0xBF;
                                                  hsb.editMask = HsbEditMask388Of();
                                                  hsb.live = Store::Settings(svAT89C51RC2_388HSB);
                                                  d.panels.push_back({hsb, {}});
                                                  return std::make_unique<DescribedContainer>(d);
                                              }});
}

}  // namespace fennick
