#include "ui/log_report.h"

#include <gtest/gtest.h>

#include <deque>
#include <regex>

#include "buffer/checksums.h"
#include "core/password.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "platform/file_io.h"
#include "support/recording_frontend.h"
#include "support/temp_dir.h"
#include "ui/file_commands.h"
#include "ui/production_mode.h"

namespace fennick {
namespace {

std::vector<std::string> ReadLines(const std::string& path) {
    auto data = ReadWholeFile(path, 1 << 20);
    std::vector<std::string> lines;
    std::string line;
    for (auto c : *data) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += char(c);
        }
    }
    return lines;
}

class LogReport : public ::testing::Test {
protected:
    void SetUp() override {
        SvRecord.Clear();
        ResetProgramState();
        ResetServices();
        ResetFileCommands();
        SetReportDeviceSource([this] { return device; });
        SetLogLinesSource([this] { return ui.log; });
        SetFileDialog([this](const FileDialogRequest& r) -> std::optional<FileDialogChoice> {
            titles.push_back(r.title);
            if (answers.empty()) return std::nullopt;
            auto a = answers.front();
            answers.pop_front();
            return FileDialogChoice{a, 1};
        });
        device = {"Yorvane-III", "ATMEL", "AT28C256", 0, 0x8000, 8, "DIP", 28, ""};
    }
    void TearDown() override {
        SetReportDeviceSource({});
        SetLogLinesSource({});
        ResetFileCommands();
    }

    test::RecordingFrontend ui;
    test::TempDir dir;
    ReportDevice device;
    std::deque<std::string> answers;
    std::vector<std::string> titles;
};

TEST_F(LogReport, LinesFollowTheSetUp) {
    Counters = {10, 7, 3, 120};
    ChkSumValue = 0x12345678u;
    HwModel = 8;
    SvField<std::uint16_t>{AutoMaskOffset(8)}.Set(0x8000 | 0x20 | 0x02);
    svBufClearBeforeLoad.Set(1);
    svSound.Set(1);

    auto l = ReportLines("2026-12-28 17:05:00");
    ASSERT_EQ(l.size(), 34u);
    EXPECT_EQ(l[0], std::string(48, '-'));
    EXPECT_EQ(l[1], "Log Date : 2026-12-28 17:05:00");
    EXPECT_EQ(l[3], " Product            : Yorvane-III");
    EXPECT_EQ(l[4], " Fennick version : 6.4e");
    EXPECT_EQ(l[8], " Organization : 8000h x 8 bit");
    EXPECT_EQ(l[9], " Package      : DIP 28");
    EXPECT_EQ(l[10], " AdapterName  : None");
    EXPECT_EQ(l[12], " Total   : 10");
    EXPECT_EQ(l[14], " Failure : 3");
    EXPECT_EQ(l[16], " Checksum : 5678h");
    EXPECT_EQ(l[17], "---  Auto option: 8022  ---");
    EXPECT_EQ(l[18], " Erase [O]");
    EXPECT_EQ(l[19], " Blank [X]");
    EXPECT_EQ(l[20], " Program [O]");
    EXPECT_EQ(l[24], " Buffer Clear Before File Loading [O]");
    EXPECT_EQ(l[25], " Erase Before Programming [X]");
    EXPECT_EQ(l[32], " Sound [O]");
    EXPECT_EQ(l[33], std::string(48, '-'));

    svChecksum32.Set(1);
    device.kind = 1;
    device.size = 2194;
    device.adapter = "ADP-44PLCC";
    l = ReportLines("x");
    EXPECT_EQ(l[16], " Checksum : 12345678h");
    EXPECT_EQ(l[8], " Organization : 2194 bit");
    EXPECT_EQ(l[10], " AdapterName  : ADP-44PLCC");
}

TEST_F(LogReport, SaveLogWritesOnlyTheLatestReport) {
    answers = {dir.File("a.txt"), dir.File("b.txt")};
    SmLogSaveClick();
    Counters.Total = 5;
    SmLogSaveClick();
    EXPECT_EQ(titles, (std::vector<std::string>{"SaveLog", "SaveLog"}));
    auto b = ReadLines(dir.File("b.txt"));
    ASSERT_EQ(b.size(), 33u);
    EXPECT_TRUE(std::regex_match(b[0], std::regex("Log Date : \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d")));
    EXPECT_EQ(b[11], " Total   : 5");
    EXPECT_EQ(b[32], std::string(48, '-'));
    EXPECT_EQ(ui.log.size(), 2u * 34u + 2u);  // two reports and two "File saving..."

    // Cancelled: the report is still logged, nothing is written.
    SmLogSaveClick();
    EXPECT_EQ(ui.log.size(), 3u * 34u + 2u);

    answers = {dir.File("all.txt")};
    SmAllMessageSaveClick();
    auto all = ReadLines(dir.File("all.txt"));
    EXPECT_EQ(all.size(), ui.log.size());
    EXPECT_EQ(all.back(), "-File saving...");
    EXPECT_EQ(titles.back(), "SaveAllMessage");

    answers = {dir.File("no/such/dir/log.txt")};
    SmAllMessageSaveClick();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find("no/such/dir"), std::string::npos);
}

TEST_F(LogReport, ProductionModeSwitchAndMenuRules) {
    auto items = ProductionDisabledItems();
    auto has = [](std::span<const char* const> list, std::string_view name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    EXPECT_TRUE(has(items, "SmProgram"));
    EXPECT_TRUE(has(items, "SmLoad"));
    EXPECT_FALSE(has(items, "SmAuto"));
    EXPECT_FALSE(has(items, "SmLoadProject"));
    EXPECT_TRUE(has(ProductionHiddenItems(), "SmChangeAlgorithm"));
    EXPECT_TRUE(has(ProductionDisabledTools(), "ToolButtonProgram"));
    EXPECT_FALSE(has(ProductionDisabledTools(), "ToolButtonAuto"));

    EXPECT_FALSE(SupervisorItems().enabled);  // no password: the mode cannot be entered
    ASSERT_TRUE(SetPassword("Key1"));
    EXPECT_EQ(SupervisorItems().captionMsg, 81);
    EXPECT_EQ(SwitchProductionMode(""), ModeSwitch::EmptyPassword);
    EXPECT_EQ(SwitchProductionMode("key1"), ModeSwitch::WrongPassword);
    EXPECT_FALSE(InProductionMode());
    EXPECT_EQ(SwitchProductionMode("Key1"), ModeSwitch::Switched);
    EXPECT_TRUE(InProductionMode());
    EXPECT_TRUE(ui.LogHas("-Supervisor mode is OFF."));
    auto state = SupervisorItems();
    EXPECT_EQ(state.captionMsg, 80);
    EXPECT_TRUE(state.enabled);
    EXPECT_FALSE(state.setPasswordEnabled);
    EXPECT_EQ(SwitchProductionMode("Key1"), ModeSwitch::Switched);
    EXPECT_TRUE(ui.LogHas("-Supervisor mode is ON."));

    int shown = 0;
    Svc().ShowCounters = [&] { ++shown; };
    Counters = {4, 3, 1, 99};
    SpeedButtonCounterClick();
    EXPECT_EQ(Counters.Total + Counters.Success + Counters.Failure + Counters.DeviceHour, 0);
    EXPECT_EQ(shown, 1);
}

}  // namespace
}  // namespace fennick
