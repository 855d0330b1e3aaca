// The SX fuse dialog on the simulated programmer: its buttons read and
// program the configuration words of the SX28AC in the socket, what is typed
// reaches the chip through Program, and a dialog closed untouched leaves the
// chip's words as they were.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "algo/mcu/sx_parallel.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/services.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "options/forms/family_options.h"
#include "options/forms/opt_sx.h"
#include "options/forms/option_form.h"
#include "options/with_programmer.h"

namespace fennick::test {
namespace {

class SxOptionsRun : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ResetOptionDialogs();
        RegisterSxOptions();
        Svc().ShowDevOption = [](int algo) { return ShowDevOption(algo); };
        const DeviceEntry* dev = FindDevice("SX28AC");
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, 8)) << ui.LogText();
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    }
    void TearDown() override {
        ResetOptionDialogs();
        FamilyBench::TearDown();
    }
    // The record's Option command with what the dialog does inside it.
    void Option(const std::function<void(TFormOptSXxxAC&)>& inside) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* d = dynamic_cast<TFormOptSXxxAC*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            seen = true;
            inside(*d);
            d->close();
        });
        EXPECT_EQ(CurAlgoOps.Option(), 1);
        EXPECT_TRUE(seen);
    }
    static void TypeDigits(QLineEdit* e, const char* digits) {
        e->setFocus();
        e->setCursorPosition(0);
        for (const char* c = digits; *c; ++c) QTest::keyClick(e, *c);
    }
    // The chip's words as Read brings them into a cleared buffer.
    std::pair<std::uint16_t, std::uint16_t> ChipWords() {
        SetSxBufferWord(kSxFuseWord, 0);
        SetSxBufferWord(kSxFuseXWord, 0);
        EXPECT_EQ(OutsideAnOperation(RdFuseSX_462)(), 1) << ui.LogText();
        return {SxBufferWord(kSxFuseWord), SxBufferWord(kSxFuseXWord)};
    }
};

TEST_F(SxOptionsRun, TypedWordsReachTheChipThroughProgram) {
    Option([](TFormOptSXxxAC& d) {
        TypeDigits(d.MaskEditFUSE(), "7B4");
        TypeDigits(d.MaskEditFUSEX(), "E21");
        d.ButtonProgram()->click();
    });
    EXPECT_TRUE(ui.LogHas("Program FUSES OK")) << ui.LogText();
    EXPECT_EQ(ChipWords(), (std::pair<std::uint16_t, std::uint16_t>{0x7B4, 0xE21}));
    // The Read button shows what the chip holds.
    SetSxBufferWord(kSxFuseWord, 0);
    Option([this](TFormOptSXxxAC& d) {
        d.ButtonRead()->click();
        EXPECT_TRUE(ui.LogHas("Read FUSES OK")) << ui.LogText();
        EXPECT_EQ(d.MaskEditFUSE()->displayText(), "7B4");
        EXPECT_EQ(d.MaskEditFUSEX()->displayText(), "E21");
    });
}

TEST_F(SxOptionsRun, AnUntouchedDialogChangesNothing) {
    SetSxBufferWord(kSxFuseWord, 0x123);
    Option([](TFormOptSXxxAC&) {});
    EXPECT_EQ(SxBufferWord(kSxFuseWord), 0x123);
    EXPECT_EQ(ChipWords(), (std::pair<std::uint16_t, std::uint16_t>{0xFFF, 0xFFF}));
}

}  // namespace
}  // namespace fennick::test
