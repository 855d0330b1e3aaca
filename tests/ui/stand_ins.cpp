// Weak stand-ins for the current device and the message table, so that these
// tests link before those modules do; the real definitions take precedence.
#include <map>

#include "catalogue/current_device.h"
#include "core/log.h"

namespace fennick {

[[gnu::weak]] CurDevRecord CurDev;
[[gnu::weak]] DeviceEntry CurDevEntry;
[[gnu::weak]] std::string CurDevName;

[[gnu::weak]] void SetCurDev(const DeviceEntry& entry, int) {
    CurDev.FileType = entry.FileType;
    CurDev.Algo = entry.Algo;
}

[[gnu::weak]] std::string MsgText(int n) {
    static const std::map<int, const char*> texts = {
        {80, "Enter supervisor &mode"},   {81, "Enter production &mode"}, {173, "File loading..."},
        {174, "File load success."},      {176, "File saving..."},        {177, "File save success."},
        {178, "Project file loaded."},    {179, "Project file saved."},   {190, "File load fail."},
        {191, "File not found."},         {192, "Illegal project file."}, {306, "Unable to open file."},
        {307, "File type invalid."},      {310, "File checksum"},         {321, "Supervisor mode is ON."},
        {322, "Supervisor mode is OFF."},
    };
    auto it = texts.find(n);
    return it == texts.end() ? std::string() : it->second;
}

[[gnu::weak]] void LogMsgNo(int n) { LogPrintf("-%s", MsgText(n)); }

}  // namespace fennick
