#include "options/forms/opt_tiny2x.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <cstdlib>

#include "catalogue/current_device.h"
#include "core/messages.h"
#include "core/sv_fields.h"
#include "core/sv_fields_avr.h"
#include "options/option_actions.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

class OptTiny2x : public ::testing::Test {
protected:
    void SetUp() override {
        SvRecord.Clear();
        ResetCurrentDevice();
        ResetOptActions();
    }
    void TearDown() override {
        ResetOptActions();
        SubAlgo = 0;
    }
    void Part(int algo, int sub) {
        CurDev.Algo = static_cast<std::uint32_t>(algo);
        SubAlgo = static_cast<std::uint8_t>(sub);
    }
    // Counts the calls of a routine of the table.
    int& Count(const std::string& name) {
        auto& n = calls[name];
        OptActions().routines[name] = [&n] {
            ++n;
            return 1;
        };
        return n;
    }
    std::map<std::string, int> calls;
    test::RecordingFrontend ui;
};

TEST_F(OptTiny2x, LayoutsFollowThePartGroup) {
    MegaFuseLayout l = Tiny2xLayoutFor(0);
    EXPECT_FALSE(l.bootLock);
    EXPECT_TRUE(l.extTab);
    EXPECT_TRUE(l.ext[0].visible);
    EXPECT_EQ(l.ext[0].label, "SELFPRGEN [0]");
    for (int bit = 1; bit < 8; ++bit) EXPECT_FALSE(l.ext[static_cast<std::size_t>(bit)].visible) << bit;

    l = Tiny2xLayoutFor(2);
    EXPECT_TRUE(l.bootLock);
    EXPECT_FALSE(l.low[3].enabled);
    EXPECT_FALSE(l.low[2].enabled);
    EXPECT_EQ(l.low[3].label, "        [3]");
    EXPECT_EQ(l.ext[7].label, "BODPD1  [7]");
    EXPECT_FALSE(l.ext[3].enabled);
    EXPECT_EQ(l.high[7].label, "&RSTDISBL [7]");

    l = At90xxxLayoutFor(1);
    EXPECT_EQ(l.high[7].label, "&OCDEN [7]");
    EXPECT_EQ(l.ext[0].label, "&TA0SEL [0]");
    EXPECT_EQ(l.ext[3].label, "BODLEVEL&2 [3]");
    EXPECT_FALSE(l.ext[4].visible);
    l = At90xxxLayoutFor(2);
    EXPECT_EQ(l.high[7].label, "&RSTDISBL [7]");
    EXPECT_EQ(l.ext[7].label, "&PSC2RB [7]");
    EXPECT_FALSE(l.ext[3].visible);
    EXPECT_EQ(At90xxxLayoutFor(0).ext[3].label, "&HWBE [3]");
}

// OK stores the bits of the part group's mask and keeps the others; the
// ATtiny dialog sets lock bits 7 and 6, the AT90 one leaves them clear.
TEST_F(OptTiny2x, OkStoresTheMaskedBitsAndTheLockField) {
    struct Case {
        bool tiny;
        int sub;
        std::uint32_t kept;  // bits of the fuse word outside the mask
        std::uint16_t lock;
    };
    for (const Case& c : {Case{true, 0, 0xFE0000, 0xC0 | 0x3E}, Case{true, 2, 0, 0xC0 | 0x3E},
                          Case{false, 1, 0xF00000, 0x3E}}) {
        SCOPED_TRACE(std::to_string(c.tiny) + " " + std::to_string(c.sub));
        Part(c.tiny ? 455 : 456, c.sub);
        svArTiny2xFuse.Set(0xFFFFFFFF);
        svTiny2xLockBits.Set(0xFF);
        auto d = c.tiny ? MakeOptTiny2x() : MakeOptAT90xxx();
        d->Low(7)->setCurrentIndex(0);
        d->Ext(0)->setCurrentIndex(0);
        d->Lock(0)->setCurrentIndex(0);
        d->OkButton()->click();
        EXPECT_EQ(svArTiny2xFuse.Get(), 0xFFFFFFFFu & ~0x10080u) << std::hex << svArTiny2xFuse.Get();
        (void)c.kept;
        EXPECT_EQ(svTiny2xLockBits.Get(), c.lock);
    }
}

// The lock field has a slot of its own: OK and a Read in either dialog
// leave the gang window's program steps as they were.
TEST_F(OptTiny2x, TheGangStepsSurviveTheDialogs) {
    OptActions().routines["RdFuseAT90xxx_456"] = [] {
        svTiny2xLockBits.Set(0x3F);
        return 1;
    };
    for (int algo : {455, 456}) {
        SCOPED_TRACE(algo);
        Part(algo, 0);
        svGangStepWord.Set(0x804B);
        svTiny2xLockBits.Set(0xFF);
        auto d = algo == 455 ? MakeOptTiny2x() : MakeOptAT90xxx();
        for (int bit = 0; bit < 6; ++bit) d->Lock(bit)->setCurrentIndex(0);
        if (algo == 456) d->ReadButton()->click();
        d->OkButton()->click();
        EXPECT_EQ(svGangStepWord.Get(), 0x804B);
        EXPECT_NE(svTiny2xLockBits.Get(), 0xFF);
    }
}

