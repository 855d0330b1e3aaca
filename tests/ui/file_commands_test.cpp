#include "ui/file_commands.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <csignal>
#include <deque>
#include <filesystem>

#include "buffer/checksums.h"
#include "buffer/device_buffer.h"
#include "catalogue/adapters.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/settings_file.h"
#include "core/sv_fields.h"
#include "platform/file_io.h"
#include "support/recording_frontend.h"
#include "support/temp_dir.h"
#include "ui/commands.h"
#include "ui/log_report.h"

namespace fennick {
namespace {

class FileCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramState();
        ResetServices();
        ResetFileCommands();
        ClearCommands();
        BindCfgDevice({});
        LibraryPath = dir.path();
        ASSERT_EQ(AllocBuffers(), 1);
        CurDev = CurDevRecord{};
        CurDev.FileType = 31;
        LoadFileOffset = LoadBufStart = SaveBufStart = 0;
        SaveBufEnd = 0xFF;
        SetFileDialog([this](const FileDialogRequest& r) -> std::optional<FileDialogChoice> {
            requests.push_back(r);
            if (answers.empty()) return std::nullopt;
            auto a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    void TearDown() override {
        FreeBuffers();
        BindCfgDevice({});
        SetReportDeviceSource({});
        ResetFileCommands();
        ResetProgramState();
    }

    std::string File(const std::string& name, std::vector<std::uint8_t> data) {
        std::string path = dir.File(name);
        EXPECT_TRUE(WriteFileAtomic(path, data));
        return path;
    }
    void Answer(const std::string& path, int filterIndex) { answers.push_back({path, filterIndex}); }
    std::vector<std::uint8_t> Buf(std::uint32_t address, std::uint32_t count) {
        std::vector<std::uint8_t> out;
        for (std::uint32_t i = 0; i < count; ++i) out.push_back(GetBufByte(address + i));
        return out;
    }
    // A reader that checks the file and refuses it, leaving the buffer.
    static DataFileFormats::RangeLoader Refuser(int* calls) {
        return [calls](const std::string&, std::uint64_t, std::uint32_t) { return ++*calls, kFailure; };
    }

    test::RecordingFrontend ui;
    test::TempDir dir;
    std::deque<FileDialogChoice> answers;
    std::vector<FileDialogRequest> requests;
};

TEST(FileTables, ReadersAndFiltersByFileType) {
    struct Case {
        int type, kind;
        Reader reader;
    } cases[] = {
        {31, 0, Reader::Binary}, {31, 1, Reader::Hex},     {31, 2, Reader::AutoDetect}, {31, 3, Reader::None},
        {95, 2, Reader::Pof},    {95, 3, Reader::None},    {32, 2, Reader::Jedec},      {64, 3, Reader::Pof},
        {128, 1, Reader::Hex},   {128, 0, Reader::Binary}, {31, 9, Reader::None},
    };
    for (const auto& c : cases) EXPECT_EQ(ReaderFor(c.type, c.kind), c.reader) << c.type << "/" << c.kind;

    EXPECT_EQ(FiltersFor(128, 1)->open, "Prg File(*.prg)|*.prg");
    EXPECT_EQ(FiltersFor(128, 0)->save, "Intel Hex File(*.hex)|*.hex");
    EXPECT_EQ(FiltersFor(32, 0)->save, "Jed File(*.jed)|*.jed");
    EXPECT_NE(FiltersFor(31, 0)->open.find("|AutoDetect(*.*)|*.*"), std::string::npos);
    EXPECT_NE(FiltersFor(95, 0)->save.find("|Pof File|*.pof"), std::string::npos);
    EXPECT_FALSE(FiltersFor(7, 0));
}

TEST_F(FileCommands, BinaryLoadFillsTheBufferAndRemembersTheFile) {
    std::string path = File("image.bin", {1, 2, 3, 4});
    svBufClearBeforeLoad.Set(1);
    DefaultBufValue = 0xFF;
    SetBufByte(10, 0x55);
    int shown = 0;
    FileViews().RecentFilesChanged = [&] { ++shown; };
    Answer(path, 1);
    SmLoadClick();

    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, "Open");
    EXPECT_EQ(requests[0].filterIndex, 1);
    EXPECT_EQ(Buf(0, 5), (std::vector<std::uint8_t>{1, 2, 3, 4, 0xFF}));
    EXPECT_EQ(GetBufByte(10), 0xFF);  // cleared before loading
    EXPECT_EQ(CurFileName, path);
    EXPECT_EQ(CurFileKind, 0);
    EXPECT_EQ(ReadPathSlot(RecentFileSlot(0).Get()).path, path);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(ui.LogHas("-File loading..."));
    EXPECT_TRUE(ui.LogHas("-File load success."));
    EXPECT_EQ(ui.progress.back(), 100);
}

TEST_F(FileCommands, FailedOrRefusedLoadLeavesTheBuffer) {
    svBufClearBeforeLoad.Set(1);
    SetBufByte(3, 0x42);
    int refused = 0;
    std::string hex = File("bad.hex", {':', '1'});
    std::string empty = File("empty.bin", {});
    std::string small = File("small.bin", {1, 2});
    DataFiles().LoadHex = Refuser(&refused);

    Answer(hex, 2);                      // the hex reader refuses the file
    Answer(dir.File("missing.bin"), 1);  // a file that cannot be opened
    Answer(hex, 4);                      // no reader of that kind
    Answer(empty, 1);                    // nothing to load
    for (int i = 0; i < 4; ++i) SmLoadClick();
    LoadFileOffset = 2;  // an offset at the end of the file
    Answer(small, 1);
    SmLoadClick();
    LoadFileOffset = 0;
    DataFiles().LoadHex = {};
    Answer(hex, 2);  // reader not built
    SmLoadClick();

    EXPECT_EQ(refused, 1);
    EXPECT_EQ(GetBufByte(3), 0x42);
    EXPECT_EQ(CurFileName, "");
    EXPECT_EQ(ReadPathSlot(RecentFileSlot(0).Get()).path, "");
    EXPECT_TRUE(ui.LogHas("-Unable to open file."));
    EXPECT_TRUE(ui.LogHas("-File type invalid."));
    EXPECT_TRUE(ui.LogHas("not available"));
    EXPECT_FALSE(ui.LogHas("-File load success."));
}

// A swap file that cannot grow to take the file: the load fails before the
// buffer is cleared.
TEST_F(FileCommands, BinaryLoadThatCannotGrowTheBufferLeavesIt) {
    svBufClearBeforeLoad.Set(1);
    SetBufByte(3, 0x42);
    std::string big = File("big.bin", std::vector<std::uint8_t>(300 * 1024, 0x11));
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 200 * 1024;
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    Answer(big, 1);
    SmLoadClick();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(GetBufByte(3), 0x42);
    EXPECT_EQ(CurFileName, "");
    EXPECT_FALSE(ui.LogHas("-File load success."));
}

TEST_F(FileCommands, AutoDetectFallsBackToBinary) {
    std::string path = File("plain.dat", {9, 8, 7});
    SetBufByte(5, 0x42);
    int refused = 0;
    DataFiles().LoadHexAuto = Refuser(&refused);
    Answer(path, 3);
    SmLoadClick();
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(Buf(0, 6), (std::vector<std::uint8_t>{9, 8, 7, 0xFF, 0xFF, 0x42}));
    EXPECT_TRUE(ui.LogHas("File Type: Binary"));
    EXPECT_EQ(CurFileKind, 2);
    EXPECT_EQ(svLoadFilterIdx.Get(), 2);
}

TEST_F(FileCommands, RecentListAndReloadByStoredKind) {
    RegisterFileCommands();  // the program's own readers
    EXPECT_EQ(RecentMenuItems()[0].caption, "None");
    EXPECT_FALSE(RecentMenuItems()[1].visible);
    std::vector<std::string> paths;
    for (int i = 0; i < 7; ++i) {
        std::string hex = ":01000000" + fmt::format("{:02X}{:02X}", i, (0x100 - 1 - i) & 0xFF) + "\n:00000001FF\n";
        paths.push_back(i == 2 ? File("f2.hex", std::vector<std::uint8_t>(hex.begin(), hex.end()))
                               : File("f" + std::to_string(i) + ".bin", {std::uint8_t(i)}));
        Answer(paths.back(), i == 2 ? 2 : 1);  // the third one through the hex filter
        SmLoadClick();
    }
    auto items = RecentMenuItems();
    EXPECT_EQ(items[0].caption, paths[6]);
    EXPECT_EQ(items[5].caption, paths[1]);  // f0 was pushed out
    EXPECT_EQ(items[4].caption, paths[2]);

    // Reloading f2 uses the hex reader even though the binary filter was the
    // last one chosen, and leaves the list's order alone.
    EXPECT_TRUE(RunCommand("Reload4"));
    EXPECT_EQ(GetBufByte(0), 2);
    EXPECT_EQ(CurFileName, paths[2]);
    EXPECT_EQ(CurFileKind, 1);
    EXPECT_EQ(RecentMenuItems()[0].caption, paths[6]);
    EXPECT_TRUE(RunCommand("ReloadButton0"));
    EXPECT_EQ(GetBufByte(0), 6);
}

TEST_F(FileCommands, ReloadOfAMissingFileFailsAndSounds) {
    int beep = 0;
    Svc().BeepResult = [&](int r) { beep = r; };
    std::string path = dir.File("Gone.BIN");
    BufStart = 0;
    BufEnd = 3;
    SetBufByte(0, 1);
    ChkSumValue = 0;
    EXPECT_EQ(ReloadLastFile(path, 0), kFailure);
    EXPECT_EQ(beep, kFailure);
    EXPECT_TRUE(ui.LogHas("-File not found."));
    EXPECT_EQ(ChkSumValue, 1u + 3 * 0xFF);  // the checksum is taken in every case
    SetBufByte(1, 1);
    EXPECT_EQ(ReloadLastFile("", 0), kSuccess);
    EXPECT_EQ(ChkSumValue, 2u + 2 * 0xFF);

    // A file that is there but unreadable by its reader: "File load fail.".
    std::string bad = File("Bad.JED", {'x'});
    CurDev.FileType = 32;
    DataFiles().LoadJed = [](const std::string&, JedLoadResult*) { return kFailure; };
    EXPECT_EQ(ReloadLastFile(bad, 2), kFailure);
    EXPECT_TRUE(ui.LogHas("-File load fail."));
    EXPECT_TRUE(ui.LogHas(bad));  // the path as it was given
}

TEST_F(FileCommands, JedecLoadLogsTheFileChecksumAndBlowCount) {
    CurDev.FileType = 32;
    DataFiles().LoadJed = [](const std::string&, JedLoadResult* r) {
        r->checksum = 0x1234ABCD;
        r->blowCount = 77;
        return kSuccess;
    };
    std::string path = File("logic.jed", {'*'});
    Answer(path, 1);
    SmLoadClick();
    EXPECT_TRUE(ui.LogHas("-File checksum : ABCDh"));
    EXPECT_TRUE(ui.LogHas("-Blow Count : 77"));
    EXPECT_EQ(CurFileKind, 2);

    svChecksum32.Set(1);
    DevType = 1;
    EXPECT_EQ(ReloadLastFile(CurFileName, CurFileKind), kSuccess);
    EXPECT_TRUE(ui.LogHas("-File checksum : 1234ABCDh"));
}

TEST_F(FileCommands, SaveReportsSuccessOnlyWhenTheWriterSucceeded) {
    CurDev.Algo = 427;
    SaveBufEnd = 0xFF;
    Answer(dir.File("out.bin"), 1);
    ui.status[0] = "99%";  // the writer's last step
    SmSaveClick();
    EXPECT_EQ(*FileSize(dir.File("out.bin")), 256u + 128u);
    EXPECT_EQ(SavedFileName, dir.File("out.bin"));
    EXPECT_TRUE(ui.LogHas("-File save success."));
    // A finished save leaves no percentage beside the emptied bar.
    EXPECT_EQ(ui.status[0], "");
    EXPECT_EQ(ui.progress.back(), 0);
    EXPECT_EQ(requests.back().title, "Save");

    ui.log.clear();
    std::vector<int> kinds;
    DataFiles().SaveHex = [&](const std::string&, std::uint32_t, std::uint32_t, int kind) {
        kinds.push_back(kind);
        return kFailure;
    };
    Answer(dir.File("out.s19"), 3);
    Answer(dir.File("no/such/dir/out.bin"), 1);
    Answer(dir.File("out.pof"), 6);  // type 31 offers no POF
    for (int i = 0; i < 3; ++i) SmSaveClick();
    EXPECT_EQ(kinds, std::vector<int>{2});
    EXPECT_FALSE(ui.LogHas("-File save success."));
    EXPECT_TRUE(ui.LogHas("-File type invalid."));
    EXPECT_EQ(SavedFileName, dir.File("out.bin"));
    EXPECT_EQ(svSaveFilterIdx.Get(), 5);
    EXPECT_EQ(requests.back().filterIndex, 1);  // the index remembered before this save
}

TEST_F(FileCommands, ProjectRoundTrip) {
    CurDevEntry = DeviceEntry{};
    CurDevEntry.FileType = 31;
    CurDevEntry.Algo = 12;
    CurDevEntry.PinStyle = 3;
    BindCfgDevice({&CurDevEntry, &CurDevName, {}});
    CurDevName = "AM29F010";
    std::string data = File("data.bin", {0xAB});
    CurFileName = data;
    CurFileKind = 0;
    SetProjectDialog([](std::string& author, std::string& desc) {
        author = "QA";
        desc = "line 3";
        return true;
    });
    Answer(dir.File("job.prj"), 1);
    SmSaveProjectClick();
    EXPECT_TRUE(ui.LogHas("-Project file saved."));
    EXPECT_EQ(requests.back().title, "Save Project");

    CurDevEntry.Algo = 0;
    CurFileName.clear();
    AuthorText.clear();
    Answer(dir.File("job.prj"), 1);
    SmLoadProjectClick();
    EXPECT_TRUE(ui.LogHas("Author : QA"));
    EXPECT_TRUE(ui.LogHas("Description : line 3"));
    EXPECT_TRUE(ui.LogHas("-Project file loaded."));
    EXPECT_EQ(CurDev.Algo, 12u);  // the project's device became current
    EXPECT_EQ(GetBufByte(0), 0xAB);

    // A refused project changes nothing; a failed save is reported.
    std::string junk = File("junk.prj", std::vector<std::uint8_t>(100, 'j'));
    auto before = SvRecord;
    Answer(junk, 1);
    SmLoadProjectClick();
    EXPECT_TRUE(ui.LogHas("-Illegal project file."));
    EXPECT_TRUE(SvRecord.bytes == before.bytes);
    Answer(dir.File("none/job.prj"), 1);
    SmSaveProjectClick();
    EXPECT_TRUE(ui.LogHas("-Project file not saved: "));
    BindCfgDevice({});
}

TEST_F(FileCommands, CommandsAreRegistered) {
    RegisterFileCommands();
    for (const char* name :
         {"SmLoad", "SmSave", "SmLoadProject", "SmSaveProject", "Reload0", "Reload5", "ReloadButton3", "SmLogSave",
          "SmAllMessageSave", "SmSupervisorMode", "SmSetPassword", "SpeedButtonCounter"})
        EXPECT_TRUE(HasCommand(name)) << name;
    // A cancelled dialog does nothing.
    EXPECT_TRUE(RunCommand("SmLoad"));
    EXPECT_TRUE(ui.log.empty());
}

// The system dialog lists every file under the filters for all files, also
// names without a dot.
TEST_F(FileCommands, AllFilesFilterShowsNamesWithoutADot) {
    SetFileDialog({});
    QStringList shown;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        shown = d->nameFilters();
        d->reject();
    });
    EXPECT_FALSE(AskFileName({false, "Open", FiltersFor(31, 0)->open, 1, "*.*"}));
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0], QStringLiteral("Binary File(*.*) (*)"));
    EXPECT_TRUE(shown[1].endsWith(QStringLiteral("(*.hex *.prg *.s0 *.s1 *.s2 *.s3 *.s19 *.tek *.asc)")));
    EXPECT_EQ(shown[2], QStringLiteral("AutoDetect(*.*) (*)"));
}

