#include "engine/bus/spi_nand.h"

#include "engine/bus/spi2.h"
#include "engine/nand_geometry.h"
#include "engine/operations.h"
#include "engine/wide_bus_bench.h"

namespace fennick::test {
namespace {

constexpr int kMultiLineLogic = 533;
constexpr int kSoic8 = 925;
constexpr int kPage = 2048, kSpare = 64, kPages = 64, kBlocks = 512;
constexpr std::uint32_t kBlockBytes = (kPage + kSpare) * kPages;

// A 512-Mbit serial NAND on the multi-line bus engine, two blocks selected.
class SpiNandTest : public WideBusBench {
protected:
    void SetUp() override {
        SimBench::SetUp();
        Start("W25N512GV", kMultiLineLogic, 33, kBlockBytes * kBlocks);
        CurDev.PinStyle = kSoic8;
        CurDev.PollMode = 7;  // the engine polls; its failures count
        ResetSpi2();
        spi2.TeraBlock = 100;
        ndapi.Clear();
        ndapi.SetGeometry(kPage, kSpare, kPages, kBlocks);
        ndapi.SetDefaultOption();
        svNd_BlockLast.Set(1);
        for (std::uint32_t i = 0; i < 2 * kBlockBytes; ++i) SetBufByte(i, static_cast<std::uint8_t>(i * 7 + i / 4096));
        ndapi.InitPageSize();  // the bad-block marks of the file become 0xFF
        SetBufPage(0);
        OpState.CurAddr = 0;
        OpState.Cur = 0;
    }
    void Power(int op) {
        ASSERT_EQ(spi2.Init(op), 1) << ui.LogText();
        spi2.SetPollTime(10000);
        spinand.SetRdCmd();
    }
    std::uint8_t ChipByte(std::uint32_t a) { return Chip().Array()[a]; }
};

TEST_F(SpiNandTest, Identifier) {
    Power(20);
    Spi2PowerScope power;
    ASSERT_EQ(spinand.ReadId(), 1);
    EXPECT_EQ(IdRd, 0xEF);
    EXPECT_EQ(IdRd2, 0xAA);
    CurDevEntry.Name = "TEST24A";  // the parts whose third byte joins the device id
    ASSERT_EQ(spinand.ReadId(), 1);
    EXPECT_EQ(IdRd2, 0x20AA);
    CurDevEntry.Name.clear();
}

TEST_F(SpiNandTest, ProgramThenVerifyWithTheBitTolerance) {
    Power(kCmdProgram);
    {
        Spi2PowerScope power;
        ASSERT_EQ(spinand.RunBlockLoop(kCmdProgram), 1) << ui.LogText();
    }
    UsbFlush();
    EXPECT_EQ(ChipByte(5), GetBufByte(5));
    EXPECT_EQ(ChipByte(2 * kBlockBytes - 1), GetBufByte(2 * kBlockBytes - 1));
    EXPECT_EQ(ChipByte(kPage), 0xFF) << "no bad-block mark is taken from the file";
    EXPECT_EQ(ChipByte(2 * kBlockBytes), 0xFF) << "nothing past the range";

    struct Case {
        const char* what;
        std::uint8_t flip;
        int result;
    };
    RecordWrites();
    for (const Case& c : {Case{"as programmed", 0x00, 1}, Case{"four bits in a frame", 0x0F, 1},
                          Case{"five bits in a frame", 0x10, -1}}) {
        SCOPED_TRACE(c.what);
        Chip().Array()[kBlockBytes + 100] ^= c.flip;
        SetBufPage(0);
        OpState.CurAddr = 0;
        OpState.Cur = 0;
        Power(kCmdVerify);
        Spi2PowerScope power;
        CountWrites(0, 0);
        EXPECT_EQ(spinand.RunBlockLoop(kCmdVerify), c.result) << ui.LogText();
        if (c.result == 1) {
            EXPECT_EQ(CountWrites(busreg::kNandPages, 15), 8) << "a block in 4 transfers of 16 pages";
        }
    }
}

TEST_F(SpiNandTest, BadBlockIsFoundAndSkipped) {
    prog->faults().badBlock = 1;
    Power(kCmdProgram);
    Spi2PowerScope power;
    ASSERT_EQ(ndapi.ReadBB(
                  [](int block, int column, int count) -> const std::uint8_t* {
                      if (spinand.RdPages(block, 0, 2, column, count, true) != 1) return nullptr;
                      static std::array<std::uint8_t, 16> marks;
                      std::copy_n(SpiNandPages().begin(), 16, marks.begin());
                      return marks.data();
                  },
                  kCmdProgram),
              1);
    EXPECT_EQ(ndapi.BadCount, 1);
    EXPECT_EQ(ndapi.BadTbl[1], 1);
    ASSERT_EQ(spinand.RunBlockLoop(kCmdProgram), 1);
    EXPECT_TRUE(ui.LogHas(" Invalid block skip. (block no.:1)"));
    UsbFlush();
    EXPECT_EQ(ChipByte(kBlockBytes + 5), 0xFF);

    std::vector<int> erased;
    OpState.CurAddr = 0;
    ASSERT_EQ(ndapi.GoodBlockLoop([&](int block) {
        erased.push_back(block);
        return block < 3 ? spinand.EraseBlock(block) : 1;
    }),
              1);
    EXPECT_EQ(erased.size(), static_cast<std::size_t>(kBlocks - 1));
    EXPECT_EQ(erased[1], 2) << "the bad block is not erased";
    UsbFlush();
    EXPECT_EQ(ChipByte(5), 0xFF);
}

TEST_F(SpiNandTest, EraseAndAChipThatStaysBusy) {
    Chip().Array()[kBlockBytes + 3] = 0;
    Power(kCmdErase);
    Spi2PowerScope power;
    ASSERT_EQ(spinand.EraseBlock(1), 1);
    UsbFlush();
    EXPECT_EQ(ChipByte(kBlockBytes + 3), 0xFF);
    prog->faults().chipNeverReady = true;
    EXPECT_EQ(spinand.EraseBlock(1), -1);
    OpType = 1;             // a program step: the polling status counts
    svNd_BlockLast.Set(0);  // one block: only the check after the loop can see it
    OpState.CurAddr = 0;
    OpState.Cur = 0;
    EXPECT_EQ(spinand.RunBlockLoop(kCmdProgram), -1) << "the polling failure of the last page is seen";
}

TEST_F(SpiNandTest, APulledCableFailsThePageRead) {
    Power(kCmdRead);
    Spi2PowerScope power;
    prog->faults().pullCableAt = prog->Transfers() + 1;
    EXPECT_EQ(spinand.RdPages(0, 0, 1, 0, 16, true), -1);
    EXPECT_TRUE(SpiNandPages().empty());
    EXPECT_EQ(spinand.RdBlock(0), -1);
}

}  // namespace
}  // namespace fennick::test
