// Calls that go up the layer order: the engine, the hardware layer and the
// option dialogs are reached from the core through this table, which app/
// fills at start-up. An empty slot reports "not available".
#pragma once

#include <functional>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace fennick {

// One vector list of the logic-IC test and how to run it.
struct IcTestJob {
    std::string_view vectors;  // back to back, `pins` characters each
    int pins = 14;
    int xLevel = 1;      // 1 drives X pins high
    int vccTenths = 50;  // VCC of the chip
    int delayMs = 0;     // between two vectors
    // Called after each vector: the vector, what was read, its 0-based index.
    std::function<void(const std::string& in, const std::string& out, int index)> show;
};
struct IcTestOutcome {
    int failIndex = -1;  // 0-based failing vector
    std::string in, out;
    std::string why;  // when nothing was tested
};
struct DeviceEntry;

struct Services {
    // The operation sequencer: runs one operation code with the main log's
    // line mark (by reference); returns a result code.
    std::function<int(int& logMark, int opCode)> RunOp;
    // The option dispatcher of the current device (action 1 defaults, 2 apply,
    // 3 store into the settings record).
    std::function<int(int action)> InitDevOption;
    // The Option operation of an algorithm record that opens a dialog of the
    // option layer: the dialog of that algorithm number (1, or 0 when it has none).
    std::function<int(int algo)> ShowDevOption;
    // Programmer connection and binding of the hardware vector for HwModel.
    std::function<int(int mode)> ConnectProgrammer;
    std::function<void()> BindHwFunc;
    // Programmer's idle state: supplies off, drivers released.
    std::function<void()> HwReset;
    // Result LEDs and sound.
    std::function<void(int result)> ResultLed;
    std::function<void(int result)> BeepResult;

    // Echo of a main-log line to the serial remote panel (while SerialRemote).
    std::function<void(std::string_view line)> SerialEcho;
    // A gang child's status post to the gang window (progress: percent | 0x800000).
    std::function<void(int code)> PostGangStatus;
    // The programmer's polling-error status during programming: 1 passes, any
    // other value is a polling error. Empty: there is no status to read (the
    // parallel-port models), which passes.
    std::function<int()> PollingErrCheck;
    // Refreshes or closes the open editor windows after a read. Called from the
    // operation worker: the filler hands it to the user-interface thread.
    std::function<void()> RefreshEditors;
    // --- Device selection ----------------------------------------------------
    // USB models: remaps CurDev.Algo and chooses CurDev.DownNo for the device.
    std::function<void()> SetUsbDownNo;
    // Forgets which logic configuration the programmer holds (CurLogic = -1).
    std::function<void()> ForgetLogic;
    // Loads logic configuration n into the programmer; returns a result code.
    std::function<int(int n)> DownLogic;
    // Refreshes the main window's information panel.
    std::function<void()> ShowDeviceInfo;
    // Per-algorithm presets of the newly selected device.
    std::function<void()> SetDeviceDefaults;
    // The USB models' algorithm record of a catalogue entry (after the USB
    // remapping) on a programmer model: -1 no record, 0 the record cannot
    // program there, 1 it can.
    std::function<int(const DeviceEntry& entry, int model)> UsbAlgoProgram;
    // Main window: the counters labels after Counters changed.
    std::function<void()> ShowCounters;
    // --- Hardware layer ---
    // The main window's START-key timer, on while a USB programmer is connected.
    std::function<void(bool on)> EnableStartKeyTimer;
    // Checks the programmer's calibration after a connection (a message only).
    std::function<void()> CheckCalibration;

    // --- Main window: operations and the programmer -------------------------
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
    // The logic configuration the programmer holds (-1 for none).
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
    // Programmer status byte of command 56 (bit 0 set while START is pressed,
    // bit 2 a polling error); -1 on failure.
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
    // --- Vector test of logic devices ----------------------------------------
    // Runs the vectors of VectorBuf at a Vcc in tenths of a volt; 1 passes,
    // else failLine is the 1-based failing line.
    std::function<int(int vccTenths, int& failLine)> VectorTest;
    // The logic-IC test of one vector list: 1 all matched, -1 one did not, 0
    // nothing tested (outcome.why says why).
    std::function<int(const IcTestJob& job, IcTestOutcome& outcome)> IcTest;
    // Each entry in turn, with the X value, VCC and delay of `setup`; the
    // indexes of the entries that matched. False (why) when the programmer
    // could not be used.
    std::function<bool(const std::vector<IcTestJob>& entries, const IcTestJob& setup, std::vector<int>& matched,
                       std::string& why)>
        IcAutoFind;
    // The device insertion (pin contact) test: 1 when the device sits right.
    std::function<int()> InsertTest;
    // The programmer identifies the chip in the socket (manufacturer and
    // device identifier, pin count); 1, or the probe's failure code.
    std::function<int(int* mfgId, int* devId, int* pinCount)> ModelTest;

    // --- Operation sequencer -------------------------------------------------
    // HasVectors tells whether the vector buffer holds any (an empty slot: none).
    std::function<bool()> HasVectors;
    // The auto-increment serial number in the buffer after a good program run.
    std::function<void()> CalcAutoIncSerial;

    // --- Settings dialogs ----------------------------------------------------
    // The 8-character serials of the USB programmers found at enumeration, in
    // list order.
    std::function<std::vector<std::string>()> ProgrammerSerials;
    // Makes the programmer of list row `row` the one in use: the old one is
    // reset and closed, the new one opened, given its firmware, checked, given
    // its base logic, reset and closed. Returns a result code.
    std::function<int(int row)> SelectMasterProgrammer;
    // The encryption dialog's chip routines (EncRoutine in ui/dialogs); returns
    // the operation result.
    std::function<int(int routine)> EncOptionRoutine;
    // Builds the current device's sector tables; returns the sector count.
    std::function<int()> BuildSectorTables;
    // The sector-protection dialog of the current device.
    std::function<int()> ShowOptSecProt;
    // Option operations that open a settings dialog, for the algorithm records:
    // the encryption and lock-bit dialog, the program-option dialog.
    std::function<int()> OptEncryption;
    std::function<int()> ShowPgmOption;
    // --- Device presets ---------------------------------------------------------
    // The option form's parse of the stored sector-protect and sector-lockdown
    // texts into its two 8-sector flag lists (DataFlash devices).
    std::function<void()> ParseSectorProtectLists;
    // The main window's checksum button shown or hidden (no window: nothing).
    std::function<void(bool shown)> ShowChecksumButton;
};

Services& Svc();
// Empties every slot (tests).
void ResetServices();

// The text that an empty slot reports.
std::string NotAvailableText(const char* what);

}  // namespace fennick
