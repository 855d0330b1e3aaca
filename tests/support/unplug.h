// Takes the simulated ports, the clock and the data-item reader out of the
// program again, as the end of every test that installed them.
#pragma once

#include "hw/data_items.h"
#include "hw/usb/usb_transport.h"
#include "platform/host_clock.h"
#include "platform/port_io.h"
#include "platform/usb_port.h"

namespace fennick::test {

inline void UnplugHardware() {
    ResetUsbTransport();
    InstallUsbPort(nullptr);
    InstallPortIo(nullptr);
    InstallClock(nullptr);
    SetDataItemReader(nullptr);
}

}  // namespace fennick::test
