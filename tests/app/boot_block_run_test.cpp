// The protection dialogs of the boot-block and lockdown flash on the
// simulated parallel-port programmer: what the Block Protection dialog sets
// reaches the chip and a No or Close changes nothing; the sector-protection
// dialog writes the marked sectors and reads them back without writing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <algorithm>

#include "algo/parallel/jedec_latch.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "hw/family_bench.h"
#include "options/forms/boot_block_dialog.h"
#include "options/forms/family_options.h"
#include "options/forms/option_form.h"
#include "options/forms/sector_protection.h"
#include "options/option_actions.h"

namespace fennick::test {
namespace {

class BootBlockRun : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ResetOptActions();
        RegisterUsbNorOptions();
        RegisterLatchBootOptions();
        OptActions().SectorAddrTbl = [](int subAlgo) { return latch::SectorProtTbl(subAlgo); };
    }
    void TearDown() override {
        ResetOptActions();
        FamilyBench::TearDown();
    }
    void UseLatch(const char* name, int algo) {
        for (const auto& e : DeviceList)
            if (e.Name == name && static_cast<int>(e.Algo) == algo) {
                ASSERT_TRUE(Use(e, 0)) << ui.LogText();
                return;
            }
        FAIL() << name;
    }
    // Programs the boot block's first bytes; the chip then holds them or not.
    int ProgramBootBlock(std::uint32_t first) {
        svEraseBeforePgm.Set(0);
        svBlankBeforePgm.Set(0);
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = first + 0xF;
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) SetBufByte(a, static_cast<std::uint8_t>(a));
        return Run(kCmdProgram);
    }
};

// The Option command of the boot-block devices opens the dialog, which
// shows the chip's state at once.
TEST_F(BootBlockRun, TheOptionCommandOpensTheDialog) {
    Svc().ShowDevOption = ShowDevOption;
    for (const auto& [name, algo] : {std::pair{"AT49F002T", 40}, std::pair{"AT49F1024", 41}}) {
        SCOPED_TRACE(name);
        UseLatch(name, algo);
        std::string opened;
        QTimer::singleShot(0, [&opened] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                opened = w->objectName().toStdString();
                w->close();
            }
        });
        EXPECT_EQ(CurAlgoOps.Option(), 1);
        EXPECT_EQ(opened, "TOpt49fxx");
        EXPECT_TRUE(ui.LogHas("Boot block lockout disabled.")) << ui.LogText();
        EXPECT_FALSE(board->AnySupplyOn());
    }
}

TEST_F(BootBlockRun, TheLockoutButtonLocksTheChipAndNoLeavesItAlone) {
    UseLatch("AT49F002T", 40);
    {
        BootBlockDialog d;
        d.show();
        EXPECT_TRUE(ui.LogHas("Boot block lockout disabled.")) << ui.LogText();
        ui.answers = {false};
        QTest::mouseClick(d.Button("ButtonActivate"), Qt::LeftButton);
        QTest::mouseClick(d.Button("BitBtn1"), Qt::LeftButton);
    }
    EXPECT_FALSE(board->AnySupplyOn());
    EXPECT_EQ(ProgramBootBlock(0x3C000), 1) << "No locked nothing: " << ui.LogText();

    {
        BootBlockDialog d;
        d.show();
        ui.answers = {true};
        QTest::mouseClick(d.Button("ButtonActivate"), Qt::LeftButton);
        EXPECT_TRUE(ui.LogHas("Boot block lockout enabled.")) << ui.LogText();
    }
    EXPECT_FALSE(board->AnySupplyOn());
    EXPECT_EQ(ProgramBootBlock(0x3C010), -1) << "the locked boot block took data";
}

TEST_F(BootBlockRun, SectorProtectionOfTheWordWidePartsReachesTheChip) {
    for (const auto& [name, algo] : {std::pair{"Am29F200BT", 52}, std::pair{"AT49BV6416T", 55}}) {
        SCOPED_TRACE(name);
        UseLatch(name, algo);
        auto marks = SectorProtByte.Get();
        std::fill(marks.begin(), marks.end(), 0);
        marks[1] = marks[4] = 1;
        {
            SecProtDialog d(false);
            d.WriteToDevice();
        }
        EXPECT_TRUE(ui.LogHas("Protect ok.")) << ui.LogText();
        std::fill(marks.begin(), marks.end(), 0);
        trace->Clear();
        {
            SecProtDialog d(false);
            d.ReadStatus();
        }
        EXPECT_EQ(marks[0], 0);
        EXPECT_EQ(marks[1], 1);
        EXPECT_EQ(marks[4], 1);
        EXPECT_EQ(marks[5], 0);
        EXPECT_FALSE(board->AnySupplyOn());
        // The read put no high voltage anywhere.
        for (const auto& e : trace->Events())
            EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.text == "vpp" && e.b == 1) << "vpp on pin " << e.a;
    }
}

