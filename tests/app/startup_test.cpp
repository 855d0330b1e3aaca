#include "app/startup.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTimer>
#include <algorithm>

#include "app/edition.h"
#include "app/simulator_setup.h"
#include "app/wiring.h"
#include "catalogue/current_device.h"
#include "catalogue/device_list.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/settings_file.h"
#include "core/sv_fields.h"
#include "hw/connection.h"
#include "hw/data_items.h"
#include "hw/hw_services.h"
#include "hw/maker_values.h"
#include "hw/usb/usb_transport.h"
#include "platform/file_io.h"
#include "platform/host_clock.h"
#include "platform/port_io.h"
#include "platform/stand_in.h"
#include "platform/usb_port.h"
#include "sim/usb_programmer.h"
#include "support/recording_frontend.h"
#include "support/temp_dir.h"
#include "support/unplug.h"
#include "ui/commands.h"
#include "ui/file_commands.h"
#include "ui/main_window.h"
#include "ui/select_product.h"
#include "ui/window_links.h"

namespace fennick {
namespace {

class PostStartUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramState();
        ResetServices();
        ResetLinks();
        SvRecord.Clear();
        SelectEdition(EditionForExecutable("fennick"), "/tmp");
        ResetCurrentDevice();
        DeviceList.clear();
        BindCfgDevice({&CurDevEntry, &CurDevName, nullptr});
        Svc().InitDevOption = [this](int action) {
            optionActions.push_back(action);
            return 1;
        };
        form = std::make_unique<TForm1>();
        Form1 = form.get();
    }
    void TearDown() override {
        BindCfgDevice({});
        DeviceList.clear();
        Form1 = nullptr;
        ResetServices();
        ResetLinks();
    }

    test::RecordingFrontend ui;
    std::unique_ptr<TForm1> form;
    std::vector<int> optionActions;
};

TEST_F(PostStartUpTest, FirstRunAsksForTheProductAndWritesFactoryValues) {
    DeviceEntry first;
    first.Name = "AT28C256";
    first.OpFlags = kOpBlank | kOpProgram | kOpRead | kOpVerify;
    DeviceList.push_back(first);
    int asked = 0;
    PostStartUp([&] {
        ++asked;
        ApplyProduct(4);
        return true;
    });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(HwModel, 4);
    EXPECT_EQ(CfgLoaded, 1);
    EXPECT_EQ(svSound.Get(), 1);
    EXPECT_EQ(svVectorVcc.Get(), 50);
    EXPECT_EQ(svSelfTestItems.Get(), 0xFFFF);
    EXPECT_EQ(SvField<std::uint32_t>{28760}.Get(), 0xFFFFFFE0u);
    EXPECT_EQ(SvField<std::uint8_t>{16924}.Get(), 0xEF);
    // The first catalogue device, added to the history; its options applied, then defaulted.
    EXPECT_EQ(CurDevName, "AT28C256");
    EXPECT_EQ(CurDev.OpFlags, 0x000Fu);
    EXPECT_EQ(optionActions, (std::vector<int>{2, 2, 1}));
    // Model 4's auto-step word, set once from the device's flags.
    EXPECT_EQ(SvField<std::uint16_t>{AutoMaskOffset(4)}.Get(), 0x800F);
    EXPECT_TRUE(form->Item("SmProgram")->isVisible());
}

TEST_F(PostStartUpTest, ClosedFirstRunDialogContinuesOnTheMainModel) {
    HwModel = 5;
    PostStartUp([] { return false; });
    EXPECT_EQ(HwModel, 8);
    EXPECT_EQ(AutoMask.offset, AutoMaskOffset(8));
    EXPECT_EQ(CfgLoaded, 1);
}

TEST_F(PostStartUpTest, NoProgrammerMeansDemoMode) {
    CfgLoaded = 1;
    int connects = 0;
    Svc().ConnectProgrammer = [&](int mode) {
        ++connects;
        EXPECT_EQ(mode, 100);
        return -1;
    };
    PostStartUp(nullptr);
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(DemoMode, 1);
    EXPECT_EQ(form->windowTitle().toStdString().rfind("Fennick-Yorvane-III DEMO mode", 0), 0u);
    auto line = std::find(ui.log.begin(), ui.log.end(), "You are in Demo Mode!");
    ASSERT_NE(line, ui.log.end());
    EXPECT_EQ(ui.logStyles[static_cast<std::size_t>(line - ui.log.begin())], LogStyle::Red);
    EXPECT_FALSE(form->Timer1()->isActive());
}

