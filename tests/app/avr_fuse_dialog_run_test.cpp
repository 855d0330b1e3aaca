// The three-byte fuse dialogs on the simulated programmer: what Program
// Fuse Bits stores is what the ATtiny461 or AT90CAN128 in the socket then
// holds, Read shows the chip's fuses, and what Cancel leaves behind never
// reaches the chip.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include "algo/mcu/avr_tiny.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "core/sv_fields_avr.h"
#include "hw/family_bench.h"
#include "options/forms/family_options.h"
#include "options/forms/opt_tiny2x.h"
#include "options/forms/option_form.h"
#include "options/option_actions.h"

namespace fennick::test {
namespace {

class AvrFuseDialogRun : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ResetOptionDialogs();
        ResetOptActions();
        RegisterAvrOptions();
    }
    void TearDown() override {
        ResetOptActions();
        ResetOptionDialogs();
        FamilyBench::TearDown();
    }
    void Attach(const char* name) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, 4)) << ui.LogText();
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = 0xFF;
    }
    // The fuses the chip holds, as Read stores them.
    std::uint32_t ChipFuses() {
        svArTiny2xFuse.Set(0);
        EXPECT_EQ(Run(kCmdRead), 1) << ui.LogText();
        return svArTiny2xFuse.Get();
    }
};

TEST_F(AvrFuseDialogRun, ProgramFuseBitsReachesTheChipAndReadShowsIt) {
    for (const char* name : {"ATTINY461", "AT90CAN128"}) {
        SCOPED_TRACE(name);
        Attach(name);
        const bool tiny = CurDev.Algo == kAlgoTiny455;
        svArTiny2xFuse.Set(tiny ? 0xFFDF62 : 0xFF9962);
        {
            auto d = tiny ? MakeOptTiny2x() : MakeOptAT90xxx();
            d->Low(7)->setCurrentIndex(1);   // CKDIV8 erased
            d->High(3)->setCurrentIndex(0);  // EESAVE programmed
            d->ProgramButton()->click();
            EXPECT_FALSE(board->AnySupplyOn());
            d->CancelButton()->click();
        }
        const std::uint32_t want = tiny ? 0xFFD7E2 : 0xFF91E2;
        EXPECT_EQ(ChipFuses() & 0xFFFF, want & 0xFFFF) << ui.LogText();

        // Read shows the chip's fuses, whatever the setting held.
        svArTiny2xFuse.Set(0);
        auto d = tiny ? MakeOptTiny2x() : MakeOptAT90xxx();
        EXPECT_EQ(d->Low(7)->currentIndex(), 0);
        d->ReadButton()->click();
        EXPECT_EQ(d->Low(7)->currentIndex(), 1) << ui.LogText();
        EXPECT_EQ(d->High(3)->currentIndex(), 0);
        EXPECT_FALSE(board->AnySupplyOn());
    }
}

TEST_F(AvrFuseDialogRun, WhatCancelLeavesNeverReachesTheChip) {
    Attach("ATTINY461");
    svArTiny2xFuse.Set(0xFFDF62);
    {
        auto d = MakeOptTiny2x();
        d->Low(7)->setCurrentIndex(1);
        d->CancelButton()->click();
    }
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(ChipFuses() & 0xFF, 0x62u);
}

// Record 380 reads through the ATmega dialog's Read button.
TEST_F(AvrFuseDialogRun, Record380ReadsThroughTheATmegaDialog) {
    Attach("ATTINY2313");
    svAvrFuse28728.Set(0xFFDFE4);
    svAvrLockBits.Set(0xFF);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    svAvrFuse28728.Set(0x1234);
    OptAtMegaDialog d;
    d.ReadButton()->click();
    EXPECT_EQ(svAvrFuse28728.Get(), 0xFFDFE4u);
    EXPECT_EQ(d.Low(7)->currentIndex(), 1);
}

}  // namespace
}  // namespace fennick::test
