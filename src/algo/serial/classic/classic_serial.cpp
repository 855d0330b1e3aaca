#include "algo/serial/classic/classic_serial.h"

#include "algo/serial/classic/microwire.h"
#include "algo/serial/classic/parallel_nv.h"
#include "algo/serial/classic/pin_serial.h"
#include "algo/serial/classic/secure_memory.h"
#include "algo/serial/classic/two_wire_engine.h"
#include "algo/serial/classic/two_wire_pin.h"
#include "algo/serial/classic/two_wire_wpr.h"

namespace fennick {

void RegisterClassicSerialEeproms() {
    RegisterTwoWireWpr();
    RegisterMicrowire();
    RegisterTwoWirePin();
    RegisterPinSerial();
    RegisterTwoWireEngine();
    RegisterParallelNv();
    RegisterSecureMemories();
}

}  // namespace fennick
