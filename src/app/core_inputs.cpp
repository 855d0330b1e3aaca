#include "app/core_inputs.h"

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/op_inputs.h"

namespace fennick {

void WireCoreInputs() {
    OpInputs& in = OpIn();
    in.ChipStart = &ChipStart;
    in.ChipEnd = &ChipEnd;
    in.DevSize = &CurDev.Size;
    in.DevAlgo = &CurDev.Algo;
    in.MfgId = &pg.MfgId;
    in.DevId = &pg.DevId;
}

}  // namespace fennick
