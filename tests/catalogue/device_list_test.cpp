#include "catalogue/device_list.h"

#include <gtest/gtest.h>

#include "catalogue/device_setup.h"
#include "core/data_file.h"
#include "core/program_state.h"
#include "support/device_list_fixture.h"
#include "support/recording_frontend.h"
#include "support/temp_dir.h"

namespace fennick {
namespace {

using test::Bytes;
using test::DeviceLine;
using test::DeviceListText;
using test::FixtureDevice;

class DeviceListTest : public ::testing::Test {
protected:
    void TearDown() override {
        ResetDeviceList();
        CloseDatFile();
        ResetProgramState();
        DatFileName = "fq.dat";
    }
    int Load(const std::string& text) {
        test::InstallDataFile(dir.path(), {{kDatItemDeviceList, Bytes(text)}});
        return SelDevSetup.LoadDevList();
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> n;
        for (const auto& e : DeviceList) n.push_back(e.Name);
        return n;
    }
    test::TempDir dir;
    test::RecordingFrontend ui;
};

std::string Dev(const std::string& name) {
    FixtureDevice d;
    d.Name = name;
    return DeviceLine(d);
}

TEST(StrToUll, ReadsLikeTheDeviceListWritesNumbers) {
    struct Case {
        const char* text;
        std::uint64_t value;
        std::size_t end;
    } cases[] = {
        {"0x1F", 31, 4},
        {"0X1f", 31, 4},
        {"017", 15, 3},
        {"09", 0, 1},
        {"-5", 0, 0},
        {"12ab", 12, 2},
        {"  42,", 42, 4},
        {"", 0, 0},
        {"0x", 0, 1},
        {"0xG", 0, 1},
        {"\t7", 7, 2},
        {"18446744073709551617", 1, 20},
        {"0xFFFFFFFFFFFF", 0xFFFFFFFFFFFFull, 14},
    };
    for (const auto& c : cases) {
        std::size_t end = 99;
        EXPECT_EQ(StrToUll(c.text, &end), c.value) << c.text;
        EXPECT_EQ(end, c.end) << c.text;
    }
    EXPECT_EQ(StrToUll("ff", nullptr, 16), 255u);
    EXPECT_EQ(StrToUll("z", nullptr, 36), 35u);
}

TEST_F(DeviceListTest, EveryFieldLandsInItsPlace) {
    const std::string line =
        "{2, 0x41, 1, 30, \"MX 29F040\", 72, 5, 17, 9, 74, 0x53F, 32, 0x107, 3, 4, 17, 198, 0x80000, 16, 256, "
        "650, 1275, 100, 10500, 0xC2, 0xA4, 50, 45, 55, 0x3FFFFFFC00, 24, 2048, 64, \"my note\"}";
    ASSERT_EQ(Load(DeviceListText({line})), 1);
    ASSERT_EQ(DeviceList.size(), 1u);
    const DeviceEntry& e = DeviceList[0];
    EXPECT_EQ(e.Kind, 2);
    EXPECT_EQ(e.Models, 0x41);
    EXPECT_EQ(e.NeedsBusEngine, 1);
    EXPECT_EQ(e.Mfg, 30);
    EXPECT_EQ(e.Name, "MX29F040");  // blanks inside quotes are dropped
    EXPECT_EQ(e.Algo, 72);
    EXPECT_EQ(e.Adt3No, 5);
    EXPECT_EQ(e.AdtNo, 17);
    EXPECT_EQ(e.Spare, 9);
    EXPECT_EQ(e.DownNo, 74);
    EXPECT_EQ(e.OpFlags, 0x53F);
    EXPECT_EQ(e.FileType, 32);
    EXPECT_EQ(e.Option, 0x107);
    EXPECT_EQ(e.SubAlgo, 3);
    EXPECT_EQ(e.SubAlgo1, 4);
    EXPECT_EQ(e.PollMode, 17);
    EXPECT_EQ(e.PinStyle, 198);
    EXPECT_EQ(e.Size, 0x80000u);
    EXPECT_EQ(e.DataWidth, 16);
    EXPECT_EQ(e.Page, 256);
    EXPECT_EQ(e.Vccp, 650);
    EXPECT_EQ(e.Vpp, 1275);
    EXPECT_EQ(e.Tpwp, 100);
    EXPECT_EQ(e.Topwp, 10500u);
    EXPECT_EQ(e.MfgId, 0xC2);
    EXPECT_EQ(e.DevId, 0xA4);
    EXPECT_EQ(e.VccN, 50);
    EXPECT_EQ(e.VccL, 45);
    EXPECT_EQ(e.VccH, 55);
    EXPECT_EQ(e.TestInsData, 0x3FFFFFFC00u);
    EXPECT_EQ(e.FuseRowLen, 24);
    EXPECT_EQ(e.UesAddr, 2048u);
    EXPECT_EQ(e.UesLen, 64);
    EXPECT_EQ(e.Note, "mynote");
    EXPECT_EQ(PackDeviceEntry(e)[9], 0);  // padding stays zero
}

TEST_F(DeviceListTest, StartEndCommentsAndTheLastLine) {
    const std::string text = "// header\r\n// start\r\n\r\n" + Dev("A") + "\r\n// a comment\r\n//end\r\n" + Dev("B") +
                             "\r\n// end \r\n" + Dev("C") + "\r\n// end\r\n" + Dev("D") + "\r\n";
    ASSERT_EQ(Load(text), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));  // "//end" and "// end " are comments

