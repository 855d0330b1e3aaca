#include "app/script_steps.h"

#include <gtest/gtest.h>

#include "support/fuzz_fixture.h"

namespace fennick {
namespace {

TEST(CommandScriptText, LinesBecomeSteps) {
    std::vector<ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(ParseCommandScript("# comment\n  SmSelectProduct 8\r\n\n\tSmLoad filter:2\t /a b.hex \nSmAuto", &steps,
                                   &error))
        << error;
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].line, 2);
    EXPECT_EQ(steps[0].command, "SmSelectProduct");
    EXPECT_EQ(steps[0].argument, "8");
    EXPECT_EQ(steps[1].line, 4);
    EXPECT_EQ(steps[1].argument, "filter:2\t /a b.hex");
    EXPECT_EQ(steps[2].line, 5);
    EXPECT_EQ(steps[2].command, "SmAuto");
    EXPECT_EQ(steps[2].argument, "");
}

TEST(CommandScriptText, FileArguments) {
    struct Case {
        const char* argument;
        bool ok;
        const char* path;
        int filter;
    };
    const Case cases[] = {
        {"/tmp/a.bin", true, "/tmp/a.bin", 0},
        {"filter:2 /tmp/a b.hex", true, "/tmp/a b.hex", 2},
        {"filter:12\t/tmp/a.hex", true, "/tmp/a.hex", 12},
        {"filter:2", false, "", 0},
        {"filter:2 ", false, "", 0},
        {"filter: /tmp/a.hex", false, "", 0},
        {"filter:0 /tmp/a.hex", false, "", 0},
        {"filter:-1 /tmp/a.hex", false, "", 0},
        {"filter:2x /tmp/a.hex", false, "", 0},
        {"filter:+2 /tmp/a.hex", false, "", 0},
        // Wider than an int: once taken as the dialog's first file type.
        {"filter:4294967297 /tmp/a.hex", false, "", 0},
        {"filter:99999999999999999999 /tmp/a.hex", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        ScriptFile file;
        ASSERT_EQ(ParseScriptFile(c.argument, &file), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(file.path, c.path);
        EXPECT_EQ(file.filter, c.filter);
    }
}

// A line that cannot be carried out refuses the whole script, so that no line
// before it runs; the message names it.
TEST(CommandScriptText, BadLinesRefuseTheScript) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"SmAuto\nSmSelectProduct 11", "line 2: \"11\" is no programmer model"},
        {"SmSelectProduct -1", "line 1: \"-1\" is no programmer model"},
        {"SmSelectProduct 99999999999999999999", "line 1: \"99999999999999999999\" is no programmer model"},
        {"SmSave /tmp/x\nSmSaveProject filter:1", "line 2: \"filter:1\": a file type needs its number and a path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<ScriptStep> steps;
        std::string error;
        EXPECT_FALSE(ParseCommandScript(c.text, &steps, &error));
        EXPECT_EQ(error, c.error);
    }
    std::vector<ScriptStep> steps;
    std::string error;
    EXPECT_FALSE(ParseCommandScript(test::FuzzFixture("command_script/wrapped-type-number.txt"), &steps, &error));
    EXPECT_EQ(error, "line 3: \"filter:4294967297 /tmp/image.hex\": a file type needs its number and a path");
}

}  // namespace
}  // namespace fennick
