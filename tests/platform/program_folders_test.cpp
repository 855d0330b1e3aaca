// Which folders the program uses: a build folder keeps everything, an
// installed program reads its data from the data folder and keeps each
// user's files in the user's homes, and a folder that cannot serve is named.
#include "platform/program_folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace fennick {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDat = "fq.dat";

// A program folder, an installed data folder and a home, all under one
// temporary folder; the data file goes where a case puts it.
struct Layout {
    test::TempDir dir;
    std::string bin = dir.File("bin"), share = dir.File("share/fennick"), home = dir.File("home");

    Layout() {
        fs::create_directories(bin);
        fs::create_directories(share);
        fs::create_directories(home);
    }
    static void Put(const std::string& folder, const std::string& name) {
        fs::create_directories(folder);
        std::ofstream(folder + "/" + name) << "x";
    }
    FolderPlaces Places() const {
        return {bin, {share}, home + "/.config", home + "/.cache", dir.File("runtime")};
    }
};

TEST(ProgramFolders, ABuildFolderKeepsEverything) {
    Layout l;
    Layout::Put(l.bin, kDat);
    const ProgramFolders f = ChooseProgramFolders(l.Places(), kDat);
    EXPECT_TRUE(f.inProgramFolder);
    EXPECT_EQ(f.data, l.bin);
    EXPECT_EQ(f.user, l.bin);
    EXPECT_EQ(f.swap, l.bin);
    EXPECT_EQ(f.dataProblem + f.userProblem + f.swapProblem, "");
    // Nothing was made in the home.
    EXPECT_FALSE(fs::exists(l.home + "/.config"));
}

TEST(ProgramFolders, AnInstalledProgramUsesTheDataFolderAndPrivateUserFolders) {
    Layout l;
    Layout::Put(l.share, kDat);
    Layout::Put(l.bin, "virell.dat");  // another edition's file does not make it a build folder
    const ProgramFolders f = ChooseProgramFolders(l.Places(), kDat);
    EXPECT_FALSE(f.inProgramFolder);
    EXPECT_EQ(f.data, l.share);
    EXPECT_EQ(f.user, l.home + "/.config/fennick");
    EXPECT_EQ(f.swap, l.home + "/.cache/fennick");
    EXPECT_EQ(f.dataProblem + f.userProblem + f.swapProblem, "");
    for (const std::string& made : {f.user, f.swap})
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
}

TEST(ProgramFolders, AReadOnlyProgramFolderStaysTheDataFolderOnly) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes into a read-only folder";
    Layout l;
    Layout::Put(l.bin, kDat);
    Layout::Put(l.share, kDat);
    fs::permissions(l.bin, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    const ProgramFolders f = ChooseProgramFolders(l.Places(), kDat);
    fs::permissions(l.bin, fs::perms::owner_all, fs::perm_options::replace);
    EXPECT_FALSE(f.inProgramFolder);
    EXPECT_EQ(f.data, l.bin);
    EXPECT_EQ(f.user, l.home + "/.config/fennick");
}

// Folders that cannot serve: each problem names its folder, and the swap
// file falls back to the runtime folder while that can hold it.
TEST(ProgramFolders, FoldersThatCannotServeAreNamed) {
    Layout l;
    // A file where a home's folder would go: not even the superuser makes a folder inside it.
    Layout::Put(l.home, ".config");
    Layout::Put(l.home, ".cache");
    FolderPlaces p = l.Places();
    fs::create_directories(p.runtimeFolder);

    ProgramFolders f = ChooseProgramFolders(p, kDat);
    EXPECT_EQ(f.data, l.bin);
    EXPECT_EQ(f.dataProblem,
              "The data file fq.dat is in none of these folders:\n" + l.bin + "\n" + l.share);
    EXPECT_EQ(f.userProblem, "The settings folder " + l.home + "/.config/fennick cannot be used: Not a directory.");
    EXPECT_EQ(f.swapProblem, "");
    EXPECT_EQ(f.swap, p.runtimeFolder + "/fennick");

    p.runtimeFolder = l.home + "/.cache";  // a file again
    f = ChooseProgramFolders(p, kDat);
    EXPECT_EQ(f.swapProblem,
              "The folder for the swap file " + l.home + "/.cache/fennick cannot be used: Not a directory.");

    p.configHome.clear();
    p.cacheHome.clear();
    p.runtimeFolder.clear();
    f = ChooseProgramFolders(p, kDat);
    EXPECT_EQ(f.userProblem, "The settings folder is not known: neither HOME nor XDG_CONFIG_HOME is set.");
    EXPECT_EQ(f.swapProblem, "The folder for the swap file is not known: neither HOME nor XDG_CACHE_HOME is set.");
}

// The homes come from the XDG variables when they hold absolute paths, else
// from HOME; the installed data folder is tried before the system's.
TEST(ProgramFolders, SystemPlacesFollowTheEnvironment) {
    test::ScopedEnv home("HOME", "/home/u");
    {
        test::ScopedEnv config("XDG_CONFIG_HOME", "/elsewhere/config");
        test::ScopedEnv cache("XDG_CACHE_HOME", "relative/cache");
        test::ScopedEnv data("XDG_DATA_DIRS", "/opt/share:relative:/usr/share");
        const FolderPlaces p = SystemFolderPlaces();
        EXPECT_EQ(p.configHome, "/elsewhere/config");
        EXPECT_EQ(p.cacheHome, "/home/u/.cache");
        ASSERT_EQ(p.dataCandidates.size(), 3u);
        EXPECT_EQ(p.dataCandidates[0], fs::weakly_canonical(fs::path(p.programFolder) / "../share/fennick").string());
        EXPECT_EQ(p.dataCandidates[1], "/opt/share/fennick");
        EXPECT_EQ(p.dataCandidates[2], "/usr/share/fennick");
    }
    ::unsetenv("HOME");
    const FolderPlaces p = SystemFolderPlaces();
    if (!std::getenv("XDG_CONFIG_HOME")) {
        EXPECT_EQ(p.configHome, "");
    }
}

}  // namespace
}  // namespace fennick
