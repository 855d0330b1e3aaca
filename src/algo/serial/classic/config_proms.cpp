#include "algo/serial/classic/config_proms.h"

#include "algo/serial/classic/two_wire_config_prom.h"

namespace fennick {

void RegisterClassicConfigProms() {
    RegisterTwoWireConfigProm();
}

}  // namespace fennick
