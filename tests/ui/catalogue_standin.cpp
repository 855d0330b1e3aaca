// The current-device records for the tests of the selection windows:
// SetCurDev records each selection and keeps the history as selection does.
#include "catalogue/current_device.h"
#include "catalogue/device_history.h"
#include "catalogue/device_list.h"
#include "selection_fixture.h"

namespace fennick {

std::vector<DeviceEntry> DeviceList;
DeviceEntry CurDevEntry;
CurDevRecord CurDev;
std::uint8_t SubAlgo = 0, SubAlgo1 = 0;
PgStruct pg;
std::string CurMfgName, CurDevName;
int CurMfgNo = 0;

void SetCurDev(const DeviceEntry& entry, int flags) {
    test::Selections().push_back({entry.Name, flags});
    if (&entry != &CurDevEntry) CurDevEntry = entry;
    CurDevName = entry.Name;
    CurDev.Size = entry.Size;
    CurDev.DownNo = entry.DownNo;
    if (flags & kSelAddHistory) AddDevHistory(CurDevEntry, CurDevName);
}

void SetDevRange() {}
bool DevNameHas(const char* text) { return CurDevEntry.Name.find(text) != std::string::npos; }

namespace test {

std::vector<Selection>& Selections() {
    static std::vector<Selection> calls;
    return calls;
}
void ResetSelections() { Selections().clear(); }

DeviceEntry MakeEntry(std::uint8_t mfg, const char* name, std::uint16_t models, std::int16_t kind, std::uint16_t algo) {
    DeviceEntry e;
    e.Kind = kind;
    e.Models = models;
    e.Mfg = mfg;
    e.Name = name;
    e.Algo = algo;
    e.Size = 0x8000;
    e.DataWidth = 8;
    e.VccN = 50;
    return e;
}

void InstallSmallCatalogue() {
    constexpr std::uint16_t kModels = 0x08 | 0x01;
    DeviceList = {
        MakeEntry(5, "AT28C64", kModels),
        MakeEntry(2, "AM27C256", kModels),
        MakeEntry(5, "AT29C010", kModels),
        MakeEntry(29, "GAL16V8", kModels, kKindFuseMap),
        MakeEntry(32, "PIC16F84", kModels, kKindMcu),
        MakeEntry(2, "AM27C010", kModels),
    };
}

}  // namespace test
}  // namespace fennick