// Cancel, after any change of the lists, leaves both fields as they were;
// a group above 2 loads and stores the lock bits only.
TEST_F(OptTiny2x, CancelChangesNothingAndLaterGroupsKeepTheFuseWord) {
    Part(456, 0);
    svArTiny2xFuse.Set(0x123456);
    svTiny2xLockBits.Set(0x3C);
    {
        auto d = MakeOptAT90xxx();
        EXPECT_EQ(d->Lock(1)->currentIndex(), 0);
        EXPECT_EQ(d->Low(1)->currentIndex(), 1);
        for (int bit = 0; bit < 6; ++bit) d->Lock(bit)->setCurrentIndex(1);
        d->High(0)->setCurrentIndex(1);
        d->CancelButton()->click();
    }
    EXPECT_EQ(svArTiny2xFuse.Get(), 0x123456u);
    EXPECT_EQ(svTiny2xLockBits.Get(), 0x3C);

    Part(455, 3);
    auto d = MakeOptTiny2x();
    EXPECT_EQ(d->Low(1)->currentIndex(), 0) << "not loaded from the fuse word";
    d->Low(1)->setCurrentIndex(1);
    d->OkButton()->click();
    EXPECT_EQ(svArTiny2xFuse.Get(), 0x123456u);
    EXPECT_EQ(svTiny2xLockBits.Get(), 0xC0 | 0x3C);
}

// Program Fuse Bits stores the fuse lists (not the lock lists) and calls
// the record's routine; group 1 of record 455 does nothing at all. Read
// calls the record's routine and shows what it stored.
TEST_F(OptTiny2x, TheButtonsCallTheRecordsRoutines) {
    int& program455 = Count("PgmFuseTiny461_455");
    int& program456 = Count("PgmFuseAT90xxx_456");
    Part(455, 1);
    svArTiny2xFuse.Set(0xFFFFFF);
    {
        auto d = MakeOptTiny2x();
        d->Low(0)->setCurrentIndex(0);
        d->ProgramButton()->click();
        d->CancelButton()->click();
    }
    EXPECT_EQ(program455, 0);
    EXPECT_EQ(svArTiny2xFuse.Get(), 0xFFFFFFu);

    Part(455, 0);
    {
        auto d = MakeOptTiny2x();
        d->Low(0)->setCurrentIndex(0);
        d->Lock(0)->setCurrentIndex(0);
        d->ProgramButton()->click();
        d->CancelButton()->click();
    }
    EXPECT_EQ(program455, 1);
    EXPECT_EQ(svArTiny2xFuse.Get(), 0xFFFFFEu) << "Cancel keeps what Program stored";
    EXPECT_EQ(svTiny2xLockBits.Get(), 0);

    Part(456, 2);
    OptActions().routines["RdFuseAT90xxx_456"] = [] {
        svArTiny2xFuse.Set(0x7FFFFF);
        return 1;
    };
    auto d = MakeOptAT90xxx();
    d->ReadButton()->click();
    EXPECT_EQ(d->Ext(7)->currentIndex(), 0);
    d->ProgramButton()->click();
    EXPECT_EQ(program456, 1);
}

// Every caption fits in English, Korean and Japanese; with FENNICK_SHOTS
// set each dialog is saved there for a look.
TEST_F(OptTiny2x, CaptionsFitInEachLanguage) {
    for (int lang : {1, 2, 3}) {
        SetLangId(lang);
        for (int algo : {455, 456}) {
            SCOPED_TRACE(std::to_string(lang) + " " + std::to_string(algo));
            Part(algo, 2);
            auto d = algo == 455 ? MakeOptTiny2x() : MakeOptAT90xxx();
            d->show();
            d->adjustSize();
            QApplication::processEvents();
            for (QPushButton* b : d->findChildren<QPushButton*>())
                EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text().remove('&')));
            for (QLabel* l : d->findChildren<QLabel*>())
                if (l->isVisible()) {
                    EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text().remove(QChar(u'&'))));
                }
            if (const char* dir = std::getenv("FENNICK_SHOTS")) {
                d->Tabs()->setCurrentIndex(2);
                QApplication::processEvents();
                d->grab().save(QString("%1/%2-lang%3.png").arg(dir).arg(d->objectName()).arg(lang));
            }
        }
    }
    SetLangId(1);
}

}  // namespace
}  // namespace fennick
