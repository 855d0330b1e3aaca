// EPROM-type records of the bus-register frame on the parallel-port
// programmers: two paged EPROMs (16 KB pages through a page latch), an
// electrically erasable EPROM and the bus handshake pass.
#pragma once

namespace fennick {

void RegisterEpromRegisterBus();

}  // namespace fennick
