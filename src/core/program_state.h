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
extern std::string LibraryPath;  // data folder: data file, "Japanese.lng", logic-IC library
// The user's own files: the settings, parameter, compare and print files (the
// per-user folder) and the swap file. Start-up chooses them
// (platform/program_folders.h); empty means LibraryPath, as in a build folder.
extern std::string UserFolder;
extern std::string SwapFolder;
std::string PerUserFolder();
std::string SwapFileFolder();

extern int HwModel;        // programmer model code 0..10 (there is no model 2)
extern int DemoMode;       // 1 without a programmer
extern int HwConnected;    // 1 after a successful connection
extern int AutoMode;       // 1 in a gang child
extern int RunNo;          // gang child: socket number
extern int UsbNo;          // gang child: USB programmer number
extern int CfgLoaded;      // 1 once a valid settings file was read
// Operation code running, -1 for none; the main window reads it on its timer
// while the worker sets it.
extern std::atomic<int> CurOp;

// Mirrored settings (bytes 128..136 of the settings record).
extern int SplitMode;              // 0..6: Byte, Even, Odd, Word0..Word3
extern std::uint8_t DefaultBufValue;
extern int LptPortIdx;             // 0 Auto, 1..3 LPT1..3, 4 user address
extern std::uint16_t LptBase;
extern int GangIdx;                // 0 = one socket
// Software data protection left on (1) or switched off (0) after programming
// the page-write memories that have it; the "Data Protection Mode" dialog
// sets it, 1 at start-up.
extern int DataProtectMode;
extern int DevType;                // kind of the current device; 1 = fuse map

// Parallel-port bases by LptPortIdx: Auto's default, LPT1..3 and the user's
// address, which the settings record carries.
extern std::uint16_t LptPortTable[5];

// --- Settings and data files ---------------------------------------------
// The last loaded data file with the kind of reader that loaded it, the last
// saved one, and the project texts. Paths are kept whole here; the settings
// record stores them only when they fit its fields.
extern std::string CurFileName;
extern int CurFileKind;
extern std::string SavedFileName;
extern std::string AuthorText;  // at most 100 bytes are stored
extern std::string DescText;    // at most 400 bytes are stored

// Pass and fail counters of the main window with the devices-per-hour
// figure. The sequencer updates them after program and auto runs; they are
// not saved.
struct OpCounters {
    int Total = 0;
    int Success = 0;
    int Failure = 0;
    int DeviceHour = 0;
};
extern OpCounters Counters;

// Set by whoever starts an operation or a long load, cleared when it has
// ended; every command and the START-key timer test it.
extern std::atomic<int> Busy;

// Type of the running operation step: 0 blank check, 1 program, 2 read,
// 3 verify, 5 erase, 6 security, 7 encryption, 23 memory test; -1 outside an
// operation. Set by each step just before it calls the algorithm.
extern int OpType;

// 1 while the serial remote-control panel is active: every main-log line is
// then echoed to it.
extern std::atomic<std::uint8_t> SerialRemote;

// --- Start-up: edition and instance ------------------------------------------
inline constexpr int kModelSlotCount = 10;
extern std::string CfgFileName;  // edition settings file, in PerUserFolder()
// Model names of the edition by slot (empty where the edition has none) and
// the name of the current model, chosen by SetMainCaption.
extern std::array<std::string, kModelSlotCount> ModelNames;
extern std::string ModelName;
extern std::string AutoTitle;  // gang child: the title after the third blank

// Result of the last operation as shown on the programmer's LEDs; -2 once the
// LEDs were switched off for an empty socket.
extern std::atomic<int> LastResult;

// The current model's auto-step mask word in the settings record, chosen at
// start-up and after a model change (bit 15: set once; 0x20 erase, 0x01 blank
// check, 0x02 program, 0x08 verify, 0x40 security, 0x4000 vector test).
extern SvField<std::uint16_t> AutoMask;

// Bits of the auto-step word: one a step of the auto chain, and 0x8000 once
// the word has been set for the model.
inline constexpr std::uint16_t kAutoErase = 0x0020;
inline constexpr std::uint16_t kAutoBlank = 0x0001;
inline constexpr std::uint16_t kAutoProgram = 0x0002;
inline constexpr std::uint16_t kAutoVerify = 0x0008;
inline constexpr std::uint16_t kAutoSecurity = 0x0040;
inline constexpr std::uint16_t kAutoVectorTest = 0x4000;
inline constexpr std::uint16_t kAutoWordSet = 0x8000;

// --- Operation areas of the current device ---------------------------------
// The option initialisers name the areas a device has; bit i of PrcStr.Mask
// selects area i for the next operation. The option dialogs edit the mask.
inline constexpr int kAreaMax = 16;
inline constexpr std::size_t kAreaNameMax = 99;
extern std::array<std::string, kAreaMax> AreaNames;
extern int AreaCount;
struct PrcStruct {
    std::uint16_t Mask = 1;  // until a family's option set-up says otherwise: the main array
};
extern PrcStruct PrcStr;
// "Protection Override" of the sector-protection and lockout dialogs: 1 makes
// the flash program and erase loops drive the override pin to 12 V. Lives for
// the program run only.
extern int ProtectOverride;

// The option register byte that the encryption dialog and the 8051 families
// exchange (0xFF at start), and the result of the dialog's last Read or
// Program button (1 at start).
extern std::uint8_t OptionRegValue;
extern int EncOptResult;

// Puts every value above back to its start-up state (tests).
void ResetProgramState();

}  // namespace fennick
