// A button's routine runs outside an operation: the programmer's port is
// opened for it when it is closed, and closed again after.
#pragma once

#include <functional>

#include "catalogue/current_device.h"
#include "engine/op_state.h"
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

// A dialog's routine that drives the socket runs outside an operation: the
// port is opened for it, the device's logic configuration loaded first
// (whatever another window may have loaded since the last operation), and
// the operation state set up for the current device, so that no supply
// level of the device used before reaches this one.
inline std::function<int()> OutsideAnOperation(std::function<int()> routine) {
    return [routine = std::move(routine)] {
        return WithProgrammer([&routine] {
            InitOpState();
            CurLogic = -1;
            if (HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)) != 1) return -1;
            return routine();
        });
    };
}

}  // namespace fennick
