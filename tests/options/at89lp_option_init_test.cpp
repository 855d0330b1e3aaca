// Device selection of the serial AT89LP parts reaches their option
// initialiser through the common dialog's dispatcher: the areas are named
// and the fuse and lock bytes to program follow the settings.
#include <gtest/gtest.h>

#include "algo/mcs51/at89lp5x_serial.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "options/forms/family_options.h"
#include "options/panels/opt_y3_main.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

TEST(AT89LP5xOptionInit, SelectionNamesTheAreasAndLoadsTheFuseBytes) {
    test::RecordingFrontend ui;
    SvRecord.Clear();
    ResetY3Families();
    RegisterMcs51Options();
    CurDev.Algo = kAlgoAT89LP5x;
    CurDev.Size = 0x1000;
    ASSERT_EQ(InitDevOption(kOptDefaults), 1);
    EXPECT_EQ(AreaCount, 4);
    EXPECT_EQ(AreaNames[2], "User Configuration Fuses");
    EXPECT_EQ(svAT89LP5x_581_Fuses.Get(), 0x8C);
    EXPECT_EQ(svAreaMask581.Get(), 1);
    EXPECT_EQ(AT89LPx.dFuses[7], 0x00);
    EXPECT_EQ(AT89LPx.dFuses[6], 0xFF);
    svAT89LP5x_581_Fuses.Set(0x8C | 0x40);
    svAT89LP5x_581_LockBits.Set(3);
    svAreaMask581.Set(0x0F);
    ASSERT_EQ(InitDevOption(kOptLoad), 1);
    EXPECT_EQ(PrcStr.Mask, 0x0F);
    EXPECT_EQ(AT89LPx.dFuses[6], 0x00);
    EXPECT_EQ(AT89LPx.dLockBits, (std::array<std::uint8_t, 3>{0x00, 0x00, 0x00}));
    ResetY3Families();
}

}  // namespace
}  // namespace fennick
