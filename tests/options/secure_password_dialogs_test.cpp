#include "options/forms/secure_password_dialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "algo/serial/classic/secure_memory.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "options/option_actions.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

class SecurePasswordDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        SvRecord.Clear();
        ResetProgramState();
        ResetCurrentDevice();
        OptActions().routines.clear();
        Svc().BeepResult = [this](int r) { beeps.push_back(r); };
    }
    void TearDown() override {
        OptActions().routines.clear();
        Svc().BeepResult = nullptr;
    }
    static void EngMode(bool on) { svWindowFlags.Set(static_cast<std::uint32_t>(on ? kEngMarker : 0) << 8); }
    test::RecordingFrontend ui;
    std::vector<int> beeps;
};

TEST(SecurePasswordText, DigitsAndBytesConvertBothWaysAndIncompleteEntriesAreRefused) {
    const std::uint8_t pw[] = {0x01, 0xAB, 0x00, 0xFF, 0x10, 0x9C, 0x7E, 0x05};
    EXPECT_EQ(X76PwToText(pw), "01ab00ff109c7e05");
    EXPECT_EQ(X76TextToPw("01AB00FF109C7E05"),
              (std::array<std::uint8_t, 8>{0x01, 0xAB, 0x00, 0xFF, 0x10, 0x9C, 0x7E, 0x05}));
    for (const char* bad : {"", "01AB00FF109C7E0", "01AB00FF109C7E0 ", "01AB00FF109C7E0G", "01AB00FF109C7E0501"})
        EXPECT_FALSE(X76TextToPw(bad)) << bad;
    EXPECT_EQ(HexEntryByte("F"), 0x0F);  // one digit is the low digit of the byte
    EXPECT_EQ(HexEntryByte("1FF"), 0xFF);
    EXPECT_FALSE(HexEntryByte(""));
}

TEST_F(SecurePasswordDialogs, X76F100ShowsMaskedPasswordsAndStoresThemBackUnchanged) {
    SubAlgo = 0;
    const std::uint8_t pw[] = {0x01, 0xAB, 0, 0, 0, 0, 0, 0x05};
    std::ranges::copy(pw, svX76F100WritePw.Get().begin());
    X76F100PasswordDialog d;
    EXPECT_EQ(d.windowTitle(), "Password Option");
    EXPECT_TRUE(d.ChangeButton()->isHidden()) << "outside engineering mode the Security operation changes them";
    EXPECT_EQ(d.EditOf(svX76F100ReadPw)->text(), "0000000000000000");
    EXPECT_EQ(d.EditOf(svX76F100WritePw)->text(), "01ab000000000005");
    EXPECT_EQ(d.EditOf(svX76F100WritePw)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(d.EditOf(svX76F640ReadPw0), nullptr);
    d.EditOf(svX76F100NewReadPw)->setText("FEDCBA9876543210");
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(std::ranges::equal(svX76F100WritePw.Get(), pw));
    EXPECT_EQ(svX76F100NewReadPw.Get()[0], 0xFE);
    EXPECT_EQ(svX76F100NewReadPw.Get()[7], 0x10);
}

TEST_F(SecurePasswordDialogs, AnIncompletePasswordIsRefusedAndNothingIsStored) {
    SubAlgo = 0;
    X76F100PasswordDialog d;
    d.EditOf(svX76F100ReadPw)->setText("1111111111111111");
    d.EditOf(svX76F100NewWritePw)->setText("12345");
    d.accept();
    EXPECT_NE(d.result(), QDialog::Accepted);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find("New write password"), std::string::npos) << ui.boxes[0].text;
    EXPECT_EQ(svX76F100ReadPw.Get()[0], 0) << "stored although another entry was refused";
}

