// Undoes what starting the whole program under the simulator installed: hooks,
// commands, services, window links, hardware and the buffers.
#pragma once

#include <cstdlib>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/services.h"
#include "core/settings_file.h"
#include "support/unplug.h"
#include "ui/commands.h"
#include "ui/window_links.h"

namespace fennick::test {

inline void StopRunningProgram() {
    DeviceSelectedHook() = nullptr;
    BindCfgDevice({});
    ClearCommands();
    ResetServices();
    ResetLinks();
    UnplugHardware();
    FreeBuffers();
    unsetenv("FENNICK_SIM");
}

}  // namespace fennick::test
