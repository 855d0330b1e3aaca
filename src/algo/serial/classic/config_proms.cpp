#include "algo/serial/classic/config_proms.h"

#include "algo/serial/classic/config_device.h"
#include "algo/serial/classic/config_device_new_usb.h"
#include "algo/serial/classic/serial_prom_engine.h"
#include "algo/serial/classic/two_wire_config_prom.h"

namespace fennick {

void RegisterClassicConfigProms() {
    RegisterSerialPromEngine();
    RegisterTwoWireConfigProm();
    RegisterConfigDevice();
    RegisterConfigDeviceNewUsb();
}

}  // namespace fennick
