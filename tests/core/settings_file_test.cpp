#include "core/settings_file.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "core/password.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "platform/file_io.h"
#include "support/recording_frontend.h"
#include "support/temp_dir.h"

namespace fennick {
namespace {

std::vector<std::uint8_t> ReadAll(const std::string& path) { return *ReadWholeFile(path, 1u << 20); }

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& data) {
    ASSERT_TRUE(WriteFileAtomic(path, data));
}

std::string TextAt(const std::vector<std::uint8_t>& f, std::size_t offset) {
    return std::string(reinterpret_cast<const char*>(f.data() + offset));
}

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        SvRecord.Clear();
        ResetProgramState();
        ResetServices();
        BindCfgDevice({});
        CfgDeviceEntry() = DeviceEntry{};
        CfgDeviceName().clear();
    }

    // A plausible device record, as the catalogue would hold it.
    static DeviceEntry Device() {
        DeviceEntry e;
        e.Kind = kKindMemory;
        e.Algo = 427;
        e.FileType = 31;
        e.PinStyle = 12;
        e.Size = 0x80000;
        e.DataWidth = 8;
        return e;
    }

    std::string Written(CfgKind kind = CfgKind::Settings) {
        std::string path = dir.File(kind == CfgKind::Project ? "a.prj" : "fq.cfg");
        EXPECT_EQ(SaveCfgFile(path, kind), kCfgOk);
        return path;
    }

    test::RecordingFrontend ui;
    test::TempDir dir;
};

TEST_F(SettingsFile, WrittenFileHasTheRecordLayout) {
    HwModel = 7;
    SplitMode = 3;
    DefaultBufValue = 0x5A;
    LptPortIdx = 2;
    LptBase = 0x3BC;
    GangIdx = 4;
    DevType = 1;
    LibraryPath = "/opt/fennick";
    CurFileName = "/data/boot.hex";
    CurFileKind = 1;
    SavedFileName = "/data/out.bin";
    AuthorText = std::string(100, 'A');
    DescText = "line one\nline two";
    CfgDeviceEntry() = Device();
    CfgDeviceName() = "AT29C040";
    svMirrorReserved.Set(9);
    svSound.Set(1);
    int stored = 0;
    Svc().InitDevOption = [&](int action) { return stored = action; };

    auto f = ReadAll(Written());
    ASSERT_EQ(f.size(), kSvRecordSize);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 30), std::string("BWR Config File k  Rev6.4e. \x1A", 29) + '\0');
    EXPECT_EQ(stored, 3);
    const std::uint8_t mirrored[] = {3, 0x5A, 2, 0xBC, 0x03, 4, 1, 0, 7};
    EXPECT_TRUE(std::equal(std::begin(mirrored), std::end(mirrored), f.begin() + 128));
    // Model 7's block at 2048: port index, base, device record, name.
    EXPECT_EQ(f[2048], 2);
    EXPECT_EQ(f[2049], 0xBC);
    EXPECT_EQ(f[2050], 0x03);
    EXPECT_EQ(f[2098 + 16], 427 & 0xFF);  // Algo, low byte first
    EXPECT_EQ(f[2098 + 17], 427 >> 8);
    EXPECT_EQ(f[2098 + 28], 31);  // FileType
    EXPECT_EQ(TextAt(f, 2248), "AT29C040");
    EXPECT_EQ(TextAt(f, 4096), "/opt/fennick");
    EXPECT_EQ(TextAt(f, 4296), "/data/boot.hex");
    EXPECT_EQ(f[4494], 1);
    EXPECT_EQ(TextAt(f, 4496), "/data/out.bin");
    EXPECT_EQ(std::string(f.begin() + 5120, f.begin() + 5220), std::string(100, 'A'));
    EXPECT_EQ(TextAt(f, 5220), "line one\nline two");
    EXPECT_EQ(f[17272], 1);
}

