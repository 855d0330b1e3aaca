#include "options/forms/sector_protection.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "catalogue/current_device.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "options/forms/family_options.h"
#include "options/option_actions.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

constexpr int kUsbModel = 6;     // without the bus engine
constexpr int kEngineModel = 8;  // with it
constexpr int kParallelModel = 0;

class SectorProtection : public ::testing::Test {
protected:
    void SetUp() override {
        SvRecord.Clear();
        ResetProgramState();
        ResetCurrentDevice();
        ResetServices();
        ResetOptActions();
        HwModel = kUsbModel;
        CurDevEntry.Algo = 27;  // the catalogue's number
        CurDev.Algo = 72;       // after the USB renumbering
        OptActions().BuildSectorTables = [] {
            return std::vector<std::uint32_t>{0x000000, 0x010000, 0x020000, 0x030000, 0x040000};
        };
        Svc().BeepResult = [this](int r) { beeps.push_back(r); };
        Svc().HwReset = [this] { ++resets; };
    }
    // A chip whose sectors 1 and 3 are protected.
    void FitChip(const std::string& read, const std::string& write) {
        OptActions().routines[read] = [this] {
            calls.push_back("read");
            auto marks = SectorProtByte.Get();
            for (int i = 0; i < 4; ++i) marks[i] = chip[static_cast<std::size_t>(i)];
            return 1;
        };
        OptActions().routines[write] = [this] {
            calls.push_back("write");
            auto marks = SectorProtByte.Get();
            for (int i = 0; i < 4; ++i) chip[static_cast<std::size_t>(i)] = marks[i];
            return writeResult;
        };
    }
    QString Modes(SecProtDialog& d) {
        QString s;
        for (int i = 0; i < d.List()->topLevelItemCount(); ++i) s += d.List()->topLevelItem(i)->text(2).at(0);
        return s;
    }
    test::RecordingFrontend ui;
    std::vector<int> beeps;
    int resets = 0;
    std::vector<std::string> calls;
    std::array<std::uint8_t, 4> chip{0, 1, 0, 1};
    int writeResult = 1;
};

TEST_F(SectorProtection, ListsTheSectorsWithTheirMarks) {
    SectorProtByte.Get()[2] = 1;
    SecProtDialog d(false);
    ASSERT_EQ(d.List()->topLevelItemCount(), 4);
    QTreeWidgetItem* row = d.List()->topLevelItem(2);
    EXPECT_EQ(row->text(0), "2");
    EXPECT_EQ(row->text(1), "020000h-02FFFFh");
    EXPECT_EQ(row->text(2), "Protect  ");
    EXPECT_EQ(d.List()->topLevelItem(0)->text(2), "Unprotect");
    EXPECT_FALSE(d.OverrideGroup()->isVisibleTo(&d));
    EXPECT_FALSE(d.RegisterGroup()->isVisibleTo(&d));
}

TEST_F(SectorProtection, AddressColumnFollowsTheSubAlgorithm) {
    struct Case {
        int subAlgo;
        int rows;
        const char* first;
        const char* firstNo;
    };
    const Case cases[] = {
        {27, 1, "Boot Sector", "1"},
        {155, 4, "0FC000h-0FFFFFh", "0"},
        {150, 4, "000000h-00FFFFh", "0"},
        {158, 4, "000000h-007FFFh", "0"},
    };
    OptActions().BuildSectorTables = [] { return std::vector<std::uint32_t>{0, 0x70000, 0xE0000, 0xF0000, 0x100000}; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subAlgo);
        SubAlgo = static_cast<std::uint8_t>(c.subAlgo);
        SecProtDialog d(false);
        ASSERT_EQ(d.List()->topLevelItemCount(), c.rows);
        EXPECT_EQ(d.List()->topLevelItem(0)->text(1), c.first);
        EXPECT_EQ(d.List()->topLevelItem(0)->text(0), c.firstNo);
    }
    SubAlgo = 150;
    SecProtDialog d(false);
    EXPECT_EQ(d.List()->topLevelItem(1)->text(1), "070000h-07FFFFh");
}

