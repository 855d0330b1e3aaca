// The dsPIC30F configuration dialog on the simulated programmer: what its OK
// stores is what Security writes into the dsPIC30F2010 in the socket, and
// what Cancel leaves behind never reaches it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <functional>

#include "algo/pic/dspic30f.h"
#include "catalogue/current_device.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "options/forms/dspic_cfg_dialogs.h"
#include "options/forms/family_options.h"
#include "options/forms/option_form.h"
#include "options/panels/masked_digit_edit.h"

namespace fennick::test {
namespace {

constexpr std::uint16_t kCfg[7] = {0xC10F, 0x803F, 0x87B3, 0x310F, 0x330F, 0x0007, 0xC003};

class DsPicOptionsRun : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ResetOptionDialogs();
        RegisterPicOptions();
        Svc().ShowDevOption = [](int algo) { return ShowDevOption(algo); };
        const DeviceEntry* dev = FindDevice("dsPIC30F2010");
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, 4)) << ui.LogText();
        SetConfig(kCfg);
        svDsPic30Areas.Set(0);
    }
    void TearDown() override {
        svDsPic30Areas.Set(0);
        ResetOptionDialogs();
        FamilyBench::TearDown();
    }
    static void SetConfig(const std::uint16_t (&v)[7]) {
        for (std::uint32_t i = 0; i < 7; ++i) {
            SetBufByte(kPic30FCfgBuf + 4 * i, static_cast<std::uint8_t>(v[i]));
            SetBufByte(kPic30FCfgBuf + 4 * i + 1, static_cast<std::uint8_t>(v[i] >> 8));
        }
        SetBufPage(0);
    }
    static std::uint16_t Config(std::uint32_t i) {
        const auto v =
            static_cast<std::uint16_t>(GetBufByte(kPic30FCfgBuf + 4 * i) | GetBufByte(kPic30FCfgBuf + 4 * i + 1) << 8);
        SetBufPage(0);
        return v;
    }
    // The record's Option command: FOSC bit 15 cleared, the unit ID ticked,
    // then OK or Cancel.
    void Option(const char* button) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* d = dynamic_cast<TFormdsP30Fxxxx*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            seen = true;
            d->Edit(0)->setCursorPosition(0);
            d->Edit(0)->TypeChar('0');
            d->UnitId()->setChecked(true);
            for (auto* b : d->findChildren<QAbstractButton*>())
                if (b->text().remove('&') == button) b->click();
        });
        EXPECT_EQ(CurAlgoOps.Option(), 1);
        EXPECT_TRUE(seen);
    }
    void ProgramAndReadBack() {
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        SetConfig({});
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    }
};

TEST_F(DsPicOptionsRun, WhatOkStoresReachesTheChip) {
    Option("OK");
    EXPECT_EQ(svDsPic30Areas.Get() & 3, 2);
    ProgramAndReadBack();
    EXPECT_EQ(Config(0), 0x410F);
    for (std::uint32_t i = 1; i < 7; ++i) EXPECT_EQ(Config(i), kCfg[i]) << i;
}

TEST_F(DsPicOptionsRun, WhatCancelLeavesNeverReachesTheChip) {
    Option("Cancel");
    EXPECT_EQ(svDsPic30Areas.Get() & 3, 0);
    ProgramAndReadBack();
    EXPECT_EQ(Config(0), 0xC10F);
}

}  // namespace
}  // namespace fennick::test
