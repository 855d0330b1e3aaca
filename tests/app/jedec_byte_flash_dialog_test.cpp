// The sector-protection dialog of a 5 V JEDEC byte flash (Am29F010B) on the
// simulated second-generation programmer, with the program's own wiring:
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
#include "engine/op_state.h"
#include "engine/sequencer.h"
#include "hw/hw_func.h"
#include "app/wired_sim_bench.h"
#include "options/forms/sector_protection.h"
#include "options/option_actions.h"
#include "support/temp_dir.h"

namespace fennick::test {
namespace {

constexpr int kLogic = 74;
constexpr int kGroups = 8;  // 8 x 16 KB

class ByteFlashProtectionOnSim : public WiredSimBench {
protected:
    void SetUp() override {
        WiredSimBench::SetUp();
        CurDevName = CurDevEntry.Name = "Am29F010B";
        CurDevEntry.Algo = 72;
        CurMfgNo = 2;
        CurDev.Algo = 72;
        CurDev.DataWidth = 8;
        CurDev.Size = 0x20000;
        CurDev.PinStyle = 13;
        CurDev.PollMode = 7;
        SubAlgo = 17;
        SubAlgo1 = 8;
        pg.Vccp = 500;
        pg.Vpp = 0;
        pg.Tpwp = 7;
        pg.MfgId = 0x01;
        pg.DevId = 0x20;
        pg.VccN = pg.VccL = pg.VccH = 50;
        Seat(4, kLogic, 3000 + kLogic, "parallel flash registers", true);
    }
};

TEST_F(ByteFlashProtectionOnSim, WriteProtectsTheMarkedGroupsAndReadShowsThem) {
    auto marks = SectorProtByte.Get();
    std::fill(marks.begin(), marks.end(), 0);
    marks[2] = marks[5] = marks[kGroups - 1] = 1;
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
    for (const auto& e : prog->trace().Errors()) ADD_FAILURE() << e;
}

}  // namespace
}  // namespace fennick::test
