#include "options/forms/serial_eeprom_options.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>

#include "algo/serial/classic/eeprom_settings.h"
#include "algo/serial/classic/secure_memory.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "core/sv_record.h"
#include "hw/hw_func.h"
#include "options/forms/secure_password_dialogs.h"
#include "options/option_actions.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

class SerialEepromOptions : public ::testing::Test {
protected:
    void SetUp() override {
        SvRecord.Clear();
        ResetProgramState();
        ResetCurrentDevice();
        ResetServices();
        ResetOptActions();
        ResetOptionDialogs();
        RegisterSerialEepromOptions();
    }
    void TearDown() override {
        ResetCurrentDevice();
        ResetOptActions();
        ResetOptionDialogs();
    }
    test::RecordingFrontend ui;
};

TEST_F(SerialEepromOptions, DataProtectBoxesNameTheirBlocksAndEditTheWord) {
    CurDev.Algo = 9;
    svMux9Bpr.Set(0x05);
    OptionForm form(DescribeOptX68C64());
    form.show();
    auto* first = qobject_cast<QCheckBox*>(form.FieldWidgetAt(0));
    auto* last = qobject_cast<QCheckBox*>(form.FieldWidgetAt(7));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(first->text().toStdString(), "Protect 0h-3FFh");
    EXPECT_EQ(last->text().toStdString(), "Protect 1C00h-1FFFh");
    EXPECT_TRUE(first->isChecked());
    QTest::mouseClick(form.ActionButton(2), Qt::LeftButton);  // Toggle
    EXPECT_EQ(svMux9Bpr.Get(), 0xFA);
    EXPECT_FALSE(first->isChecked());
    QTest::mouseClick(form.ActionButton(0), Qt::LeftButton);  // Set All
    EXPECT_EQ(svMux9Bpr.Get(), 0xFF);

    CurDev.Algo = 50;
    SubAlgo = 3;
    OptionForm nv(DescribeOptX68C64());
    auto* top = qobject_cast<QCheckBox*>(nv.FieldWidgetAt(15));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->text().toStdString(), "Protect 78000h-7FFFFh");
    SubAlgo = 1;
    EXPECT_TRUE(DescribeOptX68C64().fields.empty());
    EXPECT_TRUE(ui.LogHas("Wrong data at OptX68C64()"));
    SubAlgo = 0;
}

TEST_F(SerialEepromOptions, BlockProtectKeepsTheTwoAlgorithmsApartAndReportsTheRealResult) {
    CurDev.Algo = 14;
    const OptionFormDesc d14 = DescribeOpt24xxx();
    EXPECT_EQ(d14.fields[1].label, "PP&EN");
    d14.fields[0].store.Set(2);
    CurDev.Algo = 16;
    EXPECT_EQ(DescribeOpt24xxx().fields[1].label, "WP&EN");
    EXPECT_EQ(svWpr14BlockProtect.Get(), 2);
    EXPECT_EQ(svWpr16BlockProtect.Get(), 0);
    // No programmer: the read fails, and the log says so.
    HwConnected = -1;
    EXPECT_NE(RunOptRoutine("RdProtReg24xxx"), 1);
    EXPECT_TRUE(ui.LogHas(" Protect register read error!")) << ui.LogText();
    EXPECT_FALSE(ui.LogHas(" Protect register read ok!"));
}


TEST_F(SerialEepromOptions, MicrowireOptionKeepsItsTextsAndFields) {
    CurDev.Algo = 394;
    const OptionFormDesc d = DescribeOpt93Sxx();
    ASSERT_EQ(d.fields.size(), 3u);
    EXPECT_EQ(d.caption, "Option");
    EXPECT_EQ(d.fields[0].label, "Write protecton enable");
    EXPECT_EQ(d.fields[0].group, "Write &Protection Option");
    EXPECT_EQ(d.fields[1].label, "Protection &Register");
    // The one-time bit's caption carries the form's warning word for word.
    EXPECT_NE(d.fields[2].label.find("OTP protecton bit"), std::string::npos);
    EXPECT_NE(d.fields[2].label.find("If check this, you can't accss Protection bit."), std::string::npos);
    d.fields[0].store.Set(1);
    d.fields[1].store.Set(0x45);
    d.fields[2].store.Set(1);
    EXPECT_EQ(svMw394Protect.Get(), 1);
    EXPECT_EQ(svMw394Register.Get(), 0x45);
    EXPECT_EQ(svMw394Otp.Get(), 1);
}


// With FENNICK_SCREEN_DIR set, each of the four forms is saved as a picture
// there.
TEST_F(SerialEepromOptions, Screens) {
    const char* dir = std::getenv("FENNICK_SCREEN_DIR");
    if (!dir) GTEST_SKIP() << "FENNICK_SCREEN_DIR not set";
    const struct {
        int algo, sub;
        OptionFormDesc (*describe)();
        const char* name;
    } shots[] = {{14, 0, DescribeOpt24xxx, "opt24xxx"},
                 {394, 0, DescribeOpt93Sxx, "opt93sxx"},
                 {9, 0, DescribeOptX68C64, "optxx8c64_9"},
                 {50, 3, DescribeOptX68C64, "optxx8c64_50"},
                 {426, 0, DescribeOpt000, "opt000"}};
    for (const auto& s : shots) {
        CurDev.Algo = static_cast<std::uint16_t>(s.algo);
        SubAlgo = static_cast<std::uint8_t>(s.sub);
        OptionForm form(s.describe());
        form.show();
        QApplication::processEvents();
        form.grab().save(QString::fromStdString(std::string(dir) + "/" + s.name + ".png"));
    }
    SubAlgo = 0;
}

// The secure memories' dialogs open by their show names, and their change
// buttons reach the chip routines by theirs. With FENNICK_SCREEN_DIR set the
// three variants are saved as pictures there.
TEST_F(SerialEepromOptions, SecureMemoryDialogsAreRegisteredAndDrawn) {
    EXPECT_EQ(OptionShowName(45), "ShowOptX76F100");
    EXPECT_EQ(OptionShowName(453), "ShowOptX76F041");
    EXPECT_TRUE(OptActions().routines.count("PgmPasswordX76F100_45"));
    EXPECT_TRUE(OptActions().routines.count("PgmPasswordX76F041_453"));
    const char* dir = std::getenv("FENNICK_SCREEN_DIR");
    if (!dir) GTEST_SKIP() << "FENNICK_SCREEN_DIR not set";
    svWindowFlags.Set(static_cast<std::uint32_t>(kEngMarker) << 8);
    for (int sub : {0, 1}) {
        SubAlgo = static_cast<std::uint8_t>(sub);
        X76F100PasswordDialog d;
        d.show();
        QApplication::processEvents();
        d.grab().save(QString::fromStdString(std::string(dir) + (sub ? "/optx76f640.png" : "/optx76f100.png")));
    }
    SubAlgo = 0;
    X76F041PasswordDialog d;
    d.show();
    QApplication::processEvents();
    d.grab().save(QString::fromStdString(std::string(dir) + "/optx76f041.png"));
}

}  // namespace
}  // namespace fennick