// The system dialog opens in the folder of the current file (kept across
// runs), then in the folder the last dialog was confirmed in.
TEST_F(FileCommands, DialogsOpenWhereTheLastFileWas) {
    SetFileDialog({});
    std::filesystem::create_directories(dir.File("images"));
    std::filesystem::create_directories(dir.File("jobs"));
    CurFileName = File("images/a.bin", {1});
    auto next = [](const std::function<void(QFileDialog*)>& act) {
        QTimer::singleShot(0, [act] {
            if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) act(d);
        });
    };
    QString opened;
    next([&](QFileDialog* d) {
        opened = d->directory().absolutePath();
        d->selectFile(QString::fromStdString(dir.File("jobs/job.prj")));
        static_cast<QDialog*>(d)->accept();
    });
    auto choice = AskFileName({true, "Save Project", "Project File(*.prj)|*.prj", 1, "prj"});
    ASSERT_TRUE(choice);
    EXPECT_EQ(opened.toStdString(), dir.File("images"));
    next([&](QFileDialog* d) {
        opened = d->directory().absolutePath();
        d->reject();
    });
    EXPECT_FALSE(AskFileName({false, "Open", FiltersFor(31, 0)->open, 1, "*.*"}));
    EXPECT_EQ(opened.toStdString(), dir.File("jobs"));
}

