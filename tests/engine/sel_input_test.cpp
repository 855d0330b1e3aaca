#include "engine/sel_input.h"

#include <gtest/gtest.h>

#include "catalogue/current_device.h"
#include "support/fuzz_fixture.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

TEST(SelectionText, ParsesAndNormalises) {
    ResetCurrentDevice();
    struct Case {
        const char* text;
        int count;
        int result;
        const char* normal;
    };
    const Case cases[] = {
        {"5,1-3", 64, 1, "1-3,5"}, {"all", 8, 1, "0-7"},     {" 1 , 2 ,,4 ", 10, 1, "1-2,4"}, {"0-9", 10, 1, "0-9"},
        {"3-5-7", 10, 1, "3-5"},   {"", 10, 1, ""},          {"7,8,9", 10, 1, "7-9"},         {"64", 64, -1, nullptr},
        {"10", 10, -1, nullptr},   {"5-3", 10, -1, nullptr}, {"-3", 10, -1, nullptr},         {"0A", 10, -1, nullptr},
        {"1;2", 10, -1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(selin.Parse(c.text, c.count), c.result);
        if (c.normal) {
            EXPECT_EQ(selin.ToText(c.count), c.normal);
        }
    }
}

TEST(SelectionText, TracesTheFaultyItem) {
    test::RecordingFrontend ui;
    ui.traceVisible = true;
    ResetCurrentDevice();
    selin.Parse("5-3", 10);
    selin.Parse("-3", 10);
    selin.Parse("12", 10);
    ASSERT_EQ(ui.trace.size(), 3u);
    EXPECT_EQ(ui.trace[0], "**Error a > b (5)");
    EXPECT_EQ(ui.trace[1], "**Error (-3)");
    EXPECT_EQ(ui.trace[2], "**Error a or b >= size (12)");
}

TEST(SelectionText, ARunToTheLastEntryKeepsItsEnd) {
    ResetCurrentDevice();
    ASSERT_EQ(selin.Parse("7-12", 16), 1);  // leaves the flag after entry 9 set
    EXPECT_EQ(selin.ToText(10), "7-9");
    ASSERT_EQ(selin.Parse("9-10", 16), 1);
    EXPECT_EQ(selin.ToText(10), "9");
}

TEST(SelectionText, NumbersPastTheEntriesAreRefusedAtAnyWidth) {
    ResetCurrentDevice();
    // Wider than 16 bits they once wrapped round to a small entry.
    const std::string saved = test::FuzzFixture("selection/wrapped-number.txt");
    ASSERT_FALSE(saved.empty());
    for (const std::string& text : {saved, std::string("65536"), std::string("0-65537"), std::string("65540-65541")}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(selin.Parse(text, 9924), -1);
        for (int i = 0; i < 10; ++i) EXPECT_FALSE(selin.Selected(i));
    }
}

TEST(SelectionText, RefusesAnOverlongTextWhole) {
    std::string text;
    while (text.size() < 120) text += "1,";
    EXPECT_EQ(selin.Parse(text, 10), -1);
}

TEST(SelectionText, HalfSectorsOfDataFlash) {
    ResetCurrentDevice();
    CurDev.Algo = 43;
    ASSERT_EQ(selin.Parse("0a,3", 8), 1);
    EXPECT_EQ(selin.ToText(8), "0A,3");
    ASSERT_EQ(selin.Parse("0A,0B", 8), 1);
    EXPECT_FALSE(selin.Selected(0));
    EXPECT_EQ(selin.ToText(8), "0");
    EXPECT_TRUE(selin.Selected(0));
    ResetCurrentDevice();
}

}  // namespace
}  // namespace fennick
