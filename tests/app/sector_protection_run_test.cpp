// The sector-protection dialog of a 16-bit NOR flash (MX29LV160B) on the
// simulated third-generation programmer, with the program's own wiring:
// Write protects the marked groups, Read shows them again.
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <algorithm>
#include <vector>

#include "app/wiring.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/sequencer.h"
#include "app/wired_sim_bench.h"
#include "options/forms/sector_protection.h"
#include "options/option_actions.h"
#include "support/temp_dir.h"

namespace fennick::test {
namespace {

constexpr int kLogic = 74;
constexpr int kGroups = 35;  // 8K, 2 x 4K, 16K, 31 x 32K words

class SectorProtectionOnSim : public WiredSimBench {
protected:
    void SetUp() override {
        WiredSimBench::SetUp();
        CurDevName = CurDevEntry.Name = "MX29LV160BTC";
        CurDevEntry.Algo = 46;
        CurMfgNo = 30;
        CurDev.Algo = 46;
        CurDev.DataWidth = 16;
        CurDev.Size = 0x100000;
        CurDev.PinStyle = 228;
        CurDev.PollMode = 7;
        SubAlgo = 23;
        SubAlgo1 = 0;
        pg.Vccp = 330;
        pg.Vpp = 0;
        pg.Tpwp = 300;
        pg.MfgId = 0xC2;
        pg.DevId = 0x2249;
        pg.VccN = pg.VccL = pg.VccH = 33;
        Seat(8, kLogic, 4000 + kLogic, "parallel bus logic", false);
    }
};

TEST_F(SectorProtectionOnSim, WriteProtectsTheMarkedGroupsAndReadShowsThem) {
    auto marks = SectorProtByte.Get();
    std::fill(marks.begin(), marks.end(), 0);
    marks[1] = marks[4] = marks[kGroups - 1] = 1;
    const std::vector<std::uint8_t> wanted(marks.begin(), marks.begin() + kGroups);
    {
        SecProtDialog dialog(false, nullptr);
        ASSERT_EQ(dialog.List()->topLevelItemCount(), kGroups);
        dialog.WriteToDevice();
    }
    EXPECT_FALSE(prog->board().AnySupplyOn());

    std::fill(marks.begin(), marks.end(), 0);
    SecProtDialog dialog(false, nullptr);
    dialog.ReadStatus();
    EXPECT_EQ(std::vector<std::uint8_t>(marks.begin(), marks.begin() + kGroups), wanted);
    EXPECT_FALSE(prog->board().AnySupplyOn());
    EXPECT_TRUE(prog->trace().Errors().empty());
}

}  // namespace
}  // namespace fennick::test
