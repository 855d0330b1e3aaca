// Program-wide values that start-up sets and every layer reads: the edition,
// the program folder, the programmer model, the instance's role and the busy
// flag. Owned here so that the layers below the user interface can reach them.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "core/sv_record.h"

namespace fennick {

inline constexpr const char* kVersionText = "6.4e";

extern std::string AppTitle;     // edition title, e.g. "Fennick"
extern std::string LibraryPath;  // program folder: data file, swap file, "Japanese.lng"

extern int HwModel;        // programmer model code 0..10 (there is no model 2)
extern int DemoMode;       // 1 without a programmer
extern int HwConnected;    // 1 after a successful connection
extern int AutoMode;       // 1 in a gang child
extern int RunNo;          // gang child: socket number
extern int UsbNo;          // gang child: USB programmer number
extern int CfgLoaded;      // 1 once a valid settings file was read
extern int CurOp;          // operation code running, -1 for none

// Mirrored settings (bytes 128..136 of the settings record).
extern int SplitMode;              // 0..6: Byte, Even, Odd, Word0..Word3
extern std::uint8_t DefaultBufValue;
extern int LptPortIdx;             // 0 Auto, 1..3 LPT1..3, 4 user address
extern std::uint16_t LptBase;
extern int GangIdx;                // 0 = one socket
extern int DevType;                // kind of the current device; 1 = fuse map

// Set by whoever starts an operation or a long load, cleared when it has
// ended; every command and the START-key timer test it.
extern std::atomic<int> Busy;

// --- Start-up: edition and instance ----------------------------------------
inline constexpr int kModelSlotCount = 10;
extern std::string DatFileName;  // edition data file, in LibraryPath
extern std::string CfgFileName;  // edition settings file, in LibraryPath
// Model names of the edition by slot (empty where the edition has none) and
// the name of the current model, chosen by SetMainCaption.
extern std::array<std::string, kModelSlotCount> ModelNames;
extern std::string ModelName;
extern std::string AutoTitle;  // gang child: the title after the third blank
extern int SerialRemote;       // 1 while the serial remote panel echoes the log

// --- Main window and operations -----------------------------------------------
// Name of the last loaded data file ("" when none).
extern std::string CurFileName;
// Set by ESC or a click on the main window; the event check turns it into the
// question "Abort?".
extern std::atomic<int> AbortReq;
// Result of the last operation as shown on the programmer's LEDs; -2 once the
// LEDs were switched off for an empty socket.
extern std::atomic<int> LastResult;

// The current model's auto-step mask word in the settings record, chosen at
// start-up and after a model change (bit 15: set once; 0x20 erase, 0x01 blank
// check, 0x02 program, 0x08 verify, 0x40 security, 0x4000 vector test).
extern SvField<std::uint16_t> AutoMask;

// 1 after "Calculate checksum": the sum it showed stays until the next device
// selection; the checksum calculation and display refuse to run meanwhile.
extern int ChecksumHeld;

// Puts every value above back to its start-up state (tests).
void ResetProgramState();

}  // namespace fennick