TEST_F(SectorProtection, MarkButtonsAndRowToggles) {
    SecProtDialog d(false);
    d.show();
    QTest::mouseClick(d.Button("ButtonTest"), Qt::LeftButton);
    EXPECT_EQ(Modes(d), "UPUP");
    QTest::mouseClick(d.Button("ButtonToggle"), Qt::LeftButton);
    EXPECT_EQ(Modes(d), "PUPU");
    QTest::mouseClick(d.Button("ButtonToggle"), Qt::LeftButton);
    EXPECT_EQ(Modes(d), "UPUP");
    QTest::mouseClick(d.Button("ButtonProtectAll"), Qt::LeftButton);
    EXPECT_EQ(Modes(d), "PPPP");
    QTest::mouseClick(d.Button("ButtonUnprotectAll"), Qt::LeftButton);
    EXPECT_EQ(Modes(d), "UUUU");
    QRect r = d.List()->visualItemRect(d.List()->topLevelItem(1));
    QTest::mouseClick(d.List()->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(Modes(d), "UPUU");
    d.List()->setFocus();
    d.List()->setCurrentItem(d.List()->topLevelItem(3));
    QTest::keyClick(d.List(), Qt::Key_Space);
    EXPECT_EQ(Modes(d), "UPUP");
    EXPECT_EQ(SectorProtByte.Get()[3], 1);
    EXPECT_TRUE(calls.empty());  // nothing reaches the chip before Write
}

TEST_F(SectorProtection, ReadAndWriteUseTheCatalogueAlgorithmsRoutines) {
    FitChip("RdSecProtY2_72", "PgmSecProtY2_72");
    SecProtDialog d(false);
    d.show();
    QTest::mouseClick(d.Button("ButtonRead"), Qt::LeftButton);
    EXPECT_EQ(Modes(d), "UPUP");
    EXPECT_EQ(beeps, std::vector<int>{1});
    EXPECT_EQ(resets, 1);
    QTest::mouseClick(d.Button("ButtonProtectAll"), Qt::LeftButton);
    QTest::mouseClick(d.Button("ButtonWrite"), Qt::LeftButton);
    EXPECT_EQ(chip, (std::array<std::uint8_t, 4>{1, 1, 1, 1}));
    EXPECT_EQ(ui.log.back(), "Protect ok.");
    EXPECT_FALSE(d.isVisible());

    HwModel = kEngineModel;
    FitChip("RdSecProtY3_72", "PgmSecProtY3_72");
    calls.clear();
    writeResult = -1;
    SecProtDialog e(false);
    e.WriteToDevice();
    EXPECT_EQ(calls, std::vector<std::string>{"write"});
    EXPECT_EQ(ui.log.back(), "Protect error.");
    EXPECT_EQ(beeps.back(), -1);
}

// The page-program NOR flash with PPB/DPB protection: its USB routines on
// the models without the bus engine, the engine's on the others, all of
// them registered.
TEST_F(SectorProtection, ThePpbFlashTakesTheRoutinesOfItsProgrammer) {
    RegisterUsbNorOptions();
    CurDevEntry.Algo = CurDev.Algo = 396;
    const SecProtRoutines usb = ChooseSecProtRoutines(false);
    EXPECT_EQ(usb.read, "RdSecProtY2_396");
    EXPECT_EQ(usb.write, "SectorUnProtectPPB2");
    HwModel = kEngineModel;
    const SecProtRoutines engine = ChooseSecProtRoutines(false);
    EXPECT_EQ(engine.read, "RdSecProtY3_396");
    EXPECT_EQ(engine.write, "SectorUnProtectPPB");
    for (const auto& name : {usb.read, usb.write, engine.read, engine.write})
        EXPECT_TRUE(OptActions().routines.count(name)) << name;
    HwModel = kUsbModel;
    SecProtDialog d(false);
    d.show();
    if (const char* dir = std::getenv("FENNICK_SHOTS")) d.grab().save(QString(dir) + "/sector_protection_396.png");
}

// The dialog shows its own English texts in every language; only the caption
// font changes. In each language's font every button caption, group title,
// label and list cell fits, with and without the override choice (algorithm
// 55, and 78 with its one-time lockout), and in the USB models' own forms:
// the protection-register group of algorithm 507 and the block-lock twin of
// algorithm 26 (with a listed sub-algorithm); with FENNICK_SHOTS set the
// pictures are kept.
TEST_F(SectorProtection, ItsTextsFitInEachLanguagesFont) {
    struct Case {
        int algo, sub1;
        bool blockLock;
    };
    OptActions().BlockAddrTblM28W = [](int) { return std::vector<std::uint32_t>{0, 1, 2, 8, 0x100, 0x200}; };
    for (const Case c : {Case{72, 0, false}, Case{55, 0, false}, Case{78, 1, false}, Case{507, 0, false},
                         Case{26, 0, true}})
        for (int lang : {1, 2, 3}) {
            SCOPED_TRACE(std::to_string(c.algo) + " " + std::to_string(lang));
            CurDevEntry.Algo = static_cast<std::uint16_t>(c.algo);
            CurDev.Algo = static_cast<std::uint32_t>(c.algo);
            SubAlgo1 = static_cast<std::uint8_t>(c.sub1);
            SubAlgo = c.blockLock ? 10 : 0;
            SetLangId(lang);
            SecProtDialog d(c.blockLock);
            d.show();
            QApplication::processEvents();
            for (QPushButton* b : d.findChildren<QPushButton*>()) {
                if (!b->isVisible()) continue;
                EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text().remove('&')))
                    << b->objectName().toStdString();
            }
            for (QGroupBox* g : d.findChildren<QGroupBox*>()) {
                if (!g->isVisible()) continue;
                EXPECT_GE(g->width(), g->fontMetrics().horizontalAdvance(g->title().remove('&')))
                    << g->title().toStdString();
            }
            int labels = 0;
            for (QLabel* l : d.findChildren<QLabel*>()) {
                if (!l->isVisible()) continue;
                ++labels;
                EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << l->text().toStdString();
            }
            // The register group and its four edits show for algorithm 507 only.
            EXPECT_EQ(labels, c.algo == 507 ? 4 : 0);
            for (QLineEdit* e : d.findChildren<QLineEdit*>()) {
                if (!e->isVisible()) continue;
                EXPECT_GE(e->width(), e->fontMetrics().horizontalAdvance("FFFF")) << e->text().toStdString();
            }
            QTreeWidget* list = d.List();
            ASSERT_GT(list->topLevelItemCount(), 0);
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                for (int col = 0; col < list->columnCount(); ++col)
                    EXPECT_GE(list->columnWidth(col),
                              list->fontMetrics().horizontalAdvance(list->topLevelItem(i)->text(col)))
                        << i << "/" << col;
            if (const char* dir = std::getenv("FENNICK_SHOTS"))
                d.grab().save(QString("%1/sector-protection-%2-%3.png").arg(dir).arg(c.algo).arg(lang));
        }
    SetLangId(1);
}

