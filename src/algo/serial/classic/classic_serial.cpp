#include "algo/serial/classic/classic_serial.h"

#include "algo/serial/classic/microwire.h"
#include "algo/serial/classic/two_wire_wpr.h"

namespace fennick {

void RegisterClassicSerialEeproms() {
    RegisterTwoWireWpr();
    RegisterMicrowire();
}

}  // namespace fennick