TEST_F(SettingsFile, ReadBackRestoresProgramStateAndKeepsOtherModelBlocks) {
    HwModel = 7;
    LptPortIdx = 3;
    LptBase = 0x278;
    CurFileName = "/data/a.jed";
    CurFileKind = 2;
    AuthorText = "me";
    CfgDeviceEntry() = Device();
    CfgDeviceName() = "GAL16V8";
    svPortAddr.Set(0x2F8);
    SvRecord.bytes[ModelBlockOffset(4) + 60] = 0x77;  // another model's block
    svLayoutMark.Set(1);
    std::string path = Written();

    SvRecord.Clear();
    ResetProgramState();
    CfgDeviceEntry() = DeviceEntry{};
    CfgDeviceName().clear();
    ASSERT_EQ(LoadCfgFile(path, CfgKind::Settings), kCfgOk);
    EXPECT_EQ(CfgLoaded, 1);
    EXPECT_EQ(HwModel, 7);
    EXPECT_EQ(LptPortIdx, 3);
    EXPECT_EQ(LptBase, 0x278);
    EXPECT_EQ(CfgDeviceName(), "GAL16V8");
    EXPECT_EQ(CfgDeviceEntry().Name, "GAL16V8");
    EXPECT_EQ(CfgDeviceEntry().Algo, 427);
    EXPECT_EQ(CurFileName, "/data/a.jed");
    EXPECT_EQ(CurFileKind, 2);
    EXPECT_EQ(AuthorText, "me");
    EXPECT_EQ(LptPortTable[4], 0x2F8);
    EXPECT_EQ(SvRecord.bytes[ModelBlockOffset(4) + 60], 0x77);
    EXPECT_EQ(svLayoutMark.Get(), 1);

    // Written back unchanged.
    auto before = ReadAll(path);
    Written();
    EXPECT_EQ(ReadAll(path), before);
}

TEST_F(SettingsFile, HeaderCheckDiffersBetweenSettingsAndProjects) {
    CfgDeviceEntry() = Device();
    CfgDeviceName() = "W27C512";
    auto img = ReadAll(Written());
    auto put = [&](const char* text) { std::memcpy(img.data(), text, std::strlen(text)); };
    struct Case {
        const char* header;
        CfgKind kind;
        int code;
    } cases[] = {
        {"BWR Config File k  Rev9.9z whatever", CfgKind::Settings, kCfgOk},
        {"BWR Config File k Rev6.4e", CfgKind::Settings, kCfgWrongHeader},
        {"BWR Project File x Rev1.0", CfgKind::Project, kCfgOk},
        {"BWR Project Fil", CfgKind::Project, kCfgWrongHeader},
        {"BWR Config File k  Rev6.4e", CfgKind::Project, kCfgWrongHeader},
    };
    for (const auto& c : cases) {
        std::fill(img.begin(), img.begin() + 40, 0);
        put(c.header);
        WriteBytes(dir.File("x"), img);
        EXPECT_EQ(LoadCfgFile(dir.File("x"), c.kind), c.code) << c.header;
    }
}

TEST_F(SettingsFile, OldLayoutMigratesOnce) {
    std::vector<std::uint8_t> img(kSvRecordSize, 0);
    std::memcpy(img.data(), kSettingsMagic, 22);
    const std::uint8_t old[12] = {0, 1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 0};  // bytes 137..148
    std::copy(std::begin(old), std::end(old), img.begin() + 137);
    WriteBytes(dir.File("old.cfg"), img);

    ASSERT_EQ(LoadCfgFile(dir.File("old.cfg"), CfgKind::Settings), kCfgOk);
    EXPECT_EQ(svBufClearBeforeLoad.Get(), 1);
    EXPECT_EQ(svBlankBeforePgm.Get(), 2);
    EXPECT_EQ(svVfyAfterRd.Get(), 3);
    EXPECT_EQ(svVfyAfterPgm.Get(), 4);
    EXPECT_EQ(svByteSwap.Get(), 5);
    EXPECT_EQ(svInsertTest.Get(), 6);

    svBlankBeforePgm.Set(0);
    std::string path = Written();
    ASSERT_EQ(LoadCfgFile(path, CfgKind::Settings), kCfgOk);
    EXPECT_EQ(svBlankBeforePgm.Get(), 0);
}

TEST_F(SettingsFile, TruncatedFileKeepsTheTail) {
    svLangId.Set(1042);
    std::vector<std::uint8_t> img(20000, 0);
    std::memcpy(img.data(), kSettingsMagic, 22);
    img[17272 - 17272 + 16779] = 1;  // svChecksum32
    WriteBytes(dir.File("short.cfg"), img);
    ASSERT_EQ(LoadCfgFile(dir.File("short.cfg"), CfgKind::Settings), kCfgOk);
    EXPECT_EQ(svChecksum32.Get(), 1);
    EXPECT_EQ(svLangId.Get(), 1042u);
}

