// The settings file and project files: the whole record as a file. A file
// that is refused leaves the live record as it was; one that loads is saved
// again, and what was saved must load.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/program_state.h"
#include "core/services.h"
#include "core/settings_file.h"
#include "core/sv_fields.h"
#include "core/sv_record.h"
#include "fuzz_input.h"

#ifndef FENNICK_CFG_KIND
#define FENNICK_CFG_KIND Settings
#endif

using namespace fennick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr CfgKind kind = CfgKind::FENNICK_CFG_KIND;
    SvRecord.Clear();
    ResetProgramState();
    ResetServices();
    BindCfgDevice({});
    CfgDeviceEntry() = DeviceEntry{};
    CfgDeviceName().clear();

    // A live record with something in every byte, so that a refused file
    // that touched it would show.
    for (std::size_t i = 0; i < SvRecord.bytes.size(); ++i) SvRecord.bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    svLayoutMark.Set(1);
    // No password: setting one from the pattern would cost a key derivation
    // on every input.
    std::fill(svProductionAndPassword.Get().begin(), svProductionAndPassword.Get().end(), 0);
    static SvImage before;
    before = SvRecord;

    const std::string path = fuzz::WriteFile("input.cfg", {data, size});
    if (LoadCfgFile(path, kind) != kCfgOk) {
        if (SvRecord.bytes != before.bytes) {
            std::fprintf(stderr, "a refused file changed the live record\n");
            std::abort();
        }
        return 0;
    }
    const std::string again = fuzz::Folder() + "/again.cfg";
    if (SaveCfgFile(again, kind) != kCfgOk) {
        std::fprintf(stderr, "a loaded file could not be saved: %s\n", LastCfgError().c_str());
        std::abort();
    }
    if (LoadCfgFile(again, kind) != kCfgOk) {
        std::fprintf(stderr, "a saved file does not load: %s\n", LastCfgError().c_str());
        std::abort();
    }
    return 0;
}