TEST_F(PostStartUpTest, GangChildCaptionAndConnectedTimer) {
    CfgLoaded = 1;
    HwModel = 9;
    Svc().ConnectProgrammer = [](int) { return 1; };
    Links().CaptionNote = [] { return std::string(" [simulated Halvek-II]"); };
    PostStartUp(nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Fennick - Halvek-II [simulated Halvek-II]"));
    EXPECT_TRUE(form->Timer1()->isActive());

    AutoMode = 1;
    RunNo = 3;
    PostStartUp(nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("FennickGangMode3"));
    EXPECT_FALSE(form->Timer1()->isActive());
    EXPECT_TRUE(ui.LogHas("AutoMode RunNo:3"));
}

}  // namespace
}  // namespace fennick

namespace fennick {
namespace {

TEST_F(PostStartUpTest, OnlyANormalInstanceWritesTheSettingsFileBack) {
    test::TempDir dir;
    LibraryPath = dir.path();
    const std::string cfg = dir.File(CfgFileName);
    AutoMode = 1;
    ShutDown(nullptr);
    EXPECT_FALSE(FileExists(cfg));
    AutoMode = 0;
    form->resize(640, 480);
    ShutDown(nullptr);
    ASSERT_TRUE(FileExists(cfg));
    // The next start finds it and goes straight to the programmer.
    SvRecord.Clear();
    CfgLoaded = 0;
    EXPECT_EQ(LoadCfgFile(cfg, CfgKind::Settings), kCfgOk);
    EXPECT_EQ(CfgLoaded, 1);
}

}  // namespace
}  // namespace fennick

namespace fennick {
namespace {

TEST_F(PostStartUpTest, FileCommandsHoldTheBusyFlag) {
    WireCommands();
    std::vector<int> busyWhileAsked;
    SetFileDialog([&](const FileDialogRequest&) -> std::optional<FileDialogChoice> {
        busyWhileAsked.push_back(Busy.load());
        EXPECT_FALSE(form->Item("SmProgram")->isEnabled());
        return std::nullopt;
    });
    CurDev.FileType = 31;
    EXPECT_TRUE(RunCommand("SmLoad"));
    EXPECT_EQ(busyWhileAsked, std::vector<int>{1});
    EXPECT_EQ(Busy, 0);
    // While an operation runs a load does not start at all.
    Busy = 1;
    RunCommand("SmLoad");
    EXPECT_EQ(busyWhileAsked.size(), 1u);
    Busy = 0;
    SetFileDialog(nullptr);
    ClearCommands();
}

}  // namespace
}  // namespace fennick

namespace fennick {
namespace {

// The connection turns the START-key timer on and off, also after a product change from the menu.
TEST_F(PostStartUpTest, StartKeyTimerFollowsTheConnection) {
    WireServices();
    ASSERT_TRUE(Svc().EnableStartKeyTimer);
    Svc().EnableStartKeyTimer(true);
    EXPECT_TRUE(form->Timer1()->isActive());
    Svc().EnableStartKeyTimer(false);
    EXPECT_FALSE(form->Timer1()->isActive());
    AutoMode = 1;
    Svc().EnableStartKeyTimer(true);
    EXPECT_FALSE(form->Timer1()->isActive());
}

}  // namespace
}  // namespace fennick

namespace fennick {
namespace {

// A product change while the simulator is in use brings the new model's
// simulated programmer: connecting then reads that model's identity.
TEST_F(PostStartUpTest, ProductChangeBringsTheNewModelsSimulatedProgrammer) {
    test::TempDir dir;
    ASSERT_EQ(setenv("FENNICK_SIM", dir.path().c_str(), 1), 0);
    ResetMakerValues();
    Maker().usbVendor = 0x1234;
    ResetUsbTransport();
    InstallUsbDriverSet(true);
    RegisterHwServices();
    SetDataItemReader([](int item) -> std::optional<std::vector<std::uint8_t>> {
        if (item >= 3000 && item < 3100) return MakeStandIn(item, "USB controller firmware", 8192);
        return MakeStandIn(item, "test logic", 3000);
    });
    HwModel = 8;
    ASSERT_TRUE(StartSimulator());
    ApplyProduct(4);
    EXPECT_EQ(HwModel, 4);
    EXPECT_EQ(HwConnected, 1) << ui.LogText();
    const std::string tag(reinterpret_cast<const char*>(&IdBuf[kIdTextOffset]), 16);
    EXPECT_EQ(tag, ExpectedIdentityTag(4));
    EXPECT_EQ(SimulatorTitleNote(), " [simulated " + std::string(sim::ModelNameOf(4)) + "]");

    test::UnplugHardware();
    unsetenv("FENNICK_SIM");
}

}  // namespace
}  // namespace fennick