TEST_F(SettingsFile, RefusedFilesLeaveTheLiveRecord) {
    svProductionMode.Set(1);
    ASSERT_TRUE(SetPassword("secret"));
    svLangId.Set(1041);
    HwModel = 4;
    CurFileName = "/keep.bin";
    // A project whose device has no name (as no device list holds it).
    std::vector<std::uint8_t> nodevice(kSvRecordSize, 0);
    std::memcpy(nodevice.data(), kProjectMagic, 22);
    nodevice[136] = 4;
    WriteBytes(dir.File("nodevice.prj"), nodevice);
    std::vector<std::uint8_t> garbage(kSvRecordSize, 0xA5);
    WriteBytes(dir.File("garbage.prj"), garbage);
    WriteBytes(dir.File("empty.prj"), {});
    ::mkdir(dir.File("folder.prj").c_str(), 0755);
    svLayoutMark.Set(1);
    auto before = SvRecord;

    struct Case {
        std::string path;
        CfgKind kind;
        int code;
    } cases[] = {
        {dir.File("missing.prj"), CfgKind::Project, kCfgCannotOpen},
        {dir.File("garbage.prj"), CfgKind::Project, kCfgWrongHeader},
        {dir.File("empty.prj"), CfgKind::Project, kCfgWrongHeader},
        {dir.File("folder.prj"), CfgKind::Project, kCfgCannotRead},
        {dir.File("nodevice.prj"), CfgKind::Project, kCfgWrongHeader},
        {dir.File("garbage.prj"), CfgKind::Settings, kCfgWrongHeader},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoadCfgFile(c.path, c.kind), c.code) << c.path;
        EXPECT_FALSE(LastCfgError().empty());
        EXPECT_TRUE(SvRecord.bytes == before.bytes) << c.path;
        EXPECT_EQ(HwModel, 4);
        EXPECT_EQ(CurFileName, "/keep.bin");
        EXPECT_EQ(CfgLoaded, 0);
    }
    EXPECT_TRUE(CheckPassword("secret"));
}

TEST_F(SettingsFile, ProjectKeepsModeAndPasswordAndCarriesNoPassword) {
    ASSERT_TRUE(SetPassword("line-7"));
    svProductionMode.Set(0);
    CfgDeviceEntry() = Device();
    CfgDeviceName() = "W27C512";
    LibraryPath = "/here";
    std::string project = Written(CfgKind::Project);
    auto f = ReadAll(project);
    EXPECT_EQ(TextAt(f, 0).substr(0, 22), kProjectMagic);
    EXPECT_TRUE(std::all_of(f.begin() + 17383, f.begin() + 17404, [](auto b) { return b == 0; }));

    svProductionMode.Set(1);
    ASSERT_TRUE(SetPassword("other"));
    LibraryPath = "/elsewhere";
    ASSERT_EQ(LoadCfgFile(project, CfgKind::Project), kCfgOk);
    EXPECT_EQ(svProductionMode.Get(), 1);
    EXPECT_TRUE(CheckPassword("other"));
    EXPECT_EQ(LibraryPath, "/elsewhere");  // a project does not move the data folder
}

TEST_F(SettingsFile, PlainTextPasswordIsWrittenAsItsDigest) {
    std::memcpy(SvRecord.bytes.data() + 17383, "op3rator", 8);
    auto f = ReadAll(Written());
    EXPECT_EQ(f[17383], 0x01);
    EXPECT_EQ(std::search(f.begin() + 17383, f.begin() + 17404, "op3r", "op3r" + 4), f.begin() + 17404);
    SvRecord.Clear();
    ASSERT_EQ(LoadCfgFile(dir.File("fq.cfg"), CfgKind::Settings), kCfgOk);
    EXPECT_TRUE(CheckPassword("op3rator"));
}

