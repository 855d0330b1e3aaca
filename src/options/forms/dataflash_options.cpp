#include "options/forms/dataflash_options.h"

#include <memory>

#include "algo/serial/dataflash_usb.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "options/panels/dataflash_container.h"
#include "options/panels/opt_y3_main.h"

namespace fennick {

void RegisterDataFlashOptions() {
    RegisterY3Family(kAlgoDataFlashUsb, Y3Family{Store::Settings(svAreaMask43), Init_S45xxY2_43, [] {
                                                     return std::make_unique<DataFlashContainer>(
                                                         DataFlashSectorCount(), DataFlashHasPageOption(), pg.Page);
                                                 }});
}

}  // namespace fennick
