// The USB DataFlash container in the common option dialog: what it shows for
// a part, how it checks its lists and what OK stores.
#include "options/forms/dataflash_options.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>

#include "algo/serial/dataflash_usb.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "options/forms/option_form.h"
#include "options/panels/dataflash_container.h"
#include "options/panels/opt_y3_main.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

class DataFlashOptions : public ::testing::Test {
protected:
    void SetUp() override {
        SvRecord.Clear();
        ResetY3Families();
        RegisterDataFlashOptions();
    }
    void TearDown() override {
        dialog.reset();
        OptY3Form.reset();
        OptY3Gb = nullptr;
        ResetY3Families();
    }
    OptY3MainDialog& Open(const char* name, int page) {
        CurDevName = CurDevEntry.Name = name;
        CurDev.Algo = kAlgoDataFlashUsb;
        pg.Page = page;
        dialog.reset();
        OptY3Form.reset();
        OptY3Gb = nullptr;
        const int r = InitDevOption(kOptBuild);
        dialog = std::make_unique<OptY3MainDialog>(r == 1);
        dialog->show();
        return *dialog;
    }
    DataFlashContainer& Form() { return dynamic_cast<DataFlashContainer&>(*OptY3Form); }
    void Shot(const char* name) {
        QApplication::processEvents();
        if (const char* dir = std::getenv("FENNICK_SHOTS")) dialog->grab().save(QString(dir) + "/" + name + ".png");
    }
    static std::string LabelOf(QLineEdit* e) {
        for (QLabel* l : e->parentWidget()->findChildren<QLabel*>())
            if (l->buddy() == e) return l->text().toStdString();
        return "";
    }
    test::RecordingFrontend ui;
    std::unique_ptr<OptY3MainDialog> dialog;
};

TEST_F(DataFlashOptions, ThePartSetsTheSectorRangeAndThePageSizeRow) {
    EXPECT_EQ(OptionShowName(kAlgoDataFlashUsb), "ShowOptY3Main") << "the Option command opens the common dialog";
    svS45PageSize.Set(1);
    Open("AT45DB161E", 528);
    Shot("dataflash_161e");
    EXPECT_EQ(AreaNames[4], "Configuration Register (Page Size Option)");
    EXPECT_EQ(AreaNames[5], "Freeze Sector Lockdown (OTP)");
    ASSERT_NE(Form().PageSize(), nullptr);
    EXPECT_EQ(Form().PageSize()->itemText(0).toStdString(), "528 (default)");
    EXPECT_EQ(Form().PageSize()->itemText(1).toStdString(), "512");
    EXPECT_EQ(Form().PageSize()->currentIndex(), 1);
    EXPECT_EQ(LabelOf(Form().Protect()), "Sector Protection (ex:0,1,5-7,... or \"all\") 0-15 ");

    Open("AT45DB321D", 528);
    Shot("dataflash_321d");
    EXPECT_EQ(AreaNames[4], "Configuration Register (Page Size Option) (OTP)");
    EXPECT_EQ(AreaCount, 5);
    EXPECT_EQ(Form().PageSize(), nullptr) << "the D parts have no page-size row";
    EXPECT_EQ(LabelOf(Form().Lockdown()), "Sector Lockdown (ex:0,1,5-7,... or \"all\") 0-63 ");
}

TEST_F(DataFlashOptions, OkStoresBothNormalListsOrNothing) {
    Open("AT45DB161E", 528);
    const struct {
        const char* protect;
        const char* lockdown;
        const char* message;  // none: stored
        const char* storedProtect;
        const char* storedLockdown;
    } cases[] = {
        {"all", "", nullptr, "0-15", ""},
        {"3,1,2,0b", "0a,7-9", nullptr, "0B,1-3", "0A,7-9"},
        {"16", "x", "Wrong Sector Protection list", "0B,1-3", "0A,7-9"},  // the protection list first
        {"1", "9-8", "Wrong Sector Lockdown list", "0B,1-3", "0A,7-9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.protect);
        ui.boxes.clear();
        Form().Protect()->setText(c.protect);
        Form().Lockdown()->setText(c.lockdown);
        Form().PageSize()->setCurrentIndex(1);
        std::uint8_t valid = 1;
        Form().Ok(valid);
        EXPECT_EQ(valid, c.message ? 0 : 1);
        ASSERT_EQ(ui.boxes.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(ui.boxes[0].text, c.message);
        }
        EXPECT_EQ(svPtStr.Get(), c.storedProtect);
        EXPECT_EQ(svS45LockdownText.Get(), c.storedLockdown);
    }
    EXPECT_EQ(svS45PageSize.Get(), 1);

    // A part without the choice leaves the stored page size alone.
    svS45PageSize.Set(0);
    Open("AT45DB081D", 264);
    std::uint8_t valid = 1;
    Form().Ok(valid);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(svS45PageSize.Get(), 0);
}

TEST_F(DataFlashOptions, EnterChecksTheListAndLeavesTheDialogOpen) {
    OptY3MainDialog& d = Open("AT45DB041D", 264);
    QLineEdit* e = Form().Protect();
    e->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(d.OkButton()->isDefault()) << "Enter in an edit is not OK";
    e->setText("all");
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(e->text().toStdString(), "0-7");
    EXPECT_TRUE(d.isVisible());
    e->setText("8");
    QTest::keyClick(e, Qt::Key_Return);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Wrong Sector Protection list");
    EXPECT_EQ(svPtStr.Get(), "") << "Enter stores nothing";
}

}  // namespace
}  // namespace fennick
