// The "Data Protection Mode" dialog's lockout buttons on a USB model without
// the bus engine, with the program's own wiring: a part with boot blocks
// gets the four buttons, Cancel stores nothing, a lockout button locks the
// chip's boot block and the state read after it shows so. And the lockout
// form of the latched-address firmware-hub part on the parallel-port model:
// declining changes nothing, activating locks the chip's boot block, which
// then refuses to program and survives a chip erase.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "app/wired_sim_bench.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "hw/family_bench.h"
#include "options/forms/boot_block_dialog.h"
#include "options/forms/family_options.h"
#include "options/forms/option_form.h"
#include "options/option_actions.h"

namespace fennick::test {
namespace {

constexpr int kModel = 4, kPinLogic = 47;

class BootBlockLockoutRun : public WiredSimBench {
protected:
    void SetUp() override {
        WiredSimBench::SetUp();
        CurDevName = CurDevEntry.Name = "W29C020";
        CurDevEntry.DownNo = 13;  // the 32-pin map
        CurDev.Algo = CurDevEntry.Algo = 502;
        CurDev.DataWidth = 8;
        CurDev.Size = 0x40000;
        CurDev.PinStyle = 13;
        CurDev.PollMode = 7;
        CurDev.DevFlags = 0x40;
        SubAlgo = 0;
        SubAlgo1 = 1;
        pg.Vccp = 500;
        pg.Page = 128;
        pg.MfgId = 0xDA;
        pg.DevId = 0x45;
        pg.VccN = pg.VccL = pg.VccH = 50;
        DataProtectMode = 1;
        Seat(kModel, kPinLogic, 3000 + kPinLogic, "pin-level test logic", true);
    }
    void TearDown() override {
        SubAlgo1 = 0;
        DataProtectMode = 1;
        WiredSimBench::TearDown();
    }
};

TEST_F(BootBlockLockoutRun, TheButtonsLockTheChipAndShowItsState) {
    OptionForm form(DescribeProtectOptions());
    ASSERT_EQ(form.findChildren<QPushButton*>().size(), 6u) << "four lockout buttons, OK and Cancel";
    form.LoadFields();
    form.FieldWidgetAt(0)->findChild<QButtonGroup*>()->button(0)->setChecked(true);
    form.CancelButton()->click();
    EXPECT_EQ(DataProtectMode, 1) << "Cancel stores nothing";

    ASSERT_EQ(RunOptRoutine("RdBootLockout"), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Lower(First) Boot Block: Lockout Deactivated.")) << ui.LogText();
    ui.log.clear();
    ASSERT_EQ(RunOptRoutine("ActBootLockoutLower"), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Lower(First) Boot Block: Lockout Activated.")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(" Upper(Last) Boot Block: Lockout Deactivated.")) << ui.LogText();
    EXPECT_FALSE(prog->board().AnySupplyOn());
    for (const auto& e : prog->trace().Errors()) ADD_FAILURE() << e;
}

class HubLockoutRun : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ResetOptActions();
        RegisterLatchFlashOptions();
    }
    void TearDown() override {
        ResetOptActions();
        FamilyBench::TearDown();
    }
};

TEST_F(HubLockoutRun, ActivatingLocksTheChipsBootBlock) {
    const DeviceEntry* dev = FindDeviceOn("SST49LF002A(BUS)", 0);
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, 0)) << ui.LogText();
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1) << ui.LogText();
    InitOpState();
    constexpr std::uint32_t kBoot = 0x3C000, kOutside = 0x1000;
    {
        HubLockoutDialog d;
        d.show();
        EXPECT_TRUE(ui.LogHas("Boot Block Lockout inactivated.")) << ui.LogText();
        ui.answers = {false};
        QTest::mouseClick(d.Button("ButtonActivate"), Qt::LeftButton);
        EXPECT_TRUE(d.isVisible()) << "declined: the form stays";
        EXPECT_FALSE(board->AnySupplyOn());
    }
    ui.log.clear();
    {
        HubLockoutDialog d;
        d.show();
        EXPECT_TRUE(ui.LogHas("Boot Block Lockout inactivated.")) << "the declined lockout was not sent";
        ui.answers = {true};
        QTest::mouseClick(d.Button("ButtonActivate"), Qt::LeftButton);
        EXPECT_TRUE(ui.LogHas("Now Boot Block Lockout activated.")) << ui.LogText();
        EXPECT_FALSE(board->AnySupplyOn());
    }
    ui.log.clear();
    {
        HubLockoutDialog d;  // the state read when the form opens again
        EXPECT_TRUE(ui.LogHas("Boot Block Lockout activated.")) << ui.LogText();
        EXPECT_FALSE(ui.LogHas("inactivated")) << ui.LogText();
    }
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    for (std::uint32_t at : {kOutside, kBoot}) {
        ChipStart = BufStart = at;
        ChipEnd = BufEnd = at;
        SetBufByte(at, 0x12);
        EXPECT_EQ(Run(kCmdProgram), at == kBoot ? -1 : 1) << std::hex << at << ui.LogText();
    }
    EXPECT_EQ(Chip()[kOutside], 0x12);
    EXPECT_EQ(Chip()[kBoot], 0xFF) << "a locked boot block takes no data";
    Chip()[kBoot] = 0x00;
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Chip()[kOutside], 0xFF);
    EXPECT_EQ(Chip()[kBoot], 0x00) << "the chip erase leaves the locked block";
}

}  // namespace
}  // namespace fennick::test
