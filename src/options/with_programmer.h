// A button's routine runs outside an operation: the programmer's port is
// opened for it when it is closed, and closed again after.
#pragma once

#include <functional>

#include "hw/hw_func.h"
#include "hw/usb/usb_transport.h"

namespace fennick {

// The routine's result, or -1 when the port could not be opened.
inline int WithProgrammer(const std::function<int()>& routine) {
    const bool open = !LptDirect && !UsbHandle && USB_Func.Open;
    if (open && USB_Func.Open() != 1) return -1;
    const int r = routine();
    if (open && USB_Func.Close) USB_Func.Close();
    return r;
}

}  // namespace fennick
