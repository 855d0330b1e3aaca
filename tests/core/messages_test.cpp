#include "core/messages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/program_state.h"
#include "core/sv_fields.h"
#include "platform/file_io.h"
#include "platform/text_codec.h"
#include "support/recording_frontend.h"
#include "support/temp_dir.h"

namespace fennick {
namespace {

class Messages : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramState();
        SvRecord.Clear();
        FreeLngFile();
        LibraryPath = dir.path();
    }
    void TearDown() override {
        FreeLngFile();
        ResetProgramState();
        SvRecord.Clear();
    }
    // Writes lines (UTF-8 here) as the code-page-932 file beside the program.
    void WriteLng(const std::string& utf8) {
        std::ofstream(dir.File(kLngFileName), std::ios::binary) << FromUtf8(utf8, CodePage::Japanese932);
    }

    test::TempDir dir;
    test::RecordingFrontend ui;
};

TEST_F(Messages, NumbersWithoutTextHoldNoMessageInAnyLanguage) {
    for (int n : {0, 9, 77, 79, 83, 99, 133, 139, 327, 328, 330, -1, 331}) {
        for (int lang : {kLangIdEnglish, kLangIdKorean}) {
            svLangId.Set(lang);
            EXPECT_EQ(MsgText(n), "") << n;
        }
    }
    int withText = 0;
    for (int n = 0; n < kMsgCount; ++n) withText += *MsgTable[n].En != '\0';
    EXPECT_EQ(withText, 291);
}

TEST_F(Messages, LanguageChoosesTextAndFont) {
    struct Case {
        int langId;
        const char* text198;
        const char* font;
        int charset, size, langNo;
    };
    const Case cases[] = {
        {1033, "Abort?", "Courier", 1, 8, 0},
        {2052, "Abort?", "Courier", 1, 8, 0},  // any other language shows English
        {0, "Abort?", "Courier", 1, 8, 0},
        {1042, "중지 할까요?", "굴림", 129, 9, 1},
    };
    for (const auto& c : cases) {
        svLangId.Set(c.langId);
        EXPECT_EQ(MsgText(198), c.text198) << c.langId;
        EXPECT_EQ(GetLangNo(), c.langNo);
        EXPECT_EQ(GetLangFontName(), c.font);
        EXPECT_EQ(GetLangCharset(), c.charset);
        EXPECT_EQ(GetLangFontSize(), c.size);
    }
    svLangId.Set(kLangIdKorean);
    EXPECT_EQ(MsgText(10), "파일(&F)");
    EXPECT_EQ(MsgText(208), "디바이스 아이디가 틀립니다.");
    EXPECT_NE(MsgText(288).find("\n\n\n"), std::string::npos);
}

TEST_F(Messages, SetLangIdStoresTheChosenIdentifier) {
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    SetLangId(0);
    EXPECT_EQ(svLangId.Get(), 1041u);
    unsetenv("LC_ALL");
    for (auto [choice, id] : {std::pair{1, 1033u}, {2, 1042u}, {3, 1041u}}) {
        SetLangId(choice);
        EXPECT_EQ(svLangId.Get(), id);
    }
}

TEST_F(Messages, JapaneseFileLookups) {
    WriteLng(
        "// 1 \"one\" \"壱\"\r\n"
        "// 12 \"twelve\" \"十二\"\r\n"
        "// 175 \"Done.\" \"完了。\"\r\n"
        "// 198 \"Abort?\" \"\"\r\n"
        "// 211 \"Device information\" \"デバイス表示\\n二行目\"\r\n"
        "// 212 \"Common information\" \"ソフト\"// 213 \"x\" \"y\"\r\n"
        "// 214 \"Part number description\"\r\n"
        "// 215 \"Manufacturer\" \"メーカー\"\r\n");
    svLangId.Set(kLangIdJapanese);
    EXPECT_EQ(GetLngText(12), "十二");
    EXPECT_EQ(GetLngText(1), "壱");  // "// 1 " is not the start of "// 12 "
    EXPECT_EQ(MsgText(175), "完了。");
    EXPECT_EQ(MsgText(198), "Abort?");            // empty translation
    EXPECT_EQ(MsgText(197), "Socket is empty.");  // no line at all
    // Second bytes of 表 and ソ are a backslash in the file; only a real \n breaks the line.
    EXPECT_EQ(MsgText(211), "デバイス表示\n二行目");
    EXPECT_EQ(MsgText(212), "ソフト");
    EXPECT_EQ(MsgText(213), "y");
    EXPECT_EQ(MsgText(214), "Part number description");  // no Japanese text on its line
    EXPECT_TRUE(ui.log.empty());
}

TEST_F(Messages, LongTranslationIsCutAt999Characters) {
    std::string longText;
    for (int i = 0; i < 1200; ++i) longText += "語";
    WriteLng("// 175 \"Done.\" \"" + longText + "\"\r\n");
    auto text = GetLngText(175);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, longText.substr(0, 999 * 3));
}

TEST_F(Messages, MissingJapaneseFileIsReportedOnceAndEnglishShows) {
    svLangId.Set(kLangIdJapanese);
    EXPECT_EQ(MsgText(10), "&File");
    EXPECT_EQ(MsgText(175), "Done.");
    WriteLng("// 175 \"Done.\" \"完了。\"\r\n");  // appears later: not retried during the run
    EXPECT_EQ(MsgText(175), "Done.");
    ASSERT_EQ(ui.log.size(), 1u);
    EXPECT_EQ(ui.log[0], "Can not open Japanese.lng!");
}

// The shipped message file has a Japanese text for every message.
TEST_F(Messages, ShippedJapaneseFileCoversEveryMessage) {
    LibraryPath = (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data").string();
    svLangId.Set(kLangIdJapanese);
    for (int n = 0; n < kMsgCount; ++n) {
        if (*MsgTable[n].En == '\0') continue;
        auto ja = GetLngText(n);
        ASSERT_TRUE(ja) << n;
        EXPECT_NE(*ja, MsgTable[n].En) << n;
        EXPECT_NE(*MsgTable[n].Ko, '\0') << n;
    }
    EXPECT_EQ(MsgText(198), "中止しますか？");
    EXPECT_TRUE(ui.log.empty());
}

}  // namespace
}  // namespace fennick
