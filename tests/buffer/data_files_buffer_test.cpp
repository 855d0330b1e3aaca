// The data-file commands on the real device buffer.
#include <gtest/gtest.h>

#include "buffer/data_files.h"
#include "buffer/jedec.h"
#include "buffer_fixture.h"
#include "core/sv_fields.h"

namespace fennick {
namespace {

using test::BufferTest;

class DataFilesOnBuffer : public BufferTest {
protected:
    std::string File(const std::string& name, std::string_view text) {
        std::string path = dir.File(name);
        WriteFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
        return path;
    }
    void Mark() {
        for (std::uint32_t a = 0; a < 0x100; ++a) SetBufByte(0x20000 + a, static_cast<std::uint8_t>(a));
    }
    bool Marked() {
        for (std::uint32_t a = 0; a < 0x100; ++a)
            if (GetBufByte(0x20000 + a) != a) return false;
        return true;
    }
};

TEST_F(DataFilesOnBuffer, HexRecordsLandInTheBufferPages) {
    std::string path = File("a.hex", ":020000040003F7\n:04FFF00001020304EE\n:04000000AABBCCDDEE\n");
    ASSERT_EQ(LoadHexFile(path, 0, 0), 1);
    EXPECT_EQ(GetBufByte(0x3FFF0), 1);
    EXPECT_EQ(GetBufByte(0x3FFF3), 4);
    EXPECT_EQ(GetBufByte(0x30000), 0xAA);
    EXPECT_GE(BufPageCnt, 4);
    EXPECT_EQ(GetBufByte(0x0), 0xFF);
}

TEST_F(DataFilesOnBuffer, FailedLoadsLeaveTheBufferEvenWithClearBeforeLoad) {
    Mark();
    svBufClearBeforeLoad.Set(1);
    std::string binary = File("b.bin", std::string("\x00\x01\x02 binary\n\xff\xfe", 13));
    std::string noData = File("n.hex", ":00000001FF\n");
    std::string noL = File("n.jed", "\x02 header*QF100*F0*\x03");
    std::string badPof = File("n.pof", "PO?");
    std::uint32_t sum = 0, blown = 0;
    EXPECT_EQ(LoadHexFileAuto(binary, 0, 0), -1);
    EXPECT_EQ(LoadHexFile(noData, 0, 0), -1);
    EXPECT_EQ(LoadHexFile(dir.File("missing.hex"), 0, 0), -1);
    FileDevice dev;
    dev.size = 100;
    EXPECT_EQ(LoadJedFile(noL, dev, sum, blown), -1);
    EXPECT_EQ(Pof2Jed(badPof), -1);
    EXPECT_TRUE(Marked());

    // An accepted load clears first.
    EXPECT_EQ(LoadHexFile(File("ok.hex", ":0400100001020304E2\n"), 0, 0), 1);
    EXPECT_FALSE(Marked());
    EXPECT_EQ(GetBufByte(0x20000), 0xFF);
    EXPECT_EQ(GetBufByte(0x10), 1);
}

TEST_F(DataFilesOnBuffer, ALoadThatTheSwapFileCannotHoldLeavesTheBuffer) {
    Mark();
    svBufClearBeforeLoad.Set(1);
    // A record at the start and one far up: the swap file must grow for it.
    std::string path = File("far.hex", ":0400100001020304E2\n:020000040005F5\n:0400000001020304F2\n");
    {
        test::FileSizeLimit limit(300'000);
        EXPECT_EQ(LoadHexFile(path, 0, 0), -1);
    }
    EXPECT_TRUE(ui.LogHas("Cannot create swap file."));
    EXPECT_TRUE(Marked());
    EXPECT_EQ(GetBufByte(0x10), 0xFF);
    ASSERT_EQ(LoadHexFile(path, 0, 0), 1);
    EXPECT_EQ(GetBufByte(0x50000), 1);
    EXPECT_FALSE(Marked());
}

TEST_F(DataFilesOnBuffer, SavedHexReadsBackIntoTheBuffer) {
    for (std::uint32_t a = 0; a < 0x24000; ++a) SetBufByte(a, static_cast<std::uint8_t>(a ^ (a >> 9)));
    std::string path = dir.File("s.hex");
    ASSERT_EQ(SaveBufHex(path, 0x100, 0x23FFF, 1, {}), 1);
    ASSERT_EQ(FillBuf(0, BufPageCnt * kBufPageSize - 1, 0), 1);
    ASSERT_EQ(LoadHexFile(path, 0, 0), 1);
    for (std::uint32_t a = 0x100; a < 0x24000; ++a) ASSERT_EQ(GetBufByte(a), static_cast<std::uint8_t>(a ^ (a >> 9)));
    EXPECT_EQ(GetBufByte(0xFF), 0);
}

TEST_F(DataFilesOnBuffer, JedecAndPofFuseMapsRoundTrip) {
    FileDevice dev;
    dev.size = 1000;
    dev.fuseMap = true;
    dev.pinCount = 20;
    for (std::uint32_t f = 0; f < 1000; ++f) SetBufBit(f, (f % 3) == 0);
    const std::uint32_t blown = CountBlownFuses(1000);
    EXPECT_EQ(blown, 334u);

    std::string jed = dir.File("f.jed"), pof = dir.File("f.pof");
    ASSERT_EQ(SaveJedFile(jed, dev, ""), 1);
    ASSERT_EQ(SavePofFile(pof, dev), 1);
    FillBuf(0, kBufPageSize - 1, 0x55);
    std::uint32_t sum = 0, count = 0;
    ASSERT_EQ(LoadJedFile(jed, dev, sum, count), 1);
    EXPECT_EQ(count, blown);
    FillBuf(0, kBufPageSize - 1, 0x55);
    ASSERT_EQ(Pof2Jed(pof), 1);
    EXPECT_EQ(CountBlownFuses(1000), blown);
    for (std::uint32_t f = 0; f < 1000; ++f) ASSERT_EQ(GetBufBit(f), (f % 3) == 0 ? 1 : 0) << f;
    EXPECT_EQ(GetBufByte(125), 0xFF);  // past the fuse data: blank
}

}  // namespace
}  // namespace fennick