    // Without "// end" the last line of the item is never examined.
    ASSERT_EQ(Load("// start\r\n" + Dev("A") + "\r\n" + Dev("B") + "\r\n"), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A"}));
}

TEST_F(DeviceListTest, NoStartMarkReadsOnAfterTwoHundredLines) {
    std::string text;
    for (int i = 0; i < 199; ++i) text += Dev("SKIPPED") + "\r\n";
    text += Dev("LINE200") + "\r\n" + Dev("LINE201") + "\r\n// end\r\n";
    ASSERT_EQ(Load(text), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"LINE201"}));
}

// Line ends and long fields: LF alone ends a line as well as CR LF, and a
// field of 30 characters or more neither splits nor shifts the later values.
TEST_F(DeviceListTest, LineEndsAndLongFieldsKeepEveryValue) {
    FixtureDevice longName;
    longName.Name = "A23456789B123456789C123456789D12345678";  // 38 characters
    longName.Algo = 530;
    longName.Size = 0x1000000;
    FixtureDevice last;
    last.Name = "LFONLY";
    last.Note = "tail";
    const std::string text = "// start\n" + DeviceLine(longName) + "\n" + DeviceLine(last) + "\n// end\n";
    ASSERT_EQ(Load(text), 1);
    ASSERT_EQ(DeviceList.size(), 2u);
    EXPECT_EQ(DeviceList[0].Name, longName.Name);
    EXPECT_EQ(DeviceList[0].Algo, 530);
    EXPECT_EQ(DeviceList[0].Size, 0x1000000u);
    EXPECT_EQ(DeviceList[0].VccH, 55);
    EXPECT_EQ(DeviceList[1].Note, "tail");  // the closing brace was not the character lost
    EXPECT_EQ(SelDevSetup.SkippedLines(), 0);

    std::string veryLong(1000, 'x');
    longName.Name = veryLong;
    ASSERT_EQ(Load(DeviceListText({DeviceLine(longName)})), 1);
    EXPECT_EQ(DeviceList.at(0).Name, veryLong);
}

