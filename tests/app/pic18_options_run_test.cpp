// The PIC18F bit-string dialog on the simulated programmer: what its OK
// stores is what Security writes into the PIC18F4520 in the socket, and
// what Cancel leaves behind never reaches it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include "algo/pic/pic18f_flash.h"
#include "catalogue/current_device.h"
#include "core/services.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "options/forms/family_options.h"
#include "options/forms/option_form.h"
#include "options/forms/pic18_cfg_dialogs.h"
#include "options/panels/masked_digit_edit.h"

namespace fennick::test {
namespace {

// PIC18F4520 configuration under its masks, no protection.
constexpr std::uint8_t kCfg[14] = {0x00, 0x08, 0x1E, 0x1F, 0x00, 0x83, 0x81, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};

class Pic18OptionsRun : public FamilyBench {
public:
    explicit Pic18OptionsRun(const char* device = "PIC18F4520") : device_(device) {}

protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ResetOptionDialogs();
        RegisterPicOptions();
        Svc().ShowDevOption = [](int algo) { return ShowDevOption(algo); };
        const DeviceEntry* dev = FindDeviceOn(device_, 4);
        ASSERT_NE(dev, nullptr) << device_;
        ASSERT_TRUE(Use(*dev, 4)) << ui.LogText();
        for (std::uint32_t i = 0; i < 14; ++i) SetBufByte(kPic18CfgAddr + i, kCfg[i]);
        for (std::uint32_t i = 0; i < 8; ++i) SetBufByte(kPic18IdAddr + i, static_cast<std::uint8_t>(0x30 + i));
        SetBufPage(0);
    }
    void TearDown() override {
        ResetOptionDialogs();
        FamilyBench::TearDown();
    }
    // The record's Option command; act works the dialog, then OK or Cancel.
    template <typename Dialog>
    void Option(void (*act)(Dialog&), const char* button) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* d = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            seen = true;
            act(*d);
            for (auto* b : d->template findChildren<QAbstractButton*>())
                if (b->text().remove('&') == button) b->click();
        });
        EXPECT_EQ(CurAlgoOps.Option(), 1);
        EXPECT_TRUE(seen);
    }
    // Security, then the chip's configuration and IDs read into a cleared buffer.
    void ProgramAndReadBack() {
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        for (std::uint32_t i = 0; i < 14; ++i) SetBufByte(kPic18CfgAddr + i, 0);
        for (std::uint32_t i = 0; i < 8; ++i) SetBufByte(kPic18IdAddr + i, 0);
        SetBufPage(0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    }
    static void Edit(Pic18BitsDialog& d) {
        d.Edit(3)->setCursorPosition(7);  // CONFIG2H WDTEN
        d.Edit(3)->TypeChar('0');
        d.Id()->Text()->setCursorPosition(4);
        d.Id()->TypeText('Z');  // ID byte 4
    }

private:
    const char* device_;
};

TEST_F(Pic18OptionsRun, WhatOkStoresReachesTheChip) {
    Option(Edit, "OK");
    ProgramAndReadBack();
    EXPECT_EQ(GetBufByte(kPic18CfgAddr + 3), 0x1E);
    EXPECT_EQ(GetBufByte(kPic18CfgAddr + 1), 0x08);
    EXPECT_EQ(GetBufByte(kPic18IdAddr + 4), 'Z');
    EXPECT_EQ(GetBufByte(kPic18IdAddr + 5), 0x35);
}

TEST_F(Pic18OptionsRun, WhatCancelLeavesNeverReachesTheChip) {
    Option(Edit, "Cancel");
    ProgramAndReadBack();
    EXPECT_EQ(GetBufByte(kPic18CfgAddr + 3), 0x1F);
    EXPECT_EQ(GetBufByte(kPic18IdAddr + 4), 0x34);
}

// The PIC18Fxx20 option dialog, opened by the Option command of the
// PIC18C record for a part with SubAlgo1 1 (no catalogued part has it: a
// fresh PIC18C452 stands for one). What OK stores, Security burns into the
// one-time cells; what Cancel leaves never reaches them.
class Pic18Fxx20OptionsRun : public Pic18OptionsRun {
public:
    Pic18Fxx20OptionsRun() : Pic18OptionsRun("PIC18C452") {}

protected:
    void SetUp() override {
        Pic18OptionsRun::SetUp();
        SubAlgo1 = 1;
        for (std::uint32_t i = 0; i < 14; ++i) SetBufByte(kPic18CfgAddr + i, 0xFF);
        SetBufPage(0);
    }
    static void Edit(Pic18Fxx20Dialog& d) {
        d.Combo(Pic18Fxx20Dialog::WDTEN)->setCurrentIndex(0);  // CONFIG2H bit 0
        d.EditId(5)->setCursorPosition(0);
        d.EditId(5)->TypeChar('5');
        d.EditId(5)->TypeChar('A');  // ID byte 5: "Z"
    }
    void SecureAndReadBack() {
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        for (std::uint32_t i = 0; i < 8; ++i) SetBufByte(kPic18IdAddr + i, 0);
        for (std::uint32_t i = 0; i < 7; ++i) SetBufByte(kPic18CfgAddr + i, 0);
        SetBufPage(0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    }
};

TEST_F(Pic18Fxx20OptionsRun, WhatOkStoresReachesTheChip) {
    Option(Edit, "OK");
    EXPECT_EQ(GetBufByte(kPic18IdAddr + 5), 'Z');
    SecureAndReadBack();
    EXPECT_EQ(GetBufByte(kPic18CfgAddr + 3) & 0x0F, 0x0E);
    EXPECT_EQ(GetBufByte(kPic18IdAddr + 5), 'Z');
    EXPECT_EQ(GetBufByte(kPic18IdAddr + 7), 0x37);  // the record burns the even bytes' high nibbles
}

TEST_F(Pic18Fxx20OptionsRun, WhatCancelLeavesNeverReachesTheChip) {
    Option(Edit, "Cancel");
    SecureAndReadBack();
    EXPECT_EQ(GetBufByte(kPic18CfgAddr + 3) & 0x0F, 0x0F);
    EXPECT_EQ(GetBufByte(kPic18IdAddr + 5), 0x35);
}

}  // namespace
}  // namespace fennick::test
