#include "options/forms/boot_block_dialog.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cstdlib>

#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/services.h"
#include "options/option_actions.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

class BootBlockDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramState();
        ResetCurrentDevice();
        ResetServices();
        ResetOptActions();
        HwModel = 0;
        CurDev.Algo = CurDevEntry.Algo = 40;
        Svc().BeepResult = [this](int r) { beeps.push_back(r); };
    }
    // A chip whose lockout the routines of the pair set and read.
    void Fit(const BootBlockRoutines& r) {
        OptActions().routines[r.BootBlockRdFunc] = [this] {
            LogLine(locked ? "Boot block lockout enabled." : "Boot block lockout disabled.");
            return 1;
        };
        for (int flag : {0, 1})
            OptActions().routines[r.BootBlockActFunc + "_" + std::to_string(flag)] = [this, flag] {
                writes.push_back(flag);
                locked = flag == 0;
                return writeResult;
            };
    }
    test::RecordingFrontend ui;
    std::vector<int> beeps, writes;
    bool locked = false;
    int writeResult = 1;
};

// The routine pair by algorithm, maker and programmer.
TEST_F(BootBlockDialogTest, ChoosesThePairByMakerAndModel) {
    struct Case {
        int model, algo, mfgNo, mfgId, devId;
        const char *read, *write;
    };
    const Case cases[] = {
        {0, 40, 56, 0xBF, 0xB7, "ShowBlockProt_40", "PgmBlockProt_40"},
        {0, 40, 84, 0x40, 0x63, "ShowBootBlockProt_40", "PgmBootBlockProt_40"},
        {3, 40, 5, 0x1F, 0x08, "ShowBootBlockLock_40", "PgmBootBlockLock_40"},
        {0, 40, 56, 0xDA, 0xB6, "ShowBootBlockLock2_40", "PgmBootBlockLock2_40"},
        {1, 41, 5, 0x1F, 0x05, "ShowBootBlockLock_41", "PgmBootBlockLock_41"},
        {8, 40, 5, 0x1F, 0x08, "RdBootBlockY3_40", "PgmBootBlockY3_40"},
        {8, 41, 5, 0x1F, 0x05, "RdBootBlockY3_41", "PgmBootBlockY3_41"},
        {6, 40, 5, 0x1F, 0x08, "Opt49F0x0ReadBootBlockY2", "ActBootLock49F0x0Y2"},
        {4, 40, 56, 0xBF, 0xB7, "ShowBlockLockSstY2", "ActBlockLockSstY2"},
        {5, 40, 84, 0x40, 0x63, "ShowBootProt49FY2", "ActBootProt49FY2"},
        {7, 40, 62, 0xDA, 0xB5, "Opt39L0x0ReadBootBlockY2", "ActBootLock39L0x0Y2"},
        {4, 41, 5, 0x1F, 0x05, "ShowBootLockY2_41", "ActBootLockY2_41"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read);
        HwModel = c.model;
        CurDev.Algo = CurDevEntry.Algo = static_cast<std::uint16_t>(c.algo);
        CurMfgNo = c.mfgNo;
        pg.MfgId = c.mfgId;
        pg.DevId = c.devId;
        const BootBlockRoutines r = ChooseBootBlockRoutines();
        EXPECT_EQ(r.BootBlockRdFunc, c.read);
        EXPECT_EQ(r.BootBlockActFunc, c.write);
    }
}

// It shows the state as it opens, and the group of the maker's buttons.
TEST_F(BootBlockDialogTest, ShowsTheStateAndTheMakersGroup) {
    CurMfgNo = 5;
    Fit(ChooseBootBlockRoutines());
    {
        BootBlockDialog d;
        EXPECT_TRUE(ui.LogHas("Boot block lockout disabled.")) << ui.LogText();
        EXPECT_TRUE(d.Group(0)->isVisibleTo(&d));
        for (int i : {1, 2, 3}) EXPECT_FALSE(d.Group(i)->isVisibleTo(&d));
        EXPECT_FALSE(d.OverrideGroup()->isVisibleTo(&d)) << "SubAlgo1 0 has no override";
    }
    struct Case {
        int mfgNo, mfgId, devId, group;
        bool twoBlocks;
    };
    for (const Case& c : {Case{56, 0xBF, 0xB7, 1, false}, Case{84, 0x40, 0x63, 2, false},
                          Case{82, 0x9D, 0x1D, 2, false}, Case{62, 0xDA, 0xB6, 0, true}}) {
        CurMfgNo = c.mfgNo;
        pg.MfgId = c.mfgId;
        pg.DevId = c.devId;
        Fit(ChooseBootBlockRoutines());
        BootBlockDialog d;
        EXPECT_TRUE(d.Group(c.group)->isVisibleTo(&d)) << c.mfgNo;
        EXPECT_EQ(d.Group(3)->isVisibleTo(&d), c.twoBlocks) << c.mfgNo;
    }
}

