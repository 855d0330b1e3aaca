#include "app/edition.h"

#include <gtest/gtest.h>

#include "app/command_line.h"
#include "app/startup.h"
#include "core/data_file.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "platform/file_io.h"
#include "support/temp_dir.h"

namespace fennick {
namespace {

struct EditionCase {
    const char* exe;
    const char* title;
    const char* dat;
    const char* cfg;
    int model;
    int slot;
    const char* slotName;
};

TEST(Edition, ExecutableNameChoosesTheEdition) {
    const EditionCase cases[] = {
        {"oz", "Ostrel", "oz.dat", "oz.cfg", 8, 1, "Ostrel-A 8Gang"},
        {"OZ.EXE", "Ostrel", "oz.dat", "oz.cfg", 8, 3, "Ostrel-C"},
        {"Pz.exe", "Pardum", "pz.dat", "pz.cfg", 8, 6, "Pardum-2U"},
        {"virell", "VIRELL", "virell.dat", "virell.cfg", 5, 4, "Tessik"},
        {"yvlite", "Fennick", "yvlite.dat", "yvlite.cfg", 8, 4, "Yorvane2 Lite"},
        {"fennick", "Fennick", "fq.dat", "fq.cfg", 8, 7, "Yorvane-III"},
        // Only the whole name counts: a name that merely contains an edition's is the main edition.
        {"ozone", "Fennick", "fq.dat", "fq.cfg", 8, 0, "Yorvane"},
        {"pz.exe.bak", "Fennick", "fq.dat", "fq.cfg", 8, 9, "Dunmere-3"},
    };
    for (const EditionCase& c : cases) {
        SCOPED_TRACE(c.exe);
        ResetProgramState();
        SelectEdition(EditionForExecutable(c.exe), "/Opt/Fennick Tools");
        EXPECT_EQ(AppTitle, c.title);
        EXPECT_EQ(DatFileName, c.dat);
        EXPECT_EQ(CfgFileName, c.cfg);
        EXPECT_EQ(HwModel, c.model);
        EXPECT_EQ(ModelNames[static_cast<std::size_t>(c.slot)], c.slotName);
        // The folder keeps its case: on this file system it is another folder otherwise.
        EXPECT_EQ(LibraryPath, "/Opt/Fennick Tools");
    }
    SelectEdition(EditionForExecutable("virell"), "/x");
    EXPECT_TRUE(ModelNames[0].empty());
    EXPECT_TRUE(ModelNames[6].empty());
}

struct LineCase {
    const char* line;
    bool usage;
    bool autoMode;
    int runNo;
    int usbNo;
    const char* title;
};

TEST(CommandLine, NormalGangChildAndUsage) {
    const LineCase cases[] = {
        {"", false, false, 255, 255, ""},
        {"/auto 3 0 Fennick(Yorvane-III)", false, true, 3, 0, "Fennick(Yorvane-III)"},
        {"/auto : ? Fennick(Halvek-II)", false, true, 10, 15, "Fennick(Halvek-II)"},
        {"/auto 1 2 ", false, true, 1, 2, ""},
        {"/AUTO 0 0", false, false, 255, 255, ""},  // the usage example is not the gang form
        {"/?", true, false, 255, 255, ""},
        {"/auto 3 0 Fennick /?", true, true, 3, 0, "Fennick /?"},
        // Gang forms without their three blanks or with a character that is no socket digit.
        {"/auto", true, true, 255, 255, ""},
        {"/auto 3", true, true, 255, 255, ""},
        {"/auto 3 0", true, true, 255, 255, ""},
        {"/auto x 0 T", true, true, 255, 255, ""},
        {"/auto 3 @ T", true, true, 255, 255, ""},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        CommandLine cl = ParseCommandLine(c.line);
        EXPECT_EQ(cl.usage, c.usage);
        EXPECT_EQ(cl.autoMode, c.autoMode);
        if (!c.usage || c.autoMode) {
            EXPECT_EQ(cl.runNo, c.runNo);
            EXPECT_EQ(cl.usbNo, c.usbNo);
            EXPECT_EQ(cl.autoTitle, c.title);
        }
    }
    EXPECT_EQ(JoinArguments({"/auto", "3", "0", "Fennick(Yorvane-III)"}), "/auto 3 0 Fennick(Yorvane-III)");
}

TEST(Startup, SettingsValuesOutOfRangeFallBack) {
    ResetProgramState();
    SvRecord.Clear();
    LibraryPath = "/no/such/folder/here";
    for (int bad : {2, 11, 255, -1}) {
        HwModel = bad;
        CheckLoadedSettings(5, "/chosen");
        EXPECT_EQ(HwModel, 5) << bad;
    }
    HwModel = 10;
    svLangMenu.Set(9);
    LptPortIdx = 7;
    CheckLoadedSettings(8, "/chosen");
    EXPECT_EQ(HwModel, 10);
    EXPECT_EQ(svLangMenu.Get(), 0u);
    EXPECT_EQ(LptPortIdx, 0);
    EXPECT_EQ(LibraryPath, "/chosen");
}

// The data folder that a settings file names stays only while it holds the
// edition's data file: a folder left by another copy of the program does not.
TEST(Startup, StoredDataFolderNeedsTheDataFile) {
    ResetProgramState();
    test::TempDir stored;
    DatFileName = "fq.dat";
    LibraryPath = stored.path();
    CheckLoadedSettings(8, "/chosen");
    EXPECT_EQ(LibraryPath, "/chosen");
    ASSERT_TRUE(WriteFileAtomic(stored.File("fq.dat"), std::vector<std::uint8_t>{0, 0}));
    LibraryPath = stored.path();
    CheckLoadedSettings(8, "/chosen");
    EXPECT_EQ(LibraryPath, stored.path());
}

}  // namespace
}  // namespace fennick