// On the register models without the bus engine: the Option command opens
// the dialog with the chip's state, its lockout button locks the boot block
// (No leaves it alone), and the sector-protection dialog of the word-wide
// lockdown part writes and reads the marked sectors.
TEST_F(BootBlockRun, TheUsbRegisterModelsReachTheChip) {
    Svc().ShowDevOption = ShowDevOption;
    const DeviceEntry* dev = FindDeviceOn("AT49F002T", 4);
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, 4)) << ui.LogText();
    std::string opened;
    QTimer::singleShot(0, [&opened] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            opened = w->objectName().toStdString();
            w->close();
        }
    });
    EXPECT_EQ(CurAlgoOps.Option(), 1);
    EXPECT_EQ(opened, "TOpt49fxx");
    EXPECT_TRUE(ui.LogHas("Boot block lockout disabled.")) << ui.LogText();
    {
        BootBlockDialog d;
        d.show();
        ui.answers = {false};
        QTest::mouseClick(d.Button("ButtonActivate"), Qt::LeftButton);
    }
    EXPECT_EQ(ProgramBootBlock(0x3C000), 1) << "No locked nothing: " << ui.LogText();
    {
        BootBlockDialog d;
        d.show();
        ui.answers = {true};
        QTest::mouseClick(d.Button("ButtonActivate"), Qt::LeftButton);
        EXPECT_TRUE(ui.LogHas("Boot block lockout enabled.")) << ui.LogText();
    }
    EXPECT_FALSE(board->AnySupplyOn());
    EXPECT_EQ(ProgramBootBlock(0x3C010), -1) << "the locked boot block took data";
    EXPECT_TRUE(trace->Errors().empty()) << trace->Errors().front();

    dev = FindDeviceOn("AT49BV6416T", 4);
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, 4)) << ui.LogText();
    auto marks = SectorProtByte.Get();
    std::fill(marks.begin(), marks.end(), 0);
    marks[2] = 1;
    {
        SecProtDialog d(false);
        d.WriteToDevice();
    }
    EXPECT_TRUE(ui.LogHas("Protect ok.")) << ui.LogText();
    std::fill(marks.begin(), marks.end(), 0);
    {
        SecProtDialog d(false);
        d.ReadStatus();
    }
    EXPECT_EQ(marks[1], 0);
    EXPECT_EQ(marks[2], 1);
    EXPECT_FALSE(board->AnySupplyOn());
    EXPECT_TRUE(trace->Errors().empty()) << trace->Errors().front();
}

// A register-model dialog routine runs on the device's own logic, whatever
// another window loaded since: the byte-wide part's marked sector is
// protected and read back.
TEST_F(BootBlockRun, TheRegisterModelSectorRoutinesLoadTheDevicesLogic) {
    const DeviceEntry* dev = FindDeviceOn("Am29F010B", 4);
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, 4)) << ui.LogText();
    const int other = CurDev.DownNo == 337 ? 74 : 337;
    auto marks = SectorProtByte.Get();
    std::fill(marks.begin(), marks.end(), 0);
    marks[2] = 1;
    ASSERT_EQ(HwFunc.DownLogic(other), 1);
    EXPECT_EQ(RunOptRoutine("PgmSecProtY2_72"), 1) << ui.LogText();
    std::fill(marks.begin(), marks.end(), 0xEE);
    ASSERT_EQ(HwFunc.DownLogic(other), 1);
    EXPECT_EQ(RunOptRoutine("RdSecProtY2_72"), 1) << ui.LogText();
    EXPECT_EQ(marks[1], 0);
    EXPECT_EQ(marks[2], 1);
    EXPECT_FALSE(board->AnySupplyOn());
    EXPECT_TRUE(trace->Errors().empty()) << trace->Errors().front();
}

}  // namespace
}  // namespace fennick::test
