// Calls that go up the layer order: the engine, the hardware layer and the
// option dialogs are reached from the core through this table, which app/
// fills at start-up. An empty slot reports "not available".
#pragma once

#include <functional>
#include <string>

#include "core/result.h"

namespace fennick {

struct Services {
    // The operation sequencer: runs one operation code; returns a result code.
    std::function<int(int opCode)> RunOp;
    // The option dispatcher of the current device (action 1 defaults, 2 apply,
    // 3 store into the settings record).
    std::function<int(int action)> InitDevOption;
    // Programmer connection and binding of the hardware vector for HwModel.
    std::function<int(int mode)> ConnectProgrammer;
    std::function<void()> BindHwFunc;
    // Programmer's idle state: supplies off, drivers released.
    std::function<void()> HwReset;
    // Result LEDs and sound.
    std::function<void(int result)> ResultLed;
    std::function<void(int result)> BeepResult;

    // --- Hardware layer ---
    // The main window's START-key timer, on while a USB programmer is connected.
    std::function<void(bool on)> EnableStartKeyTimer;
    // Checks the programmer's calibration after a connection (a message only).
    std::function<void()> CheckCalibration;
};

Services& Svc();
// Empties every slot (tests).
void ResetServices();

// The text that an empty slot reports.
std::string NotAvailableText(const char* what);

}  // namespace fennick
