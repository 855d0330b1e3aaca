#include "ui/select_product.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/settings_file.h"
#include "core/sv_fields.h"
#include "support/recording_frontend.h"
#include "ui/main_window.h"
#include "ui/window_links.h"

namespace fennick {
namespace {

// Makes a plausible device current, as a selection would.
void Current(const char* name) {
    CurDevEntry = DeviceEntry{};
    CurDevEntry.Name = name;
    CurDevEntry.FileType = 31;
    CurDevName = name;
}

class SelectProductTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramState();
        ResetServices();
        ResetLinks();
        SvRecord.Clear();
        ModelNames[3] = "Yorvane-II";
        ModelNames[7] = "Yorvane-III";
        ResetCurrentDevice();
        BindCfgDevice({&CurDevEntry, &CurDevName, nullptr});
        Svc().ConnectProgrammer = [this](int mode) {
            connectedModels.push_back(HwModel * 10 + mode);
            return 1;
        };
        form = std::make_unique<TForm1>();
        Form1 = form.get();
    }
    void TearDown() override {
        BindCfgDevice({});
        Form1 = nullptr;
        ResetServices();
        ResetLinks();
    }

    test::RecordingFrontend ui;
    std::unique_ptr<TForm1> form;
    std::vector<int> connectedModels;
};

TEST_F(SelectProductTest, EachModelKeepsItsOwnPortAndDevice) {
    HwModel = 8;
    LptPortIdx = 2;
    LptBase = 0x3BC;
    Current("W25Q64");
    DemoMode = 1;
    ApplyProduct(4);
    EXPECT_EQ(HwModel, 4);
    EXPECT_EQ(DemoMode, 0);
    EXPECT_EQ(CurDev.DownNo, 47u);
    EXPECT_EQ(CurDevName, "");  // model 4 never had a device
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Fennick - Yorvane-II"));
    LptPortIdx = 3;
    LptBase = 0x278;
    Current("AT89C51");
    ApplyProduct(8);
    EXPECT_EQ(LptPortIdx, 2);
    EXPECT_EQ(LptBase, 0x3BC);
    EXPECT_EQ(CurDevName, "W25Q64");
    ApplyProduct(4);
    EXPECT_EQ(LptPortIdx, 3);
    EXPECT_EQ(LptBase, 0x278);
    EXPECT_EQ(CurDevName, "AT89C51");
    EXPECT_EQ(connectedModels, (std::vector<int>{41, 81, 41}));
    EXPECT_EQ(AutoMask.offset, AutoMaskOffset(4));
}

TEST_F(SelectProductTest, ButtonsFollowTheCurrentModel) {
    HwModel = 5;
    CfgLoaded = 1;
    TFormSelectProduct none(form.get());
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(none.Button(i)->isChecked());
    EXPECT_EQ(none.ChosenModel(), 8);
    none.Button(3)->setChecked(true);
    EXPECT_EQ(none.ChosenModel(), 7);

    HwModel = 9;
    TFormSelectProduct halvek(form.get());
    EXPECT_TRUE(halvek.Button(1)->isChecked());
    EXPECT_EQ(halvek.ChosenModel(), 9);
}

TEST_F(SelectProductTest, FirstRunOffersNoCancel) {
    HwModel = 6;
    CfgLoaded = 0;
    TFormSelectProduct dialog(form.get());
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_FALSE(dialog.BitBtnCancel->isVisible());
        EXPECT_TRUE(dialog.Button(0)->isChecked());
        dialog.BitBtnOk->click();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.ChosenModel(), 8);
}

}  // namespace
}  // namespace fennick