TEST_F(SectorProtection, OneTimeLockoutAsksFirst) {
    CurDevEntry.Algo = 78;
    CurDev.Algo = 78;
    SubAlgo1 = 1;
    FitChip("RdSecProtY2_78", "PgmSecProtY2_78");
    SecProtDialog d(false);
    d.show();
    EXPECT_TRUE(d.OverrideGroup()->isVisible());
    ui.answers.push_back(false);
    QTest::mouseClick(d.Button("ButtonWrite"), Qt::LeftButton);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(ui.log.empty());
    EXPECT_TRUE(d.isVisible());
    // The override choice applies at once.
    auto* enable = d.OverrideGroup()->findChildren<QAbstractButton*>().at(1);
    QTest::mouseClick(enable, Qt::LeftButton, {}, QPoint(4, enable->height() / 2));
    EXPECT_EQ(ProtectOverride, 1);
}

TEST_F(SectorProtection, ReadNeverProtectsWhereOnlyAProtectRoutineExists) {
    HwModel = kParallelModel;
    CurDev.Algo = 52;
    OptActions().lptSecProt["PgmSectorProt_41"] = [this](std::span<std::uint8_t>, int, std::span<const std::uint32_t>) {
        calls.push_back("protect");
        return 1;
    };
    SectorProtByte.Get()[0] = 1;
    SecProtDialog d(false);
    d.show();
    QTest::mouseClick(d.Button("ButtonRead"), Qt::LeftButton);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(beeps, std::vector<int>{0});
    EXPECT_EQ(Modes(d), "PUUU");
    d.WriteToDevice();
    EXPECT_EQ(calls, std::vector<std::string>{"protect"});

    // The USB models' routine of the family protects too, with and without
    // the bus engine: Read leaves it alone there as well.
    for (int model : {kUsbModel, kEngineModel}) {
        SCOPED_TRACE(model);
        HwModel = model;
        CurDevEntry.Algo = 52;
        const char* routine = model == kEngineModel ? "SecProtCbY3" : "SectorProtectAlgo52";
        calls.clear();
        beeps.clear();
        OptActions().routines[routine] = [this] {
            calls.push_back("protect");
            return 1;
        };
        SecProtDialog u(false);
        u.ReadStatus();
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(beeps, std::vector<int>{0});
        u.WriteToDevice();
        EXPECT_EQ(calls, std::vector<std::string>{"protect"});
    }
}