// A locking button asks first: No writes nothing; Yes writes with its flag,
// confirms and shows the state again. A failed write says so.
TEST_F(BootBlockDialogTest, ButtonsAskThenWriteWithTheirFlag) {
    CurMfgNo = 82;  // the enable / disable group
    Fit(ChooseBootBlockRoutines());
    BootBlockDialog d;
    d.show();
    ui.answers = {false};
    QTest::mouseClick(d.Button("ButtonEnableBootBlockLockout"), Qt::LeftButton);
    EXPECT_TRUE(writes.empty());
    ui.answers = {true};
    QTest::mouseClick(d.Button("ButtonEnableBootBlockLockout"), Qt::LeftButton);
    EXPECT_EQ(writes, std::vector<int>{0});
    EXPECT_TRUE(ui.LogHas("Boot block lockout enabled.")) << ui.LogText();
    // Disable asks nothing.
    ui.answers.clear();
    QTest::mouseClick(d.Button("ButtonDisableBootBlockLockout"), Qt::LeftButton);
    EXPECT_EQ(writes, (std::vector<int>{0, 1}));
    EXPECT_EQ(beeps, (std::vector<int>{1, 1}));
    writeResult = -1;
    ui.answers = {true};
    QTest::mouseClick(d.Button("ButtonEnableBootBlockLockout"), Qt::LeftButton);
    EXPECT_TRUE(ui.LogHas("Protect error.")) << ui.LogText();
    EXPECT_EQ(beeps.back(), -1);
}

// Every widget of both dialogs is found under its name, of its kind.
TEST_F(BootBlockDialogTest, WidgetsCarryTheirNames) {
    CurMfgNo = 5;
    Fit(ChooseBootBlockRoutines());
    BootBlockDialog d;
    EXPECT_EQ(d.objectName(), "TOpt49fxx");
    for (const char* name : {"GroupBox1", "GroupBox2", "GroupBox3", "GroupBox4", "RadioGroupProtectOverride"})
        EXPECT_NE(d.findChild<QGroupBox*>(name), nullptr) << name;
    for (const char* name : {"ButtonActivate", "ButtonActvateBottom", "ButtonActivateTop", "ButtonEnableBootBlockLockout",
                             "ButtonDisableBootBlockLockout", "Button1", "Button2", "BitBtn1"})
        EXPECT_NE(d.Button(name), nullptr) << name;
    HubLockoutDialog hub;
    EXPECT_EQ(hub.objectName(), "TOpt49LF00x_");
    for (const char* name : {"ButtonActivate", "BitBtnClose"}) EXPECT_NE(hub.Button(name), nullptr) << name;
}

// The override choice is stored when clicked; closing changes nothing else.
TEST_F(BootBlockDialogTest, TheOverrideChoiceIsStoredWhenClicked) {
    CurMfgNo = 5;
    SubAlgo1 = 1;
    Fit(ChooseBootBlockRoutines());
    ProtectOverride = 0;
    {
        BootBlockDialog d;
        d.show();
        ASSERT_TRUE(d.OverrideGroup()->isVisibleTo(&d));
        QTest::mouseClick(d.Button("BitBtn1"), Qt::LeftButton);
    }
    EXPECT_EQ(ProtectOverride, 0);
    EXPECT_TRUE(writes.empty());
    BootBlockDialog d;
    d.show();
    auto radios = d.OverrideGroup()->findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 2);
    QTest::mouseClick(radios[1], Qt::LeftButton);
    EXPECT_EQ(ProtectOverride, 1);
    ProtectOverride = 0;
}

}  // namespace
}  // namespace fennick

