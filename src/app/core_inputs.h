// Points the core's progress check and identifier lines at the records that
// the buffer and the catalogue own (see core/op_inputs.h). The engine binds
// the progress step of its operation state when it sets that state up.
#pragma once

namespace fennick {

void WireCoreInputs();

}  // namespace fennick
