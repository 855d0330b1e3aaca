// The sector-protection dialog of NOR flash on the simulated programmers, with
// the program's own wiring: Write protects the marked groups, Read shows them
// again. A 5 V byte-wide part on the second generation, a 16-bit part on the
// third.
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <algorithm>
#include <vector>

#include "app/wired_sim_bench.h"
#include "app/wiring.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/sequencer.h"
#include "hw/hw_func.h"
#include "options/forms/sector_protection.h"
#include "options/option_actions.h"
#include "support/temp_dir.h"

namespace fennick::test {
namespace {

constexpr int kLogic = 74;

struct ProtectRow {
    const char* name;
    int algo, mfgNo, width;
    std::uint32_t size;
    int pinStyle, subAlgo, subAlgo1, vccp, tpwp, mfgId, devId, vcc;
    int model, item;
    const char* what;
    bool loadLogic;
    int groups;
    std::vector<int> marked;
    int logic = kLogic;
};

const ProtectRow kRows[] = {
    // 8 x 16 KB
    {"Am29F010B", 72, 2, 8, 0x20000, 13, 17, 8, 500, 7, 0x01, 0x20, 50, 4, 3000 + kLogic, "parallel flash registers",
     true, 8, {2, 5, 7}},
    // 8K, 2 x 4K, 16K, 31 x 32K words
    {"MX29LV160BTC", 46, 30, 16, 0x100000, 228, 23, 0, 330, 300, 0xC2, 0x2249, 33, 8, 4000 + kLogic,
     "parallel bus logic", false, 35, {1, 4, 34}},
    // On the third generation's bus engine: the byte-wide part by 12 V on A9
    // and OE# (8 x 64 KB), the word-wide part by its lockdown command
    // (8 x 4K, 31 x 32K words; the variant that asks no one-time question).
    {"Am29F040B", 72, 2, 8, 0x80000, 13, 22, 8, 500, 7, 0x01, 0xA4, 50, 8, 4000 + kLogic, "parallel bus logic", false,
     8, {1, 6}},
    {"AT49BV160", 78, 5, 16, 0x100000, 228, 51, 0, 330, 300, 0x1F, 0x01C0, 33, 8, 4000 + kLogic, "parallel bus logic",
     false, 39, {0, 3, 38}},
    // The 16-bit part on the second generation's word-wide register logic, by 12 V on RESET#.
    {"MX29LV160BTC", 46, 30, 16, 0x100000, 228, 23, 0, 330, 300, 0xC2, 0x2249, 33, 5, 3000 + 337,
     "word-wide flash registers", true, 35, {1, 4, 34}, 337},
};

class SectorProtectionOnSim : public WiredSimBench, public ::testing::WithParamInterface<ProtectRow> {
protected:
    void SetUp() override {
        WiredSimBench::SetUp();
        const ProtectRow& r = GetParam();
        CurDevName = CurDevEntry.Name = r.name;
        CurDevEntry.Algo = static_cast<std::uint16_t>(r.algo);
        CurMfgNo = r.mfgNo;
        CurDev.Algo = static_cast<std::uint16_t>(r.algo);
        CurDev.DataWidth = static_cast<std::uint8_t>(r.width);
        CurDev.Size = r.size;
        CurDev.PinStyle = static_cast<std::uint16_t>(r.pinStyle);
        CurDev.PollMode = 7;
        SubAlgo = static_cast<std::uint8_t>(r.subAlgo);
        SubAlgo1 = static_cast<std::uint8_t>(r.subAlgo1);
        pg.Vccp = r.vccp;
        pg.Vpp = 0;
        pg.Tpwp = r.tpwp;
        pg.MfgId = r.mfgId;
        pg.DevId = r.devId;
        pg.VccN = pg.VccL = pg.VccH = r.vcc;
        Seat(r.model, r.logic, r.item, r.what, r.loadLogic);
    }
};

TEST_P(SectorProtectionOnSim, WriteProtectsTheMarkedGroupsAndReadShowsThem) {
    const ProtectRow& r = GetParam();
    auto marks = SectorProtByte.Get();
    std::fill(marks.begin(), marks.end(), 0);
    for (int g : r.marked) marks[static_cast<std::size_t>(g)] = 1;
    const std::vector<std::uint8_t> wanted(marks.begin(), marks.begin() + r.groups);
    {
        SecProtDialog dialog(false, nullptr);
        ASSERT_EQ(dialog.List()->topLevelItemCount(), r.groups);
        dialog.WriteToDevice();
    }
    EXPECT_FALSE(prog->board().AnySupplyOn());

    std::fill(marks.begin(), marks.end(), 0);
    SecProtDialog dialog(false, nullptr);
    dialog.ReadStatus();
    EXPECT_EQ(std::vector<std::uint8_t>(marks.begin(), marks.begin() + r.groups), wanted);
    EXPECT_FALSE(prog->board().AnySupplyOn());
    for (const auto& e : prog->trace().Errors()) ADD_FAILURE() << e;
}

INSTANTIATE_TEST_SUITE_P(Parts, SectorProtectionOnSim, ::testing::ValuesIn(kRows),
                         [](const auto& info) {
                             return std::string(info.param.name) + "_model" + std::to_string(info.param.model);
                         });

}  // namespace
}  // namespace fennick::test