TEST_F(SectorProtection, ParallelRoutinesGetTheSubAlgorithmsBoundaries) {
    HwModel = kParallelModel;
    CurDev.Algo = 6;
    SubAlgo = 0;
    OptActions().SectorAddrTbl = [](int) { return std::vector<std::uint32_t>{0, 4, 6, 8, 0x10, 0x20}; };
    int seenCount = 0;
    std::vector<std::uint32_t> seen;
    OptActions().lptSecProt["RdSecProt_6"] = [&](std::span<std::uint8_t> marks, int count,
                                                 std::span<const std::uint32_t> bounds) {
        seenCount = count;
        seen.assign(bounds.begin(), bounds.end());
        marks[1] = 1;
        return 1;
    };
    SecProtDialog d(false);
    d.ReadStatus();
    EXPECT_EQ(seenCount, 5);
    EXPECT_EQ(seen.back(), 0x20u);
    EXPECT_EQ(Modes(d), "UPUU");
}

TEST_F(SectorProtection, UnknownAlgorithmHasNoRoutines) {
    CurDevEntry.Algo = 99;
    SecProtDialog d(false);
    EXPECT_TRUE(ui.LogHas("Wrong setting in OptSecProt()"));
    d.ReadStatus();
    d.WriteToDevice();
    EXPECT_EQ(beeps, (std::vector<int>{0, 0}));
    EXPECT_EQ(ui.log.back(), "Protect error.");
}

// On the parallel-port models the byte-wide adapter family (27) protects
// through its own routines; its page-mode twin (24) has none there, so its
// dialog reaches no 12 V line of the adapter (nor the CE# line that adapter
// 81 lacks for packages other than 40 pins).
TEST_F(SectorProtection, ThePageModeAdapterRecordHasNoParallelPortRoutines) {
    HwModel = kParallelModel;
    CurDevEntry.Algo = CurDev.Algo = 27;
    const SecProtRoutines byteRecord = ChooseSecProtRoutines(false);
    EXPECT_EQ(byteRecord.read, "RdSecProt_27");
    EXPECT_EQ(byteRecord.write, "PgmSecProt_27");
    EXPECT_FALSE(ui.LogHas("Wrong setting in OptSecProt()"));
    CurDevEntry.Algo = CurDev.Algo = 24;
    const SecProtRoutines pageRecord = ChooseSecProtRoutines(false);
    EXPECT_TRUE(pageRecord.read.empty());
    EXPECT_TRUE(pageRecord.write.empty());
    EXPECT_TRUE(ui.LogHas("Wrong setting in OptSecProt()"));
}

TEST_F(SectorProtection, ProtectionRegisterOfTheBlockLockingFlash) {
    CurDevEntry.Algo = 507;
    svOtpBlockAddr[2].Set(0x0123);
    SecProtDialog d(false);
    d.show();
    EXPECT_TRUE(d.RegisterGroup()->isVisible());
    EXPECT_EQ(d.OtpEdit(2)->text(), "0123");
    d.OtpEdit(0)->setFocus();
    d.OtpEdit(0)->selectAll();
    QTest::keyClicks(d.OtpEdit(0), "1a");
    d.OtpEdit(1)->clear();
    QTest::mouseClick(d.Button("BitBtnClose"), Qt::LeftButton);
    EXPECT_EQ(svOtpBlockAddr[0].Get(), 0x001A);
    EXPECT_EQ(svOtpBlockAddr[1].Get(), 0);
    EXPECT_EQ(svOtpBlockAddr[2].Get(), 0x0123);
}

TEST_F(SectorProtection, BlockLockTwin) {
    CurDevEntry.Algo = 26;
    SubAlgo = 24;
    OptActions().BlockAddrTblM28W = [](int) { return std::vector<std::uint32_t>{0, 16, 32, 48}; };
    HwModel = kEngineModel;
    {
        SecProtDialog d(true);
        ASSERT_EQ(d.List()->topLevelItemCount(), 3);
        EXPECT_EQ(d.List()->topLevelItem(1)->text(1), "010000h-01FFFFh");
        d.ReadStatus();  // the bus engine has only the lock routine
        EXPECT_EQ(beeps.back(), 0);
    }
    HwModel = kParallelModel;
    SecProtDialog d(true);
    EXPECT_TRUE(ui.LogHas("Wrong setting in OptSecProtM28W()"));
    d.MarkAll(1);
    EXPECT_EQ(SectorProtByte.Get()[0], 0);
}

}  // namespace
}  // namespace fennick
