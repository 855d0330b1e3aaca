#include <gtest/gtest.h>

#include "buffer/algo_file_traits.h"
#include "buffer/file_out.h"
#include "buffer/hex_files.h"
#include "buffer/hex_records.h"
#include "buffer/image_io.h"
#include "data_file_fixture.h"

namespace fennick {
namespace {

using test::DataFileTest;

class HexWriter : public DataFileTest {
protected:
    HexWriter() {
        for (std::size_t i = 0; i < source.bytes.size(); ++i)
            source.bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 16));
    }
    std::vector<std::string> Save(std::uint32_t start, std::uint32_t end, int kind, const FileDevice& dev = {}) {
        std::string path = dir.File("out.hex");
        EXPECT_EQ(SaveHexImage(path, source, start, end, kind, dev), 1);
        return Lines(Read(path));
    }
    // Reads a written file back with our reader and compares the range.
    void ExpectReadsBack(std::uint32_t start, std::uint32_t end) {
        FlatImage back(source.bytes.size(), 0);
        ASSERT_EQ(LoadHexImage(dir.File("out.hex"), 0, 0, false, back), 1);
        for (std::uint32_t a = start; a <= end; ++a) ASSERT_EQ(back.bytes[a], source.bytes[a]) << std::hex << a;
    }
    FlatImage source{0x120000, 0};
};

TEST_F(HexWriter, IntelBlocksAndEndRecord) {
    auto lines = Save(0, 0x1FFFF, 1);
    ASSERT_EQ(lines.size(), 0x20000 / 32 + 2);
    EXPECT_EQ(lines[0x10000 / 32], ":020000021000EC");
    EXPECT_EQ(lines.back(), ":00000001FF");
    EXPECT_EQ(lines[0].substr(0, 9), ":20000000");
    ExpectReadsBack(0, 0x1FFFF);

    lines = Save(0x18000, 0x18FFF, 1);
    EXPECT_EQ(lines[0], ":020000021000EC");
    EXPECT_EQ(lines[1].substr(0, 9), ":20800000");

    lines = Save(0x100000, 0x10FFFF, 1);
    EXPECT_EQ(lines[0], ":020000040010EA");
    ExpectReadsBack(0x100000, 0x10FFFF);

    // Across 1 MB the segment goes back to 0 before the first linear record:
    // readers that add both bases would otherwise place the data 960 KB high.
    lines = Save(0xF0000, 0x10001F, 1);
    EXPECT_EQ(lines[0], ":02000002F0000C");
    const std::size_t at = 1 + 0x10000 / 32;
    EXPECT_EQ(lines[at], ":020000020000FC");
    EXPECT_EQ(lines[at + 1], ":020000040010EA");
    EXPECT_EQ(lines[at + 2].substr(0, 9), ":20000000");
    ExpectReadsBack(0xF0000, 0x10001F);
}

TEST_F(HexWriter, LastRecordHoldsTheRemainderAndTheEndIsIncluded) {
    auto lines = Save(0, 32, 1);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].substr(0, 9), ":01002000");
}

TEST_F(HexWriter, RecordsAreSplitAtBlockBoundaries) {
    // A start that is not a multiple of 32: no record may span two blocks.
    auto lines = Save(0xFFF0, 0x1000F, 1);
    EXPECT_EQ(lines[0].substr(0, 9), ":10FFF000");
    EXPECT_EQ(lines[1], ":020000021000EC");
    EXPECT_EQ(lines[2].substr(0, 9), ":10000000");
    ExpectReadsBack(0xFFF0, 0x1000F);
    // S-records carry the whole address: 32 bytes across the boundary.
    lines = Save(0x1FFF0, 0x2000F, 2);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 12), "S3250001FFF0");
    ExpectReadsBack(0x1FFF0, 0x2000F);
}

TEST_F(HexWriter, MotorolaAndTektronixRecords) {
    source.bytes[0x10] = 0x01;
    source.bytes[0x11] = 0x02;
    source.bytes[0x12] = 0x03;
    source.bytes[0x13] = 0x04;
    EXPECT_EQ(Save(0x10, 0x13, 2), (std::vector<std::string>{"S3090000001001020304DC"}));
    EXPECT_EQ(Save(0x10, 0x13, 3), (std::vector<std::string>{"/00100405010203040A"}));
    Save(0, 0xFFFF, 3);
    ExpectReadsBack(0, 0xFFFF);
}

TEST_F(HexWriter, TektronixRefusesAddressesAboveFFFF) {
    std::string path = dir.File("t.tek");
    EXPECT_EQ(SaveHexImage(path, source, 0xFF00, 0x10000, 3, {}), -1);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(RedLines(), 1);
}

