// The built program as a user runs it: started as its own process with a
// fresh home and program folder, driven by a command script.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "platform/file_io.h"
#include "support/temp_dir.h"

namespace fennick {
namespace {

namespace fs = std::filesystem;

constexpr int kRunTimeoutMs = 60000;

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A fresh home and program folder, the program copied into it, and a run of
// the program there with the simulator and a command script.
class ProgramRun {
public:
    ProgramRun() {
        const fs::path bin(FENNICK_TEST_BIN_DIR);
        program_ = fs::path(dir.path()) / "program";
        fs::create_directories(program_);
        // The program folder holds the executable and the data files beside it;
        // settings that a run by hand left in the build folder stay behind.
        for (const auto& entry : fs::directory_iterator(bin))
            if (entry.is_regular_file() && entry.path().extension() != ".cfg")
                fs::copy_file(entry.path(), program_ / entry.path().filename());
        home_ = fs::path(dir.path()) / "home";
        runtime_ = fs::path(dir.path()) / "runtime";
        fs::create_directories(home_);
        fs::create_directories(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    }

    bool HasProgram() const { return fs::exists(program_ / "fennick"); }
    std::string SimFolder() const { return dir.File("sim"); }
    fs::path ProgramFolder() const { return program_; }

    // Runs the script; the program's output, with ok false when it did not
    // end normally with exit code 0.
    std::string Run(const std::string& scriptText, bool* ok) {
        const std::string script = dir.File("script.txt");
        WriteText(script, scriptText);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", QString::fromStdString(home_.string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_.string()));
        env.insert("FENNICK_SIM", QString::fromStdString(SimFolder()));
        env.insert("FENNICK_SCRIPT", QString::fromStdString(script));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QString::fromStdString(dir.path()));
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QString::fromStdString((program_ / "fennick").string()), {});
        const bool finished = p.waitForFinished(kRunTimeoutMs);
        std::string output = p.readAll().toStdString();
        *ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!finished) output += "\n(the program did not end)";
        return output;
    }

    test::TempDir dir;

private:
    fs::path program_, home_, runtime_;
};

std::string ReadText(const std::string& path) {
    auto bytes = ReadWholeFile(path, 1u << 26);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(WholeProgram, SelectsLoadsSavesAndExits) {
    ProgramRun run;
    ASSERT_TRUE(run.HasProgram()) << "build the fennick target first";
    auto& dir = run.dir;

    // A 32 KB image with no two neighbouring bytes alike, the size of the device.
    std::string image(0x8000, '\0');
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 7 + (i >> 8)) & 0xFF);
    const std::string in = dir.File("in.bin");
    const std::string out = dir.File("out.bin");
    const std::string hex = dir.File("out.hex");
    const std::string again = dir.File("again.bin");
    WriteText(in, image);
    WriteText(dir.File("blank.bin"), std::string(0x8000, '\xFF'));
    // A first run: the product is chosen before anything else. The image also
    // goes out as Intel hex (the second file type) and comes back from it.
    bool ok = false;
    const std::string output =
        run.Run("SmSelectProduct 8\nSmSelect AT27C256R\nSmLoad " + in + "\nSmSave " + out + "\nSmSave filter:2 " + hex +
                    "\nSmLoad filter:1 " + dir.File("blank.bin") + "\nSmLoad filter:2 " + hex + "\nSmSave filter:1 " +
                    again + "\nSmExit\n",
                &ok);
    ASSERT_TRUE(ok) << output;
    EXPECT_TRUE(ReadText(out) == image) << output;
    EXPECT_TRUE(ReadText(again) == image) << output;
    // A normal end writes the settings back into the program folder.
    EXPECT_TRUE(fs::exists(run.ProgramFolder() / "fq.cfg"));
}

// As a new user would: choose the programmer, select the device, load a file,
// Auto, clear the buffer, Read, Save. The saved file and the simulator's chip
// image both equal the input.
struct UserRun {
    int model;
    const char* device;
    std::size_t size;
};

class WholeProgramRun : public ::testing::TestWithParam<UserRun> {};

TEST_P(WholeProgramRun, AutoThenReadGivesBackTheFile) {
    const UserRun u = GetParam();
    ProgramRun run;
    ASSERT_TRUE(run.HasProgram()) << "build the fennick target first";
    auto& dir = run.dir;
    std::string image(u.size, '\0');
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(((i * 37) ^ (i >> 9)) & 0xFF);
    const std::string in = dir.File("in.bin"), out = dir.File("out.bin"), blank = dir.File("blank.bin");
    WriteText(in, image);
    WriteText(blank, std::string(u.size, '\0'));
    bool ok = false;
    const std::string output = run.Run("SmSelectProduct " + std::to_string(u.model) + "\nSmSelect " + u.device +
                                           "\nSmLoad " + in + "\nSmAuto\nSmLoad " + blank + "\nSmRead\nSmSave " + out +
                                           "\nSmExit\n",
                                       &ok);
    ASSERT_TRUE(ok) << output;
    EXPECT_TRUE(ReadText(out) == image) << "the saved file differs from the input\n" << output;
    std::string chipFile = u.device;
    for (char& c : chipFile)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '_';
    EXPECT_TRUE(ReadText(run.SimFolder() + "/" + chipFile + ".bin") == image)
        << "the simulator's chip differs from the input\n" << output;
}

// The product dialog offers the USB models; the parallel-port models are
// covered by the round trip below the user interface.
constexpr UserRun kUserRuns[] = {
    {4, "AT27C256R", 0x8000},
    {8, "AT27C256R", 0x8000},
    {8, "W25Q128FV", 0x1000000},
};

INSTANTIATE_TEST_SUITE_P(Simulated, WholeProgramRun, ::testing::ValuesIn(kUserRuns), [](const auto& info) {
    std::string n = std::string(info.param.device) + "_model" + std::to_string(info.param.model);
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

}  // namespace
}  // namespace fennick
