#include "selection_fixture.h"

#include "catalogue/current_device.h"
#include "catalogue/device_history.h"
#include "core/services.h"
#include "core/sv_fields.h"

namespace fennick::test {
namespace {


}  // namespace

std::vector<Selection>& Selections() {
    static std::vector<Selection> calls;
    return calls;
}

void ResetSelections() { Selections().clear(); }

void InstallSelectionRecorder() {
    DeviceSelectedHook() = [](int flags) { Selections().push_back({CurDevEntry.Name, flags}); };
}

DeviceEntry MakeEntry(std::uint8_t mfg, const char* name, std::uint16_t models, std::int16_t kind,
                      std::uint16_t algo) {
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

}  // namespace fennick::test
