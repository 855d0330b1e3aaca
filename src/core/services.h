// Calls that go up the layer order: the engine, the hardware layer and the
// option dialogs are reached from the core through this table, which app/
// fills at start-up. An empty slot reports "not available".
#pragma once

#include <functional>
#include <cstdint>
#include <string>
#include <vector>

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

    // --- Main window: operations and the programmer -------------------------
    // Starts an operation worker; -10 while another operation runs.
    std::function<int(int opCode)> StartOp;
    // Connection and adapter check before a command that drives the chip: 1 ready.
    std::function<int()> PreOpCheck;
    // Socket and operation-state set-up before an algorithm routine.
    std::function<void()> InitOpState;
    // The current algorithm record: its change-algorithm group (99 = none),
    // whether its Option operation is the register-panel dialog, and its
    // Option and ReadId operations (an empty slot: the record has none).
    std::function<int()> AlgoGroup;
    std::function<bool()> AlgoOptionIsPanelDialog;
    std::function<int()> AlgoOption;
    std::function<int()> AlgoReadId;
    // Logic configuration: load n, and the number loaded (-1 for none).
    std::function<void(int n)> DownLogic;
    std::function<int()> CurLogic;
    std::function<void()> GangAdapterCfgLoad;
    // The "Chip Mfg Id / Data Mfg Id" lines after an identifier read.
    std::function<void()> LogIdCompare;
    // Device checksum recomputed after an option dialog (algorithms that keep one).
    std::function<void()> SumAfterOption;
    // USB programmer handle: open (true when it gave a handle), close, held.
    std::function<bool()> UsbOpen;
    std::function<void()> UsbClose;
    std::function<bool()> UsbIsOpen;
    // Forget the enumerated USB programmers so that the next access finds them again.
    std::function<void()> UsbForgetEnumeration;
    // Programmer status byte (bit 0 low while START is pressed); -1 on failure.
    std::function<int()> ReadStatusByte;
    // True when the insertion probe finds the socket empty.
    std::function<bool()> SocketEmpty;
    // Result LEDs shown again on a USB model.
    std::function<void(int result)> ResultLedUsb;
    // Programmer released at exit (reset, restart, handle closed).
    std::function<void()> ReleaseProgrammer;
    // The programmer's identity as read at connection: the identity record on
    // the parallel-port models, the identity EEPROM image on the USB models.
    std::function<std::vector<std::uint8_t>()> IdBuf;
};

Services& Svc();
// Empties every slot (tests).
void ResetServices();

// The text that an empty slot reports.
std::string NotAvailableText(const char* what);

}  // namespace fennick
