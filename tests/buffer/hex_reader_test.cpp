#include <gtest/gtest.h>

#include "buffer/algo_file_traits.h"
#include "buffer/hex_files.h"
#include "buffer/image_io.h"
#include "data_file_fixture.h"

namespace fennick {
namespace {

using test::DataFileTest;

class HexReader : public DataFileTest {
protected:
    int Load(std::string_view text, bool detect = false, std::uint32_t offset = 0, std::uint32_t start = 0) {
        return LoadHexImage(Write("in.hex", text), offset, start, detect, image);
    }
    std::vector<std::uint8_t> At(std::uint32_t address, std::size_t n) const {
        return {image.bytes.begin() + address, image.bytes.begin() + address + n};
    }
    FlatImage image{0x30000, 0xEE};
};

TEST_F(HexReader, IntelAddressRecordsPlaceTheData) {
    struct Case {
        const char* name;
        const char* text;
        std::uint32_t address;
    } cases[] = {
        {"plain", ":0400100001020304E2\r\n:00000001FF\r\n", 0x10},
        {"linear 0001", ":020000040001F9\n:0400000001020304F2\n", 0x10000},
        {"segment 1000", ":020000021000EC\n:0400000001020304F2\n", 0x10000},
        {"type 20 is data", ":0400002001020304D2\n", 0x0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image = FlatImage(0x30000, 0xEE);
        ASSERT_EQ(Load(c.text), 1);
        EXPECT_EQ(At(c.address, 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
        EXPECT_TRUE(ui.LogHas("4 (4h) byte(s) loaded."));
    }
    EXPECT_EQ(RedLines(), 0);
}

TEST_F(HexReader, LoadOffsetsShiftRecordsAndDropThoseBelowTheOffset) {
    ASSERT_EQ(Load(":0280100011223B\n:02001000AABB89\n", false, 0x8000, 0), 1);
    EXPECT_EQ(At(0x10, 2), (std::vector<std::uint8_t>{0x11, 0x22}));
    EXPECT_TRUE(ui.LogHas("2 (2h) byte(s) loaded."));
    EXPECT_EQ(RedLines(), 0);
    // Past the top of the buffer is another matter.
    ASSERT_EQ(Load(":0400100001020304E2\n:020000040FFFEC\n:04FF0000AABBCCDDEF\n", false, 0, 0), 1);
    EXPECT_TRUE(ui.LogHas("1 record(s) lie outside the buffer and were skipped, the first in line 3."));
}

TEST_F(HexReader, DetectionNamesTheFormat) {
    struct Case {
        const char* text;
        const char* type;
    } cases[] = {
        {":0400100001020304E2\n", "File Type: Intel Hex"},
        {"S00600004844521B\nS107001001020304DE\nS9030000FC\n", "File Type: Motorola S19"},
        {"S20800001001020304DD\n", "File Type: Motorola S28"},
        {"S3090000001001020304DC\n", "File Type: Motorola S37"},
        {"/00100405010203040A\n", "File Type: Tektronix Hex"},
        {"\x02\r\n$000010,01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10\r\n\x03\r\n$S0088,\r\n",
         "File Type: ASCII Hex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ui.log.clear();
        ui.logStyles.clear();
        image = FlatImage(0x30000, 0xEE);
        ASSERT_EQ(Load(c.text, true), 1);
        EXPECT_TRUE(ui.LogHas(c.type));
        EXPECT_EQ(At(0x10, 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
        EXPECT_EQ(RedLines(), 0) << ui.LogText();
    }
}

TEST_F(HexReader, MalformedRecordsAreBadLinesNotData) {
    // A non-hex digit, a record shorter than its count, an unknown S type.
    ASSERT_EQ(Load(":0400100001G20304E2\n:04002000010203\nS4030000FC\n:0400300001020304C2\n"), 1);
    EXPECT_EQ(At(0x10, 1)[0], 0xEE);
    EXPECT_EQ(At(0x20, 1)[0], 0xEE);
    EXPECT_EQ(At(0x30, 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_TRUE(ui.LogHas("3 line(s) are no valid hex records and were skipped, the first is line 1."));
}

TEST_F(HexReader, WrongChecksumsLoadWithOneRedLine) {
    ASSERT_EQ(Load(":0400100001020304E2\n:0400200001020304FF\nS107003001020304FF\n"), 1);
    EXPECT_EQ(At(0x20, 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(At(0x30, 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(RedLines(), 1);
    EXPECT_TRUE(ui.LogHas("2 record(s) with a wrong checksum were loaded as read, the first in line 2."));

    // The sums are not needed to take a record whose data is whole.
    ui.log.clear();
    ui.logStyles.clear();
    image = FlatImage(0x30000, 0xEE);
    ASSERT_EQ(Load(":0400100001020304E2\n:0400200001020304\n/0030040501020304\n/00400405\n/005001ZZAA14\n"), 1);
    EXPECT_EQ(At(0x20, 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(At(0x30, 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(At(0x40, 1)[0], 0xEE);  // four bytes announced, none there
    EXPECT_EQ(At(0x50, 1)[0], 0xAA);
    EXPECT_EQ(RedLines(), 2);
    EXPECT_TRUE(ui.LogHas("3 record(s) with a wrong checksum were loaded as read, the first in line 2."));
}

TEST_F(HexReader, LoadsThatStoreNothingFailAndLeaveTheImage) {
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"only bad lines", "hello\nworld\n"},
        {"end record only", ":00000001FF\n"},
        {"one long line without a line feed", std::string(70000, 'A')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(c.text), -1);
        EXPECT_TRUE(ui.LogHas("No data found in the file."));
        EXPECT_EQ(image.applied, 0);
    }
}

TEST_F(HexReader, AutoDetectGivesUpQuietlyOnNonHex) {
    std::string binary;
    for (int i = 0; i < 5000; ++i) binary.push_back(static_cast<char>((i * 37) & 0xFF));
    std::string badThenGood;
    for (int i = 0; i < 101; ++i) badThenGood += "xx\n";
    badThenGood += ":0400100001020304E2\n";
    std::string hundredBad;
    for (int i = 0; i < 100; ++i) hundredBad += "xx\n";
    hundredBad += ":0400100001020304E2\n";

    EXPECT_EQ(Load(binary, true), -1);
    EXPECT_EQ(Load(badThenGood, true), -1);
    EXPECT_EQ(image.applied, 0);
    EXPECT_TRUE(ui.log.empty()) << ui.LogText();
    EXPECT_EQ(Load(hundredBad, true), 1);
}

TEST_F(HexReader, AutoDetectTracesBadLinesAndTotals) {
    ui.traceVisible = true;
    ASSERT_EQ(Load("junk\n:0400100001020304E2\n", true), 1);
    EXPECT_EQ(ui.trace, (std::vector<std::string>{"HexErr Line: 1", "Load Hex Line: 2 , HexErrCnt: 1"}));
}

TEST_F(HexReader, MissingFileIsReported) {
    EXPECT_EQ(LoadHexImage(dir.File("none.hex"), 0, 0, false, image), -1);
    EXPECT_EQ(LoadHexImage(dir.path(), 0, 0, true, image), -1);
    EXPECT_EQ(ui.log, (std::vector<std::string>{"-Unable to open file.", "-Unable to open file."}));
    EXPECT_EQ(image.applied, 0);
}

TEST_F(HexReader, RecordsAcrossReadBlocksAndCrOnlyEndsAreRead) {
    // Many records so that lines straddle the reader's blocks.
    std::string text;
    for (std::uint32_t a = 0; a < 0x20000; a += 16) {
        char line[64];
        unsigned sum = 16 + ((a >> 8) & 0xFF) + (a & 0xFF);
        std::string data;
        for (int i = 0; i < 16; ++i) {
            unsigned b = (a + i) & 0xFF;
            sum += b;
            char d[3];
            snprintf(d, sizeof d, "%02X", b);
            data += d;
        }
        if (a % 0x10000 == 0) {
            unsigned hi = a >> 16;
            snprintf(line, sizeof line, ":02000004%04X%02X\r\n", hi, (0x100 - ((6 + hi) & 0xFF)) & 0xFF);
            text += line;
        }
        snprintf(line, sizeof line, ":10%04X00%s%02X\r\n", a & 0xFFFF, data.c_str(), (0x100 - (sum & 0xFF)) & 0xFF);
        text += line;
    }
    ASSERT_EQ(Load(text), 1);
    for (std::uint32_t a = 0; a < 0x20000; ++a) ASSERT_EQ(image.bytes[a], a & 0xFF) << a;
    EXPECT_EQ(RedLines(), 0);
}

// A family whose hex files keep an area at another address than its place in
// the buffer: the load takes the area there only when the file leaves the
// device's own place empty, so that files saved here load as they always did.
TEST_F(HexReader, AreasAtTheMakersAddressGoToTheDevicesPlace) {
    FileDevice dev;
    dev.algo = 114;
    FileTraitsSlot(114).hexLoadPlaces = [](const FileDevice&) {
        return std::vector<HexLoadPlace>{{0x1FFE, 0x7FE, 2}};
    };
    struct Case {
        const char* name;
        const char* text;
        std::uint32_t offset, start;
        std::vector<std::uint8_t> place;
    } cases[] = {
        {"maker's address only", ":021FFE00EA0FE8\n", 0, 0, {0xEA, 0x0F}},
        {"own place filled too", ":021FFE00EA0FE8\n:0207FE001A00DF\n", 0, 0, {0x1A, 0x00}},
        {"own place first", ":0207FE001A00DF\n:021FFE00EA0FE8\n", 0, 0, {0x1A, 0x00}},
        {"half the area", ":011FFF000FD2\n", 0, 0, {0xEE, 0xEE}},
        {"moved load", ":021FFE00EA0FE8\n", 0x10, 0, {0xEE, 0xEE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image = FlatImage(0x30000, 0xEE);
        ASSERT_EQ(LoadHexImage(Write("in.hex", c.text), c.offset, c.start, false, image, dev), 1);
        EXPECT_EQ(At(0x7FE, 2), c.place);
    }
    // Without the device the file's addresses stand.
    image = FlatImage(0x30000, 0xEE);
    ASSERT_EQ(Load(":021FFE00EA0FE8\n"), 1);
    EXPECT_EQ(At(0x7FE, 2), (std::vector<std::uint8_t>{0xEE, 0xEE}));
    EXPECT_EQ(At(0x1FFE, 2), (std::vector<std::uint8_t>{0xEA, 0x0F}));
}

}  // namespace
}  // namespace fennick
