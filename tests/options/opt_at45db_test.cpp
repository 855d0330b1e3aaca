#include "options/forms/opt_at45db.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "catalogue/at45_sectors.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

class At45Lists : public ::testing::Test {
protected:
    void SetUp() override {
        SvRecord.Clear();
        ResetCurrentDevice();
        CurDev.Algo = 43;
        CurDev.Size = 0x84000;
    }
    // The parse result and the canonical text.
    std::pair<int, std::string> Parse(const std::string& text, int count = 8) {
        At45Flags f{};
        const int r = OptAT45DBParseList(text, f, count);
        return {r, r == 0 ? OptAT45DBFormatList(f, count) : std::string()};
    }
    test::RecordingFrontend ui;
};

TEST_F(At45Lists, ListsAreParsedAndWrittenCanonically) {
    const struct {
        const char* text;
        int result;
        const char* canonical;
    } cases[] = {
        {"", 0, ""},
        {"1,2,3,6", 0, "1-3,6"},
        {"all", 0, "0a,0b,1-7"},
        {"0b,5-3", 0, "0b"},
        {"1234", 314, ""},
        {"1a", 314, ""},
        {"8", 315, ""},
        {"2-8", 315, ""},
        {"0,1,2,3,4,5,6,7,1,2", 0, "0a,0b,1-7"},  // 19 characters
        {"0,1,2,3,4,5,6,7,1,23", 314, ""},        // 20
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.text), std::make_pair(c.result, std::string(c.canonical))) << c.text;
    EXPECT_EQ(Parse("1", 0).first, 315) << "a part of another size has no sectors";
    At45Flags f{};
    EXPECT_EQ(OptAT45DBParseList("all", f, 0), 0);
    EXPECT_EQ(f[0], 0);
}

TEST_F(At45Lists, TheSelectionRebuildsTheFlagsWithThePartsCount) {
    CurDev.Size = 0x108000;  // 16 sectors
    svAt45ProtectText.Set("12-15");
    RebuildAt45Flags();
    EXPECT_EQ(At45ProtectFlags[15], 1);
    EXPECT_EQ(At45ProtectFlags[11], 0);
}

TEST_F(At45Lists, OkRefusesACanonicalListTooLongForItsFieldAndKeepsTheOldOne) {
    CurDev.Size = 0x108000;
    svAt45ProtectText.Set("1");
    At45ProtectFlags = {};
    At45ProtectFlags[1] = 1;
    OptAt45dbDialog d;
    EXPECT_EQ(d.objectName(), "TFormOptAT45DBxxxD");  // the dialog under its class name
    d.Protect()->setText("0,2,4,6,8,10,12,14");  // 0a,0b,2,4,6,8,10,12,14: 23 characters
    EXPECT_FALSE(d.Accept());
    EXPECT_EQ(svAt45ProtectText.Get(), "1");
    EXPECT_EQ(At45ProtectFlags[1], 1);
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_EQ(ui.boxes.back().text, "Incorrect list of sector.");
    d.Protect()->setText("0B,2-4");
    d.Lockdown()->setText("all");
    d.PageSize()->setCurrentIndex(1);
    EXPECT_TRUE(d.Accept());
    EXPECT_EQ(svAt45ProtectText.Get(), "0b,2-4");
    EXPECT_EQ(svAt45LockdownText.Get(), "0a,0b,1-15");
    EXPECT_EQ(svAt45PageSize.Get(), 1);
}

}  // namespace
}  // namespace fennick