TEST_F(SettingsFile, StoredValuesAreCheckedOnLoad) {
    std::vector<std::uint8_t> img(kSvRecordSize, 0);
    std::memcpy(img.data(), kSettingsMagic, 22);
    img[128] = 9;    // split mode beyond Word3
    img[130] = 7;    // no such port choice
    img[133] = 200;  // gang setting
    img[136] = 200;  // model byte beyond 10
    // Model 8's block (the current model stays 8) with an unterminated name.
    std::uint32_t block = ModelBlockOffset(8);
    std::fill(img.begin() + block + 200, img.begin() + block + 256, 'X');
    // CurFileName without a terminator before the kind byte: a cut path.
    std::fill(img.begin() + 4296, img.begin() + 4296 + 198, 'p');
    std::fill(img.begin() + 4096, img.begin() + 4296, 'q');
    WriteBytes(dir.File("bad.cfg"), img);
    LibraryPath = "/prog";
    CfgDeviceName() = "before";

    ASSERT_EQ(LoadCfgFile(dir.File("bad.cfg"), CfgKind::Settings), kCfgOk);
    EXPECT_EQ(HwModel, 8);
    EXPECT_EQ(SplitMode, 0);
    EXPECT_EQ(LptPortIdx, 0);
    EXPECT_EQ(GangIdx, 0);
    EXPECT_EQ(CfgDeviceName(), "");
    EXPECT_EQ(CurFileName, "");
    EXPECT_EQ(LibraryPath, "/prog");
}

TEST_F(SettingsFile, ImplausibleOrRefusedDeviceIsDropped) {
    auto load = [&](DeviceEntry e, std::function<bool(const DeviceEntry&)> accept) {
        BindCfgDevice({});
        CfgDeviceEntry() = e;
        CfgDeviceName() = "X28C256";
        Written();
        CfgDeviceName() = "before";
        BindCfgDevice({nullptr, nullptr, accept});
        EXPECT_EQ(LoadCfgFile(dir.File("fq.cfg"), CfgKind::Settings), kCfgOk);
        return CfgDeviceName();
    };
    EXPECT_EQ(load(Device(), {}), "X28C256");
    DeviceEntry bad = Device();
    bad.PinStyle = 5000;
    EXPECT_EQ(load(bad, {}), "");
    bad = Device();
    bad.FileType = 7;
    EXPECT_EQ(load(bad, {}), "");
    EXPECT_EQ(load(Device(), [](const DeviceEntry& e) { return e.Mfg < 3; }), "X28C256");
    DeviceEntry mfg = Device();
    mfg.Mfg = 250;
    EXPECT_EQ(load(mfg, [](const DeviceEntry& e) { return e.Mfg < 3; }), "");
}

TEST_F(SettingsFile, PathsThatDoNotFitAreNotStoredCut) {
    CurFileName = "/" + std::string(197, 'd');  // 198 characters
    CurFileKind = 1;
    LibraryPath = std::string(250, 'l');
    auto f = ReadAll(Written());
    EXPECT_EQ(f[4296], 0);
    EXPECT_EQ(f[4494], 0);
    EXPECT_EQ(f[4096], 0);
    EXPECT_EQ(CurFileName.size(), 198u);  // the program keeps the whole path

    CurFileName = std::string(197, 'e');
    f = ReadAll(Written());
    EXPECT_EQ(TextAt(f, 4296).size(), 197u);
    EXPECT_EQ(f[4494], 1);
}

TEST_F(SettingsFile, FailedWritesAreReportedAndKeepTheOldFile) {
    std::string path = Written();
    auto before = ReadAll(path);
    EXPECT_EQ(SaveCfgFile(dir.File("no/such/folder/fq.cfg"), CfgKind::Settings), kCfgCannotCreate);
    EXPECT_NE(LastCfgError().find("no/such/folder"), std::string::npos);
    ::mkdir(dir.File("fq2.cfg").c_str(), 0755);
    EXPECT_EQ(SaveCfgFile(dir.File("fq2.cfg"), CfgKind::Settings), kCfgCannotCreate);

    ReportCfgSaveError(path, kCfgCannotWrite);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].icon, BoxIcon::Warning);
    EXPECT_EQ(ReadAll(path), before);
}

TEST_F(SettingsFile, FullDiskIsAFailure) {
    std::string mnt = dir.File("small");
    ::mkdir(mnt.c_str(), 0755);
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=16k") != 0) GTEST_SKIP() << "cannot mount a small tmpfs";
    int code = SaveCfgFile(mnt + "/fq.cfg", CfgKind::Settings);
    bool leftover = FileExists(mnt + "/fq.cfg") || FileExists(mnt + "/fq.cfg.new~");
    ::umount(mnt.c_str());
    EXPECT_EQ(code, kCfgCannotWrite);
    EXPECT_FALSE(leftover);
}

}  // namespace
}  // namespace fennick
