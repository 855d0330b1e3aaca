// A user break confirmed during a NAND operation: every family stops with 3
// and "User break.", and the socket is left unpowered (the bench's Run checks
// the supplies and the chip after each command).
#include <gtest/gtest.h>

#include <string>

#include "algo/nand/nand_engine_family.h"
#include "algo/nand/spi_nand_bitbang.h"
#include "algo/nand/spi_nand_mx35.h"
#include "catalogue/current_device.h"
#include "core/progress.h"
#include "core/sv_fields.h"
#include "engine/operations.h"
#include "engine/presets.h"
#include "hw/family_bench.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

// Confirms the abort at the first progress step at or past `percent`.
struct BreakAtPercent : RecordingFrontend {
    explicit BreakAtPercent(int percent) : at(percent) { answers.assign(64, true); }
    void SetProgress(int percent) override {
        RecordingFrontend::SetProgress(percent);
        if (!asked && percent >= at) {
            asked = true;
            AbortReq = 1;
        }
    }
    int at;
    bool asked = false;
};

struct BreakCase {
    const char* device;
    int model;
    // The progress step at which the user breaks: 0 for the families that
    // show only a few steps (a break asked at the last one is never seen).
    int percent = 1;
};

// One device of each family, on a model that offers it.
constexpr BreakCase kCases[] = {
    {"K9F1G08U0D", 8},         // bus engine
    {"MX35LF1G24AD", 8},       // serial NAND through the bus classes
    {"MT29F1G01AAADD", 5},     // bit-clocked serial NAND
    {"K9F4G08U0D", 4, 0},      // socket scheme, large pages
    {"W29N01HV(RAW)", 4},      // socket scheme, every block
    {"KM29N040", 3},           // eight-socket gang
    {"K9F3208U0A-B0LIST", 0, 0},  // block-0 information list
    {"K9F2808U0C-B0MAP", 0, 0},   // block-0 map
    {"NOR64-NAND128X8", 0},    // NOR and NAND combination
    {"K9F2816U0C", 0},         // 16-bit list page
    {"K9F5608U0D(CODEC)", 0},  // codec image
    {"K9F5608U0D(SKIP)", 0},   // plain skip
    {"K9K1G08U0M", 0},         // block map page group
    {"K9F5616U0C", 0},         // reservoir table
    {"K9F1208U0C", 0},         // partition page
    {"NAND256W3A2B", 0},       // generic
    {"FLASH-8M-72PIN", 5},     // 16-bit boot-block flash with a status register
    {"FLASHDISK-G1", 0},       // register-window flash disk
};

class NandUserBreak : public FamilyBench, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(NandUserBreak, ReadAndProgramStopWithUserBreakUnpowered) {
    const BreakCase c = GetParam();
    ResetSpiNand497();
    const DeviceEntry* dev = FindDeviceOn(c.device, c.model);
    ASSERT_NE(dev, nullptr) << c.device;
    ASSERT_TRUE(Use(*dev, c.model)) << ui.LogText();
    // The settings a user's first selection gives these families.
    if (CurDev.Algo == 565) Init_SMX35xxY2_565(1);
    if (CurDev.Algo == 566) Init_SMX30xxY2_566(1);
    if (CurDev.Algo == 360) {
        NandValues.PgmBlockSize = 64;
        NandValues.ReservoirStart = 4093;
        SetDevRange();
    }
    for (const int op : {kCmdRead, kCmdProgram}) {
        // A new block-map chip has no map page group: its read is refused
        // before the walk (shown in its own tests).
        if (op == kCmdRead && CurDev.Algo == 360) continue;
        SCOPED_TRACE(op);
        BreakAtPercent esc(c.percent);
        EXPECT_EQ(Run(op), 3) << esc.LogText();
        EXPECT_TRUE(esc.asked) << "no progress step reached";
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    }
}

INSTANTIATE_TEST_SUITE_P(Families, NandUserBreak, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.device;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n + "_model" + std::to_string(info.param.model);
});

}  // namespace
}  // namespace fennick::test
