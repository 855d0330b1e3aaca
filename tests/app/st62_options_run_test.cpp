// The ST62 option dialog on the simulated programmer: what its OK stores is
// what Security writes into the ST62T20 in the socket (read back by Read),
// and what Cancel leaves behind never reaches it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include "algo/mcu/st62.h"
#include "catalogue/current_device.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "options/forms/family_options.h"
#include "options/forms/option_form.h"
#include "options/forms/st6_st7_option_dialogs.h"

namespace fennick::test {
namespace {

class St62OptionsRun : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ResetOptionDialogs();
        RegisterSt6St7Options();
        Svc().ShowDevOption = [](int algo) { return ShowDevOption(algo); };
        const DeviceEntry* dev = FindDevice("ST62T20");
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, 4)) << ui.LogText();
        svST62xxOption[0].Set(0);
    }
    void TearDown() override {
        ResetOptionDialogs();
        FamilyBench::TearDown();
    }
    // The record's Option command: WDACT and LVD ticked, then OK or Cancel.
    void Option(bool ok) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* d = dynamic_cast<St62OptionDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            seen = true;
            d->Box(1)->setChecked(true);
            d->Box(8)->setChecked(true);
            (ok ? d->OkButton() : d->CancelButton())->click();
        });
        EXPECT_EQ(CurAlgoOps.Option(), 1);
        EXPECT_TRUE(seen);
    }
    std::uint16_t WrittenAndReadBack() {
        EXPECT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        svST62xxOption[0].Set(0);
        EXPECT_EQ(Run(kCmdRead), 1) << ui.LogText();
        return svST62xxOption[0].Get();
    }
};

TEST_F(St62OptionsRun, WhatOkStoresReachesTheChip) {
    Option(true);
    EXPECT_EQ(svST62xxOption[0].Get(), 0x0102);
    EXPECT_EQ(WrittenAndReadBack(), 0x0112);  // with the DIP20 parts' fixed bit 4
}

TEST_F(St62OptionsRun, CancelReachesNothing) {
    Option(false);
    EXPECT_EQ(svST62xxOption[0].Get(), 0);
    EXPECT_EQ(WrittenAndReadBack(), 0x0010);
}

}  // namespace
}  // namespace fennick::test
