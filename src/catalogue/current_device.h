// The current device: the selected catalogue record, its working fields, the
// programming parameters and the texts that every operation, window and the
// hardware layer read. SetCurDev makes an entry current.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/device_entry.h"

namespace fennick {

struct CurDevRecord {
    std::uint32_t Algo = 0;
    std::uint32_t Adt3No = 0;
    std::uint32_t AdtNo = 0;
    std::uint32_t Spare = 0;
    std::uint32_t DownNo = 0;
    std::uint32_t OpFlags = 0;
    std::uint8_t FileType = 0;
    std::uint32_t Option = 0;
    std::uint8_t PollMode = 0;
    std::int32_t PinStyle = 0;
    std::uint32_t Size = 0;
    std::uint8_t DataWidth = 0;
    std::uint32_t BufSize = 0;
    std::uint64_t TestInsData = 0;
    std::int32_t FuseRowLen = 0;
    std::uint32_t UesAddr = 0;
    std::int32_t UesLen = 0;
    std::uint32_t DevFlags = 0;
};

// Programming parameters; stored whole (56 bytes, this order) as the gang
// parameter file.
struct PgStruct {
    std::int32_t Vccp = 0;   // 10 mV
    std::int32_t Vpp = 0;    // 10 mV; 0 = no programming voltage
    std::int32_t VccN = 0;   // 100 mV
    std::int32_t VccL = 0;
    std::int32_t VccH = 0;
    std::int32_t Tpwp = 0;
    std::int32_t Topwp = 0;
    std::int32_t Topwpm = 0;
    std::int32_t Retry = 0;
    std::int32_t Page = 0;
    std::int32_t Algorithm = 0;
    std::int32_t EncSize = 0;
    std::int32_t MfgId = 0;
    std::int32_t DevId = 0;
};

extern DeviceEntry CurDevEntry;
extern CurDevRecord CurDev;
extern std::uint8_t SubAlgo, SubAlgo1;
extern PgStruct pg;
extern std::string CurMfgName, CurDevName;
extern int CurMfgNo;

// Flag bit 0 of SetCurDev: add the selection to the history.
inline constexpr int kSelAddHistory = 1;
void SetCurDev(const DeviceEntry& entry, int flags);
// Called at the end of every SetCurDev with its flags (a window that follows
// the current device; tests).
std::function<void(int flags)>& DeviceSelectedHook();
void SetDevRange();

// True when the current device's name contains the text.
bool DevNameHas(const char* text);

// Whether the programmer model now in use can run the entry's device.
bool IsDevSupported(const DeviceEntry& entry);
// The same judged for another model (the information window lists each).
bool IsDevSupportedOn(const DeviceEntry& entry, int model);
// Why programmer model 1 cannot serve an algorithm record (a sentence
// without its subject), or null when it can.
const char* Model1Refusal(std::uint32_t algo);
// The model filter of the catalogue windows, for the model in use or another.
bool IsDevShown(const DeviceEntry& entry);
bool IsDevShownOn(const DeviceEntry& entry, int model);
// The bit of a programmer model in an entry's `Models` mask (0: none).
int ModelBit(int model);
// True on the parallel-port models (hardware calls act at once).
bool IsParallelModel(int model);
// True on the models with the serial-bus engine.
bool HasBusEngine(int model);

// Empties the current-device records (tests).
void ResetCurrentDevice();

}  // namespace fennick