TEST_F(HexWriter, AlgorithmExtrasLengthenTheRangeAndAppendRecords) {
    FileDevice dev;
    dev.algo = 121;
    dev.subAlgo1 = 19;
    FileTraitsSlot(121).hexHook = [](TextFileOut&, const FileDevice&) { return true; };
    FileTraitsSlot(111).hexHook = [](TextFileOut& out, const FileDevice&) {
        out.Write(AddHexLineSum(":02400E00FF3F", 1));
        return true;
    };
    struct Case {
        std::uint32_t algo;
        std::uint8_t subAlgo1;
        std::uint32_t option;
        std::uint32_t extra;
    } cases[] = {{121, 19, 0, 640}, {121, 20, 0, 768}, {121, 18, 0, 0}, {105, 0, 0x100, 2048}, {105, 0, 0x80, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.algo * 1000 + c.subAlgo1 + c.option);
        dev.algo = c.algo;
        dev.subAlgo1 = c.subAlgo1;
        dev.option = c.option;
        auto lines = Save(0, 31, 1, dev);
        EXPECT_EQ(lines.size(), (32u + c.extra + 31u) / 32u + 1u);
    }
    dev = {};
    dev.algo = 111;
    auto lines = Save(0, 3, 1, dev);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], ":02400E00FF3F72");
    // Data that ended in a segment: it goes back to 0 before the extra records.
    lines = Save(0x10000, 0x1001F, 1, dev);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], ":020000020000FC");
    EXPECT_EQ(lines[3], ":02400E00FF3F72");
    EXPECT_TRUE(ui.LogHas(" 4h(4) byte saved."));
    // The extra records are Intel hex: a Motorola file carries the range alone.
    lines = Save(0, 3, 2, dev);
    for (const std::string& l : lines) EXPECT_NE(l.front(), ':');
}

TEST_F(HexWriter, AFamilyWhoseExtraAreasCannotBeWrittenSavesNothing) {
    struct Case {
        std::uint32_t algo;
        const char* hook;
    } cases[] = {{404, "SaveHexPIC16C5x_110"}, {463, "SaveHexPIC16_2000"},     {189, "SaveHex87LPC76x_189"},
                 {462, "SaveHexSX_462"},       {471, "SaveHexPIC24FxxKA_471"}, {487, "PicSaveIntelHex"},
                 {485, "SaveIntelHexPic18Fx"}};
    std::string path = dir.File("pic.hex");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.algo);
        ui.log.clear();
        FileDevice dev;
        dev.algo = c.algo;
        EXPECT_EQ(SaveHexImage(path, source, 0, 15, 1, dev), -1);
        EXPECT_EQ(ui.log, (std::vector<std::string>{std::string("-") + c.hook + " not available"}));
        EXPECT_FALSE(std::filesystem::exists(path));
        // A Motorola file needs no extra areas.
        EXPECT_EQ(SaveHexImage(path, source, 0, 15, 2, dev), 1);
        std::filesystem::remove(path);
    }
}

TEST_F(HexWriter, AsciiHexWritesFullLinesAndTheSum) {
    for (int i = 0; i < 32; ++i) source.bytes[0x100 + i] = static_cast<std::uint8_t>(i + 1);
    std::string path = dir.File("out.asc");
    ASSERT_EQ(SaveAscHexImage(path, source, 0x100, 0x113), 1);
    auto lines = Lines(Read(path));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "\x02");
    EXPECT_EQ(lines[1], "$000100,01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10");
    EXPECT_EQ(lines[2], "$000110,11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F 20");
    EXPECT_EQ(lines[3], "\x03");
    EXPECT_EQ(lines[4], "$S0210,");
    EXPECT_TRUE(ui.LogHas(" 20h(32) byte saved."));

    FlatImage back(0x200, 0);
    ASSERT_EQ(LoadHexImage(path, 0, 0, true, back), 1);
    EXPECT_TRUE(std::equal(back.bytes.begin() + 0x100, back.bytes.begin() + 0x120, source.bytes.begin() + 0x100));
    EXPECT_TRUE(ui.LogHas("File Type: ASCII Hex"));
    EXPECT_EQ(RedLines(), 0) << ui.LogText();
}

TEST_F(HexWriter, WriteErrorsAreReportedAndKeepTheOldFile) {
    for (int kind = 1; kind <= 3; ++kind) {
        SCOPED_TRACE(kind);
        ui.log.clear();
        EXPECT_EQ(SaveHexImage("/dev/full", source, 0, 0xFFFF, kind, {}), -1);
        EXPECT_FALSE(ui.LogHas("byte saved."));
        EXPECT_TRUE(ui.LogHas("Unable to write file. /dev/full: No space left on device"));
    }
    EXPECT_EQ(SaveAscHexImage("/dev/full", source, 0, 0xFFFF), -1);
    EXPECT_EQ(SaveHexImage(dir.File("no/such/dir.hex"), source, 0, 15, 1, {}), -1);
    EXPECT_TRUE(ui.LogHas("Unable to open file."));

    std::string path = Write("keep.hex", "old");
    FileTraitsSlot(7).hexHook = [](TextFileOut&, const FileDevice&) { return false; };
    FileDevice dev;
    dev.algo = 7;
    EXPECT_EQ(SaveHexImage(path, source, 0, 15, 1, dev), -1);
    EXPECT_EQ(Read(path), "old");
}

TEST(HexLineSum, CompletesRecordsOfEachKind) {
    EXPECT_EQ(AddHexLineSum(":0400100001020304", 1), ":0400100001020304E2\r\n");
    EXPECT_EQ(AddHexLineSum("S107001001020304", 2), "S107001001020304DE\r\n");
    EXPECT_EQ(AddHexLineSum("/0010040501020304", 3), "/00100405010203040A\r\n");
}

}  // namespace
}  // namespace fennick