namespace fennick {
namespace {

// The firmware-hub lockout dialog reads the state as it opens; Activate asks
// first (No does nothing), then activates, says so or that it failed, and
// closes.
TEST_F(BootBlockDialogTest, TheHubLockoutActivatesAfterTheQuestion) {
    int reads = 0, result = 1;
    std::vector<int> acts;
    OptActions().routines["RdBootLock49LF00x_94"] = [&reads] {
        ++reads;
        LogLine("Boot Block Lockout inactivated.");
        return 1;
    };
    OptActions().routines["ActBootLock49LF00x_94"] = [&acts, &result] {
        acts.push_back(1);
        return result;
    };
    for (int r : {1, -1}) {
        result = r;
        ui.log.clear();
        HubLockoutDialog d;
        d.show();
        EXPECT_GE(reads, 1);
        ui.answers = {false};
        QTest::mouseClick(d.Button("ButtonActivate"), Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        const std::size_t before = acts.size();
        ui.answers = {true};
        QTest::mouseClick(d.Button("ButtonActivate"), Qt::LeftButton);
        EXPECT_EQ(acts.size(), before + 1);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(ui.LogHas("Now Boot Block Lockout activated."), r == 1) << ui.LogText();
        EXPECT_EQ(ui.LogHas("Protect error."), r != 1) << ui.LogText();
        EXPECT_EQ(beeps.back(), r);
    }
}

// Without the family's routines the dialog says the lockout is not available.
TEST_F(BootBlockDialogTest, TheHubLockoutWithoutItsRoutines) {
    HubLockoutDialog d;
    EXPECT_TRUE(ui.LogHas("RdBootLock49LF00x_94")) << ui.LogText();
}

// In each language every caption fits its button; with FENNICK_SHOTS set the
// dialog is saved there as a picture for a look.
TEST_F(BootBlockDialogTest, CaptionsFitInEachLanguage) {
    CurMfgNo = 62;
    pg.MfgId = 0xDA;
    pg.DevId = 0xB6;
    SubAlgo1 = 1;
    Fit(ChooseBootBlockRoutines());
    for (int lang : {1, 2, 3}) {
        SetLangId(lang);
        BootBlockDialog d;
        for (QGroupBox* g : {d.Group(0), d.Group(1), d.Group(2), d.Group(3)}) g->show();
        d.show();
        d.adjustSize();
        for (QPushButton* b : d.findChildren<QPushButton*>())
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text().remove('&'))) << b->objectName().toStdString();
        if (const char* dir = std::getenv("FENNICK_SHOTS"))
            d.grab().save(QString("%1/block-protection-%2.png").arg(dir).arg(lang));
        HubLockoutDialog hub;
        hub.show();
        hub.adjustSize();
        for (QPushButton* b : hub.findChildren<QPushButton*>())
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text().remove('&'))) << b->objectName().toStdString();
        if (const char* dir = std::getenv("FENNICK_SHOTS"))
            hub.grab().save(QString("%1/hub-lockout-%2.png").arg(dir).arg(lang));
    }
    SetLangId(1);
}

// The lockout routines answer under the names the dialog's readers use too,
// each running the family routine of its scheme with its flag.
TEST_F(BootBlockDialogTest, RoutineNamesReachTheFamilyRoutines) {
    std::vector<std::string> ran;
    for (const char* target : {"ShowBlockProt_40", "PgmBootBlockLock2_40_1", "RdBootBlockY3_40", "PgmBootBlockY3_40_0",
                               "PgmBootBlockY3_41"})
        OptActions().routines[target] = [&ran, t = std::string(target)] {
            ran.push_back(t);
            return 1;
        };
    OptActions().routines["ShowBootLock_41"] = [] { return 7; };  // a routine of that name stays
    RegisterBootBlockRoutineNames();
    for (const char* name : {"ShowBlockLockSst", "ActBootLock39L0x0_1", "ShowBlockLockSstY3", "Opt39L0x0ReadBootBlockY3",
                             "ActBootProt49FY3_0", "ActBootLockY3_41"})
        EXPECT_EQ(RunOptRoutine(name), 1) << name;
    EXPECT_EQ(ran, (std::vector<std::string>{"ShowBlockProt_40", "PgmBootBlockLock2_40_1", "RdBootBlockY3_40",
                                             "RdBootBlockY3_40", "PgmBootBlockY3_40_0", "PgmBootBlockY3_41"}));
    EXPECT_EQ(RunOptRoutine("ShowBootLock_41"), 7);
}

}  // namespace
}  // namespace fennick
