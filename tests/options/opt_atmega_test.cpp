#include "options/forms/opt_atmega.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <cstdlib>

#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "options/option_actions.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

class OptAtMega : public ::testing::Test {
protected:
    void SetUp() override {
        SvRecord.Clear();
        ResetCurrentDevice();
        ResetOptActions();
        CurDev.Algo = 153;
    }
    void TearDown() override {
        ResetOptActions();
        SubAlgo = 0;
        CurDevName.clear();
        pg.DevId = 0;
    }
    test::RecordingFrontend ui;
};

// The layouts that depend on the part's identifier or name.
TEST_F(OptAtMega, LayoutsFollowThePartGroupNameAndIdentifier) {
    MegaFuseLayout l = MegaFuseLayoutFor(8, "ATMEGA48", 146);
    EXPECT_FALSE(l.bootLock) << "an ATmega48-type part shows only LB2 and LB1";
    EXPECT_TRUE(l.extTab);
    EXPECT_TRUE(MegaFuseLayoutFor(8, "ATMEGA88", 147).bootLock);
    EXPECT_TRUE(MegaFuseLayoutFor(8, "ATMEGA88", 147).ext[2].visible);
    EXPECT_FALSE(MegaFuseLayoutFor(8, "ATMEGA48", 146).ext[2].visible);

    l = MegaFuseLayoutFor(11, "ATMEGA328P", 0x95);
    EXPECT_FALSE(l.ext[5].visible);
    EXPECT_FALSE(l.ext[4].visible);
    EXPECT_EQ(l.high[7].label, "&RSTDISBL [7]");
    EXPECT_EQ(l.high[6].label, "&DWEN [6]");
    l = MegaFuseLayoutFor(11, "ATMEGA644P", 0x96);
    EXPECT_TRUE(l.ext[4].visible);
    EXPECT_EQ(l.high[7].label, "&OCDEN [7]");

    l = MegaFuseLayoutFor(0, "ATMEGA161", 0);
    EXPECT_FALSE(l.tabs);
    EXPECT_TRUE(l.box161);
    EXPECT_FALSE(l.box163);
    l = MegaFuseLayoutFor(2, "ATMEGA8", 0x93);
    EXPECT_TRUE(l.tabs);
    EXPECT_FALSE(l.extTab || l.box161 || l.box163);
    EXPECT_EQ(MegaFuseLayoutFor(13, "ATMEGA32C1", 0).high[0].label, "BOOTRST [0]");
    EXPECT_EQ(MegaFuseLayoutFor(13, "ATMEGA64M1", 0).high[0].label, "BODLEVEL&0 [0]");
}

// OK stores only the variant's bits; variants that share a field see each
// other's values; Cancel stores nothing.
TEST_F(OptAtMega, OkStoresTheVariantsBitsAndCancelNothing) {
    SubAlgo = 3;
    svAvrFuse28720.Set(0xFF00FFFF);
    svAvrLockBits.Set(0x3F);
    {
        OptAtMegaDialog d;
        d.High(7)->setCurrentIndex(0);  // OCDEN programmed
        d.Low(0)->setCurrentIndex(0);
        d.Lock(1)->setCurrentIndex(0);
        d.OkButton()->click();
    }
    EXPECT_EQ(svAvrFuse28720.Get(), 0xFF007FFEu) << "bits outside the mask keep their values";
    EXPECT_EQ(svAvrLockBits.Get(), 0x3D);

    SubAlgo = 12;
    {
        OptAtMegaDialog d;
        EXPECT_EQ(d.High(7)->currentIndex(), 0) << "the field is shared with variant 3";
        EXPECT_EQ(d.Tabs()->count(), 3);
        d.High(7)->setCurrentIndex(1);
        d.Lock(0)->setCurrentIndex(0);
        d.CancelButton()->click();
    }
    EXPECT_EQ(svAvrFuse28720.Get(), 0xFF007FFEu);
    EXPECT_EQ(svAvrLockBits.Get(), 0x3D);

    // The oldest groups write their whole field from the box.
    SubAlgo = 1;
    svAvrFuse163.Set(0xFFFF);
    {
        OptAtMegaDialog d;
        d.Box163(0)->setCurrentIndex(0);  // BODLEVEL, bit 7
        d.OkButton()->click();
    }
    EXPECT_EQ(svAvrFuse163.Get(), 0x006F);
}

// A read writes the settings at once: Cancel afterwards keeps what was read.
TEST_F(OptAtMega, AReadThenCancelKeepsTheValuesRead) {
    SubAlgo = 2;
    OptActions().routines["RdFuseBitsMega"] = [] {
        svAvrFuse28716.Set(0x99E1);
        svAvrLockBits.Set(0xFC);
        return 1;
    };
    {
        OptAtMegaDialog d;
        d.ReadButton()->click();
        EXPECT_EQ(d.Low(1)->currentIndex(), 0);
        EXPECT_EQ(d.High(6)->currentIndex(), 0);
        EXPECT_EQ(d.Lock(0)->currentIndex(), 0);
        if (const char* dir = std::getenv("FENNICK_SHOTS")) {
            d.show();
            d.grab().save(QString(dir) + "/opt_atmega.png");
        }
        d.CancelButton()->click();
    }
    EXPECT_EQ(svAvrFuse28716.Get(), 0x99E1u);
    EXPECT_EQ(svAvrLockBits.Get(), 0xFC);
    // The other records' Read routines are their own.
    EXPECT_EQ(MegaFuseReadRoutine(380), "RdFuseAtMega_380");
    EXPECT_EQ(MegaFuseReadRoutine(152), "RdFuseAtMega_152");
}


// Every row shown edits a bit of its variant's field, names that bit in its
// label, and no two rows of a byte share one. The one stated exception is
// the high byte's bit 6 of variant 14, whose label says "[8]".
TEST_F(OptAtMega, EveryShownRowIsABitOfItsFieldNamedByItsNumber) {
    for (int v = 2; v <= 14; ++v) {
        for (const char* name : {"ATMEGA8", "ATMEGA88", "ATMEGA168", "ATMEGA328P", "ATMEGA32C1", "ATMEGA64"})
            for (int id : {146, 0x95}) {
                SCOPED_TRACE(std::to_string(v) + " " + name);
                const MegaFuseLayout l = MegaFuseLayoutFor(v, name, id);
                const auto field = MegaFuseFieldFor(v);
                ASSERT_TRUE(field);
                auto check = [&](const auto& rows, int shift, bool shown) {
                    for (std::size_t bit = 0; bit < rows.size(); ++bit) {
                        if (!shown || !rows[bit].visible) continue;
                        EXPECT_TRUE(field->mask & (1u << (bit + static_cast<std::size_t>(shift))))
                            << "row " << rows[bit].label << " outside the field";
                        const std::string want = "[" + std::to_string(bit) + "]";
                        if (v == 14 && shift == 8 && bit == 6) continue;
                        EXPECT_NE(rows[bit].label.find(want), std::string::npos) << rows[bit].label;
                    }
                };
                check(l.low, 0, l.tabs);
                check(l.high, 8, l.tabs);
                check(l.ext, 16, l.tabs && l.extTab);
            }
    }
    for (const auto* rows : {&kMega161Rows, &kMega163Rows}) {
        std::uint32_t seen = 0;
        for (const auto& r : *rows) {
            EXPECT_FALSE(seen & (1u << r.bit)) << r.label;
            seen |= 1u << r.bit;
        }
    }
    EXPECT_FALSE(MegaFuseFieldFor(15));
}

}  // namespace
}  // namespace fennick