// With "Reset password" ticked only the reset passwords stay editable; the
// change stores first, then the routine records what the chip took, and the
// edits show that.
TEST_F(SecurePasswordDialogs, X76F640ChangeStoresFirstAndShowsWhatTheChipTook) {
    SubAlgo = 1;
    EngMode(true);
    svX76F640ResetOption.Set(kX76ResetPassword);
    int calls = 0;
    std::uint8_t optionSeen = 0;
    OptActions().routines["PgmPasswordX76F100_45"] = [&] {
        ++calls;
        optionSeen = svX76F640ResetOption.Get();
        std::ranges::copy(svX76F640NewReadPw0.Get(), svX76F640ReadPw0.Get().begin());
        return 1;
    };
    X76F100PasswordDialog d;
    EXPECT_FALSE(d.ChangeButton()->isHidden());
    EXPECT_TRUE(d.ResetPasswordBox()->isChecked());
    EXPECT_FALSE(d.EditOf(svX76F640ReadPw0)->isEnabled());
    EXPECT_FALSE(d.EditOf(svX76F640NewWritePw1)->isEnabled());
    EXPECT_TRUE(d.EditOf(svX76F640NewResetPw)->isEnabled());
    d.ResetPasswordBox()->setChecked(false);
    EXPECT_TRUE(d.EditOf(svX76F640ReadPw0)->isEnabled());
    d.ResetDeviceBox()->setChecked(true);
    d.EditOf(svX76F640NewReadPw0)->setText("0102030405060708");
    d.ChangeButton()->click();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(optionSeen, kX76ResetDevice);
    EXPECT_EQ(d.EditOf(svX76F640ReadPw0)->text(), "0102030405060708");
    EXPECT_TRUE(ui.LogHas("Password changed.")) << ui.LogText();
    EXPECT_EQ(beeps, std::vector<int>{1});
}

TEST_F(SecurePasswordDialogs, X76F041RegistersComposeFromTheirChoicesAndAFailedChangeIsReported) {
    svX76F041Regs[0].Set(0x9E);  // block 1: access 2, functional 1; block 0: access 3, functional 2
    svX76F041Regs[2].Set(0x4C);
    svX76F041Regs[3].Set(0x05);
    X76F041PasswordDialog d;
    EXPECT_FALSE(d.ChangeButton()->isHidden());
    EXPECT_EQ(d.AccessBits(0)->currentIndex(), 3);
    EXPECT_EQ(d.FunctionalBits(0)->currentIndex(), 2);
    EXPECT_EQ(d.AccessBits(1)->currentIndex(), 2);
    EXPECT_EQ(d.FunctionalBits(1)->currentIndex(), 1);
    EXPECT_EQ(d.Ua()->currentIndex(), 1);
    EXPECT_EQ(d.Rcr()->currentIndex(), 1);
    EXPECT_EQ(d.Rce()->currentIndex(), 1);
    EXPECT_EQ(d.Rr()->text(), "05");
    d.AccessBits(3)->setCurrentIndex(1);
    d.Rce()->setCurrentIndex(0);
    d.Rr()->setText("1FF");
    d.Rc()->setText("");
    d.accept();
    EXPECT_NE(d.result(), QDialog::Accepted) << "a blank retry counter was taken";
    d.Rc()->setText("3");
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(svX76F041Regs[0].Get(), 0x9E);
    EXPECT_EQ(svX76F041Regs[1].Get(), 0x40);
    EXPECT_EQ(svX76F041Regs[2].Get(), 0x48);
    EXPECT_EQ(svX76F041Regs[3].Get(), 0xFF);
    EXPECT_EQ(svX76F041Regs[4].Get(), 0x03);

    OptActions().routines["PgmPasswordX76F041_453"] = [] { return -1; };
    X76F041PasswordDialog again;
    again.EditOf(svX76F041NewConfigPw)->setText("AAAAAAAAAAAAAAAA");
    again.ChangeButton()->click();
    EXPECT_TRUE(ui.LogHas("Password chang error.")) << ui.LogText();
    EXPECT_EQ(svX76F041NewConfigPw.Get()[0], 0xAA) << "the change stores before it acts";
    EXPECT_EQ(svX76F041ConfigPw.Get()[0], 0x00);
    EXPECT_EQ(beeps, std::vector<int>{-1});
}

}  // namespace
}  // namespace fennick
