// The built program as a user runs it: started as its own process with a
// fresh home and program folder, driven by a command script.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <fstream>

#include "platform/file_io.h"
#include "support/temp_dir.h"

namespace fennick {
namespace {

namespace fs = std::filesystem;

constexpr int kRunTimeoutMs = 60000;

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(WholeProgram, SelectsLoadsSavesAndExits) {
    test::TempDir dir;
    const fs::path bin(FENNICK_TEST_BIN_DIR);
    const fs::path program = fs::path(dir.path()) / "program";
    fs::create_directories(program);
    // The program folder holds the executable and the data files beside it.
    for (const auto& entry : fs::directory_iterator(bin))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), program / entry.path().filename());
    ASSERT_TRUE(fs::exists(program / "fennick")) << "build the fennick target first";
    const fs::path home = fs::path(dir.path()) / "home";
    const fs::path runtime = fs::path(dir.path()) / "runtime";
    fs::create_directories(home);
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);

    // A 32 KB image with no two neighbouring bytes alike, the size of the device.
    std::string image(0x8000, '\0');
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 7 + (i >> 8)) & 0xFF);
    const std::string in = dir.File("in.bin");
    const std::string out = dir.File("out.bin");
    const std::string hex = dir.File("out.hex");
    const std::string again = dir.File("again.bin");
    WriteText(in, image);
    const std::string script = dir.File("script.txt");
    // A first run: the product is chosen before anything else. The image also
    // goes out as Intel hex (the second file type) and comes back from it.
    WriteText(script, "SmSelectProduct 8\nSmSelect AT27C256R\nSmLoad " + in + "\nSmSave " + out + "\nSmSave filter:2 " +
                          hex + "\nSmLoad filter:1 " + dir.File("blank.bin") + "\nSmLoad filter:2 " + hex +
                          "\nSmSave filter:1 " + again + "\nSmExit\n");
    WriteText(dir.File("blank.bin"), std::string(0x8000, '\xFF'));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", QString::fromStdString(home.string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
    env.insert("FENNICK_SIM", QString::fromStdString(dir.File("sim")));
    env.insert("FENNICK_SCRIPT", QString::fromStdString(script));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(dir.path()));
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QString::fromStdString((program / "fennick").string()), {});
    ASSERT_TRUE(p.waitForFinished(kRunTimeoutMs)) << "the program did not end";
    const std::string output = p.readAll().toStdString();
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit) << output;
    ASSERT_EQ(p.exitCode(), 0) << output;

    auto saved = ReadWholeFile(out, 1u << 20);
    ASSERT_TRUE(saved.has_value()) << output;
    EXPECT_EQ(std::string(saved->begin(), saved->end()), image);
    auto back = ReadWholeFile(again, 1u << 20);
    ASSERT_TRUE(back.has_value()) << output;
    EXPECT_EQ(std::string(back->begin(), back->end()), image);
    // A normal end writes the settings back into the program folder.
    EXPECT_TRUE(fs::exists(program / "fq.cfg"));
}

}  // namespace
}  // namespace fennick
