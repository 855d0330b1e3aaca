#include "core/log.h"

#include <gtest/gtest.h>

#include "core/messages.h"
#include "core/op_inputs.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

class Log : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramState();
        ResetServices();
        ResetOpInputs();
    }
    void TearDown() override {
        ResetProgramState();
        ResetServices();
        ResetOpInputs();
    }
    test::RecordingFrontend ui;
};

TEST_F(Log, LinesKeepTheirStyleAndTextAsFormatted) {
    LogPrintf("Size %Xh of %s", 0x1F, std::string("27C256"));
    LogPrintfRed("%d%% done", 50);
    LogPrintfRed("%s", "100% sure");  // the text is not formatted a second time
    LogPrintfCourier("%-6s|", "ab");
    LogMsgNo(175);
    ASSERT_EQ(ui.log.size(), 5u);
    EXPECT_EQ(ui.log[0], "Size 1Fh of 27C256");
    EXPECT_EQ(ui.log[1], "50% done");
    EXPECT_EQ(ui.log[2], "100% sure");
    EXPECT_EQ(ui.log[3], "ab    |");
    EXPECT_EQ(ui.log[4], "-Done.");
    EXPECT_EQ(ui.logStyles[1], LogStyle::Red);
    EXPECT_EQ(ui.logStyles[3], LogStyle::Courier);
    EXPECT_EQ(ui.logStyles[4], LogStyle::Normal);
}

TEST_F(Log, BadFormatAndOverlongLinesAreHandled) {
    LogPrintf("%d", "not a number");
    LogPrintf("%s");
    LogPrintf("%s", std::string(20000, 'x'));  // no line is cut
    ASSERT_EQ(ui.log.size(), 3u);
    EXPECT_EQ(ui.log[0], "Text error!");
    EXPECT_EQ(ui.log[1], "Text error!");
    EXPECT_EQ(ui.log[2], std::string(20000, 'x'));
    EXPECT_EQ(FormatTemp("%d", "x"), "");
    EXPECT_EQ(FormatTemp("%s_%02d", "a", 7), "a_07");
}

TEST_F(Log, ReplaceAndRemoveLines) {
    LogPrintf("Programming...");
    LogReplaceLast("-%s", "Program ok.");
    ASSERT_EQ(ui.log.size(), 1u);
    EXPECT_EQ(ui.log[0], "-Program ok.");
    LogPrintf("a");
    LogPrintf("b");
    EXPECT_EQ(RemoveLogLines(2), 2);
    EXPECT_EQ(ui.log.size(), 1u);
}

TEST_F(Log, SerialPanelGetsLogLinesWhileActive) {
    std::vector<std::string> echoed;
    Svc().SerialEcho = [&](std::string_view l) { echoed.emplace_back(l); };
    LogPrintf("before");
    SerialRemote = 1;
    LogPrintf("one");
    LogPrintfRed("two");
    LogReplaceLast("three");
    EXPECT_EQ(echoed, (std::vector<std::string>{"one", "two"}));
}

TEST_F(Log, QuestionsAskTheUserOrAnswerYesInAGangChild) {
    ui.answers = {true, false};
    EXPECT_EQ(AskYesNo("Abort?"), 1);
    EXPECT_EQ(AskYesNo("Abort?"), -1);
    EXPECT_EQ(ui.questions.size(), 2u);

    AutoMode = 1;
    std::string text = "Erase boot block?\nSecond line";
    EXPECT_EQ(AskYesNo(text), 1);
    EXPECT_EQ(ui.questions.size(), 2u);  // no box
    ASSERT_EQ(ui.log.size(), 1u);
    EXPECT_EQ(ui.log[0], "Erase boot block?");
    EXPECT_EQ(text, "Erase boot block?\nSecond line");
}

TEST_F(Log, TraceKeepsLinesOnlyWhileItsWindowIsVisible) {
    DbgPrintf("hidden %d", 1);
    ui.traceVisible = true;
    DbgPrintf("shown %d", 2);
    DbgPrintf("%s", std::string(2000, 't'));
    AutoMode = 1;
    DbgPrintf("gang child");
    ASSERT_EQ(ui.trace.size(), 2u);
    EXPECT_EQ(ui.trace[0], "shown 2");
    EXPECT_EQ(ui.trace[1].size(), 2000u);
}

TEST_F(Log, IdCompareShowsChipAndDataIdentifiers) {
    std::int32_t mfg = 0xBF, dev = 0x2781;
    OpIn().MfgId = &mfg;
    OpIn().DevId = &dev;
    LogIdCompare(0x1F, 0x5);
    ASSERT_EQ(ui.log.size(), 3u);
    EXPECT_EQ(ui.log[0], "Chip Mfg Id:001Fh, Dev Id:0005h");
    EXPECT_EQ(ui.log[1], "Data Mfg Id:00BFh, Dev Id:2781h");
    EXPECT_EQ(ui.log[2], std::string(43, '-'));
}

TEST(HexKey, AcceptsHexDigitsAndBackspace) {
    for (int k : std::initializer_list<int>{'0', '9', 'a', 'f', 'A', 'F', 8}) EXPECT_TRUE(IsHexKey(k)) << k;
    for (int k : std::initializer_list<int>{'g', 'G', 'x', ' ', '/', ':', '@', '`', 0, 127})
        EXPECT_FALSE(IsHexKey(k)) << k;
}

}  // namespace
}  // namespace fennick
