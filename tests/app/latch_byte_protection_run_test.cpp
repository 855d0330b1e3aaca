// The sector-protection dialog of the 5 V byte flash on the parallel-port
// model's latch bus: Write protects the marked sectors of the chip (a chip
// erase then leaves them), Read shows the marks again.
#include <gtest/gtest.h>

#include <QString>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "options/forms/family_options.h"
#include "options/forms/sector_protection.h"
#include "options/option_actions.h"

namespace fennick::test {
namespace {

class LatchByteSectorProtection : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ResetOptActions();
        RegisterUsbNorOptions();  // the sector groups the dialog lists
        RegisterLatchFlashOptions();
    }
    void TearDown() override {
        ResetOptActions();
        FamilyBench::TearDown();
    }
};

// The same dialog on the bus-register record of the part (its own 12 V
// procedures), and on the latch-bus record.
class ProtectionRecords : public LatchByteSectorProtection,
                          public ::testing::WithParamInterface<std::pair<const char*, int>> {};

TEST_P(ProtectionRecords, WriteReachesTheChipAndReadShowsTheMarks) {
    const auto [name, algo] = GetParam();
    const DeviceEntry* dev = nullptr;
    for (const auto& e : DeviceList)
        if (e.Name == name && e.Algo == algo && (e.Models & 0x08)) dev = &e;
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, 0)) << ui.LogText();
    std::fill(Chip().begin(), Chip().end(), 0x5A);
    // The Option command loads the device's logic before it opens the dialog.
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1) << ui.LogText();
    InitOpState();

    auto marks = SectorProtByte.Get();
    std::fill(marks.begin(), marks.end(), 0);
    marks[1] = marks[6] = 1;
    const std::vector<std::uint8_t> wanted(marks.begin(), marks.begin() + 8);
    {
        SecProtDialog dialog(false, nullptr);
        ASSERT_EQ(dialog.List()->topLevelItemCount(), 8);
        dialog.show();
        if (const char* dir = std::getenv("FENNICK_SHOTS"))
            dialog.grab().save(QString(dir) + QString("/secprot_%1.png").arg(algo));
        dialog.WriteToDevice();
    }
    EXPECT_FALSE(board->AnySupplyOn());

    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x10000], 0x5A);  // sector 1, 64 KB on
    EXPECT_EQ(Chip()[0x60000], 0x5A);
    EXPECT_EQ(Chip()[0x20000], 0xFF);

    std::fill(marks.begin(), marks.end(), 0);
    SecProtDialog dialog(false, nullptr);
    dialog.ReadStatus();
    EXPECT_EQ(std::vector<std::uint8_t>(marks.begin(), marks.begin() + 8), wanted);
    EXPECT_FALSE(board->AnySupplyOn());
}

INSTANTIATE_TEST_SUITE_P(Records, ProtectionRecords,
                         ::testing::Values(std::pair{"Am29F040B", 72}, std::pair{"Am29F040B(SP)", 6}));

}  // namespace
}  // namespace fennick::test
