// The ACE1x0x option dialog on the simulated programmer: its boxes show
// buffer byte 0BBh, what OK stores there is what Security writes into IR1 of
// the part in the socket, a Read brings the part's IR1 back into the byte,
// and Cancel changes nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include "algo/mcu/ace1x0x.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/services.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "options/forms/family_options.h"
#include "options/forms/option_form.h"
#include "sim/chips/ace1x0x.h"

namespace fennick::test {
namespace {

class Ace1x0xOptionsRun : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ResetOptionDialogs();
        RegisterAce1x0xOptions();
        Svc().ShowDevOption = [](int algo) { return ShowDevOption(algo); };
    }
    void TearDown() override {
        ResetOptionDialogs();
        FamilyBench::TearDown();
    }
    void Attach(const char* name) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, 4)) << ui.LogText();
        ChipStart = BufStart = 0x40;
        ChipEnd = BufEnd = 0x7F;
    }
    // The record's Option command: the boxes as shown, then bits 2 and 7
    // toggled and OK or Cancel.
    std::vector<bool> Option(bool ok, QString* bit3 = nullptr) {
        std::vector<bool> shown;
        QTimer::singleShot(0, [&] {
            auto* d = dynamic_cast<OptionForm*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            for (int bit = 0; bit < 8; ++bit) {
                auto* box = qobject_cast<QCheckBox*>(d->FieldWidgetAt(bit));
                ASSERT_NE(box, nullptr);
                shown.push_back(box->isChecked());
                if (bit == 3 && bit3) *bit3 = box->text();
                if (bit == 2 || bit == 7) box->setChecked(!box->isChecked());
            }
            (ok ? d->OkButton() : d->CancelButton())->click();
        });
        EXPECT_EQ(CurAlgoOps.Option(), 1);
        return shown;
    }
};

TEST_F(Ace1x0xOptionsRun, OkStoresIr1WhichSecurityProgramsAndReadBrings) {
    Attach("ACE1202");
    SetBufByte(kAce1x0xIr1Addr, 0x81);
    QString bit3;
    const auto shown = Option(true, &bit3);
    EXPECT_EQ(shown, (std::vector<bool>{true, false, false, false, false, false, false, true}));
    EXPECT_EQ(bit3, "LBDEN[IR1.3]");
    EXPECT_EQ(GetBufByte(kAce1x0xIr1Addr), 0x05);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(dynamic_cast<const sim::Ace1x0xState&>(*board->Sock().chip).Ir1(), 0x05);
    SetBufByte(kAce1x0xIr1Addr, 0x00);
    ChipStart = BufStart = 0;
    ChipEnd = BufEnd = 0xFFF;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(kAce1x0xIr1Addr), 0x05) << "a read brings the part's IR1";
}

TEST_F(Ace1x0xOptionsRun, CancelChangesNothingAndTheSecondKindNamesBit3Blsel) {
    Attach("ACE1101");
    SetBufByte(kAce1x0xIr1Addr, 0x40);
    QString bit3;
    Option(false, &bit3);
    EXPECT_EQ(bit3, "BLSEL[IR1.3]");
    EXPECT_EQ(GetBufByte(kAce1x0xIr1Addr), 0x40);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(dynamic_cast<const sim::Ace1x0xState&>(*board->Sock().chip).Ir1(), 0x40);
}

}  // namespace
}  // namespace fennick::test
