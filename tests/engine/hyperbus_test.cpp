#include "engine/bus/hyperbus.h"

#include "engine/bus/bus_engine_regs.h"

#include "engine/operations.h"
#include "engine/wide_bus_bench.h"
#include "hw/usb/usb_queue.h"

namespace fennick::test {
namespace {

constexpr int kLogic = 530;
constexpr int kStatusRead = 0x70;

class HyperBusTest : public WideBusBench {
protected:
    void SetUp() override {
        SimBench::SetUp();
        Start("S26HS256T", kLogic, 19);
        hb = CSpiHb{};
        hb.Latency = 15;
        pg.Page = 256;
    }
    std::uint16_t ChipWord(std::uint32_t a) {
        const auto& arr = Chip().Array();
        return static_cast<std::uint16_t>(arr[2 * a] | (arr[2 * a + 1] << 8));
    }
    void ProgramPageFromBuffer(std::uint32_t wordAddr) {
        OpState.CurAddr = wordAddr;
        OpState.Cur = static_cast<int>(wordAddr);
        ASSERT_TRUE(hb.PgmBuffer());
    }
};

TEST_F(HyperBusTest, IdentifierStatusAndPowerDown) {
    ASSERT_TRUE(hb.Init(kCmdRead));
    {
        HbPowerScope power;
        ASSERT_EQ(hb.ReadId(2048, 16), 1);
        EXPECT_EQ(IdRd, 0x34);
        EXPECT_EQ(IdRd2, 0x7B19);
        EXPECT_EQ(hb.WaitReady(500, 0, 1), 1);
        EXPECT_TRUE(AnySupplyOn());
    }
    EXPECT_FALSE(AnySupplyOn());
    EXPECT_THAT(TraceErrors(), ::testing::IsEmpty());
}

TEST_F(HyperBusTest, IdentifierAtAnotherAddressLeavesTheIdsAlone) {
    ASSERT_TRUE(hb.Init(kCmdRead));
    HbPowerScope power;
    IdRd = IdRd2 = 7;
    ASSERT_EQ(hb.ReadId(0, 4), 1);
    EXPECT_EQ(IdRd, 7);
    EXPECT_EQ(IdRd2, 7);
}

TEST_F(HyperBusTest, BufferProgramReadBackAndSectorErase) {
    for (int i = 0; i < 0x400; ++i) Buffer16[i] = static_cast<std::uint16_t>(0xA500 + i * 7);
    for (int i = 0x200; i < 0x300; ++i) Buffer16[i] = 0xFFFF;  // a blank page
    ASSERT_TRUE(hb.Init(kCmdProgram));
    HbPowerScope power;
    EXPECT_EQ(OpState.Page, 256u);
    RecordWrites();
    for (std::uint32_t page : {0x100u, 0x200u, 0x300u}) ProgramPageFromBuffer(page);
    EXPECT_EQ(CountWrites(busreg::kPollStart, 0), 2) << "the blank page sends nothing";
    EXPECT_EQ(USB_PollingErrCheck(), 1) << "the engine saw every page finish";

    EXPECT_EQ(ChipWord(0x100), 0xA500 + 0x100 * 7);
    EXPECT_EQ(ChipWord(0x3FF), static_cast<std::uint16_t>(0xA500 + 0x3FF * 7));
    EXPECT_EQ(ChipWord(0x250), 0xFFFF);
    EXPECT_EQ(ChipWord(0xFF), 0xFFFF) << "nothing outside the pages";

    ASSERT_NE(hb.RdAt(0x3F0, 10), nullptr);
    EXPECT_EQ(hb.Word(0), static_cast<std::uint16_t>(0xA500 + 0x3F0 * 7)) << "the latency words are dropped";
    EXPECT_EQ(hb.Word(9), static_cast<std::uint16_t>(0xA500 + 0x3F9 * 7));

    ASSERT_EQ(hb.EraseSector(0, 2000000), 1);
    EXPECT_EQ(ChipWord(0x100), 0xFFFF);
    EXPECT_THAT(TraceErrors(), ::testing::IsEmpty());
}

TEST_F(HyperBusTest, ChipNeverReady) {
    prog->faults().chipNeverReady = true;
    ASSERT_TRUE(hb.Init(kCmdProgram));
    HbPowerScope power;
    RecordWrites();
    EXPECT_EQ(hb.WaitReady(500, 0, 1), -1);
    EXPECT_EQ(CountWrites(busreg::kHbDataLow, kStatusRead), 251) << "time / 2 + 1 status reads";

    Buffer16[0] = 0x1234;
    ProgramPageFromBuffer(0);
    EXPECT_EQ(USB_PollingErrCheck(), -1) << "the engine's polling timed out";
}

TEST_F(HyperBusTest, APulledCableFailsEveryLaterRead) {
    ASSERT_TRUE(hb.Init(kCmdRead));
    HbPowerScope power;
    prog->faults().pullCableAt = prog->Transfers() + 1;
    EXPECT_EQ(hb.RdAt(0, 4), nullptr);
    EXPECT_EQ(hb.ReadStatus(), -1);
    EXPECT_EQ(hb.WaitReady(500, 0, 0), -1);
    EXPECT_EQ(hb.ReadId(2048, 3), -1);
}

}  // namespace
}  // namespace fennick::test