// Lines that are not a device of 34 fields, or whose fields index past the
// program's tables, are skipped with a message; the lines around them load.
TEST_F(DeviceListTest, BadLinesAreSkippedAndReported) {
    auto with = [](auto change) {
        FixtureDevice d;
        d.Name = "BAD";
        change(d);
        return DeviceLine(d);
    };
    const std::string full = Dev("X");
    const std::string cut = full.substr(0, full.rfind(','));  // 33 fields
    const std::vector<std::string> bad = {
        cut + "}",
        full.substr(0, full.size() - 1) + ", 7}",  // 35 fields
        with([](FixtureDevice& d) { d.Mfg = 139; }),
        with([](FixtureDevice& d) { d.Mfg = 0x100 + 62; }),  // not taken modulo 256
        with([](FixtureDevice& d) { d.PinStyle = 1008; }),
        with([](FixtureDevice& d) { d.AdtNo = 543; }),
        with([](FixtureDevice& d) { d.PollMode = 19; }),
        with([](FixtureDevice& d) { d.Name = ""; }),
        with([](FixtureDevice& d) { d.Kind = 0xFFFF; }),  // would read as the end mark
        "garbage",
    };
    std::vector<std::string> lines = {Dev("FIRST")};
    lines.insert(lines.end(), bad.begin(), bad.end());
    lines.push_back(full + ",");  // a trailing comma is harmless
    lines.push_back(Dev("LAST"));
    ASSERT_EQ(Load(DeviceListText(lines)), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"FIRST", "X", "LAST"}));
    EXPECT_EQ(SelDevSetup.SkippedLines(), static_cast<int>(bad.size()));
    EXPECT_TRUE(ui.LogHas("10 line(s) skipped"));
}

// Mangled texts (bytes dropped, changed or doubled in valid lines) never take
// the reader outside its item, and whatever loads indexes only inside the
// program's tables.
TEST_F(DeviceListTest, MangledTextsLoadOnlyValidEntries) {
    const std::string clean = test::GeneratedDeviceList(40);
    std::uint32_t x = 99;
    auto rnd = [&](std::uint32_t n) { return (x = x * 1664525u + 1013904223u) % n; };
    for (int round = 0; round < 100; ++round) {
        std::string text = clean;
        for (int k = 0; k < 30; ++k) {
            const std::size_t at = rnd(static_cast<std::uint32_t>(text.size()));
            switch (rnd(3)) {
                case 0:
                    text.erase(at, 1);
                    break;
                case 1:
                    text[at] = static_cast<char>(rnd(256));
                    break;
                default:
                    text.insert(at, 1, text[at]);
                    break;
            }
        }
        ASSERT_EQ(Load(text), 1);
        for (const DeviceEntry& e : DeviceList) {
            ASSERT_LT(e.Mfg, 139);
            ASSERT_TRUE(e.PinStyle >= 0 && e.PinStyle < 1008);
            ASSERT_LT(e.AdtNo, 543);
            ASSERT_LT(e.PollMode, 19);
            ASSERT_FALSE(e.Name.empty());
        }
    }
}

TEST_F(DeviceListTest, MissingItemOrFileLeavesTheCatalogueEmpty) {
    test::InstallDataFile(dir.path(), {{1, Bytes("other")}});
    EXPECT_EQ(SelDevSetup.LoadDevList(), -1);
    EXPECT_TRUE(DeviceList.empty());
    EXPECT_TRUE(ui.log.empty());  // an absent list is not an error

    DatFileName = "missing.dat";
    EXPECT_EQ(SelDevSetup.LoadDevList(), -1);
    EXPECT_TRUE(ui.LogHas("missing.dat"));
}

// The catalogue takes every entry: past 25,000 the text's devices and the
// families' rows are all kept, and nothing is reported.
TEST_F(DeviceListTest, TheCatalogueTakesEveryEntry) {
    ASSERT_EQ(Load(test::GeneratedDeviceList(kDeviceListCapacity + 2)), 1);
    ASSERT_EQ(DeviceList.size(), static_cast<std::size_t>(kDeviceListCapacity + 2));
    EXPECT_EQ(DeviceList[24999].Name, "DEV24999");
    EXPECT_EQ(DeviceList.back().Name, "DEV25001");
    EXPECT_EQ(DeviceList[138].Mfg, 138);
    EXPECT_TRUE(ui.log.empty());
    PicRow more;
    more.Name = "MORE";
    SelDevSetup.AddDevPkg(more, 480, 0, 110, 0, 0, 14, 0);
    ASSERT_EQ(DeviceList.size(), static_cast<std::size_t>(kDeviceListCapacity + 3));
    EXPECT_EQ(DeviceList.back().Name, "MORE");
    EXPECT_EQ(SelDevSetup.Count(), kDeviceListCapacity + 3);
}

}  // namespace
}  // namespace fennick