TEST_F(FileCommands, ReportNamesTheProgrammerByTheMainCaption) {
    RegisterFileCommands();
    ModelName = "Dunmere2";
    HwModel = 2;  // no name of its own: the one in force stays
    EXPECT_EQ(ReportLines("x")[3], " Product            : Dunmere2");
}

}  // namespace
}  // namespace fennick

namespace fennick {
namespace {

TEST(FileTables, RestoredDeviceNeedsItsTableRows) {
    DeviceEntry e;
    e.Mfg = 1;
    e.Adt3No = kNoAdapter3;
    e.PollMode = 7;
    while (e.PinStyle < kPinInfoRows && PinInfo(e.PinStyle).PinCount == 0) ++e.PinStyle;
    EXPECT_TRUE(DeviceRowsExist(e));
    struct Case {
        const char* what;
        void (*spoil)(DeviceEntry&);
    } cases[] = {
        {"maker", [](DeviceEntry& d) { d.Mfg = 250; }},
        {"adapter", [](DeviceEntry& d) { d.AdtNo = 9999; }},
        {"model-3 adapter", [](DeviceEntry& d) { d.Adt3No = 200; }},
        {"method", [](DeviceEntry& d) { d.PollMode = 99; }},
        {"package", [](DeviceEntry& d) { d.PinStyle = 2000; }},
    };
    for (const auto& c : cases) {
        DeviceEntry bad = e;
        c.spoil(bad);
        EXPECT_FALSE(DeviceRowsExist(bad)) << c.what;
    }
}

}  // namespace
}  // namespace fennick
