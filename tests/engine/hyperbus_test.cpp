#include "engine/bus/hyperbus.h"

#include <map>
#include <vector>

#include "engine/bus/bus_engine_regs.h"
#include "engine/loops.h"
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
        Start("S26HS256T", kLogic, 19, 0x1000000);
        hb = CSpiHb{};
        hb.Latency = 15;
        pg.Page = 256;
    }
    std::uint16_t ChipWord(std::uint32_t a) {
        const auto& arr = Chip().Array();
        return static_cast<std::uint16_t>(arr[2 * a] | (arr[2 * a + 1] << 8));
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

// The adapter's wiring: DQ0..DQ7 (each feeding its data input), the three bus
// control pins, RESET# and the held pins; the second supply goes to pin 18.
TEST_F(HyperBusTest, PinTableAndSecondSupply) {
    RecordWrites();
    hb.SetPinMap();
    const PinMap got = RecordedPinMap();
    const int dq[8] = {31, 24, 25, 17, 30, 29, 28, 27};
    std::map<int, int> want{{32, 11}, {21, 12}, {23, 13}, {19, 1}, {18, 1}, {45, 1},
                            {26, 0},  {44, 0},  {20, 2},  {5, 2},  {22, 2}};
    std::map<int, int> wantInputs;
    for (int k = 0; k < 8; ++k) {
        want[dq[k]] = 3 + k;
        wantInputs[k] = dq[k];
    }
    EXPECT_EQ(got.functions, want);
    EXPECT_EQ(got.inputs, wantInputs);

    std::vector<int> vpp;
    HwFunc.VppPin = [&vpp](int pin, int on) {
        if (on) vpp.push_back(pin);
    };
    hb.DoubleVccOnOff(1, 18);
    EXPECT_EQ(vpp, std::vector<int>{18});
}

TEST_F(HyperBusTest, IdentifierAtAnotherAddressLeavesTheIdsAlone) {
    ASSERT_TRUE(hb.Init(kCmdRead));
    HbPowerScope power;
    IdRd = IdRd2 = 7;
    ASSERT_EQ(hb.ReadId(0, 4), 1);
    EXPECT_EQ(IdRd, 7);
    EXPECT_EQ(IdRd2, 7);
}

// A range that starts and ends inside a 256-word page, with a blank page in
// between, through the page loops as the family runs them.
TEST_F(HyperBusTest, PageLoopsProgramVerifyAndEraseARange) {
    for (int i = 0; i < 0x400; ++i) Buffer16[i] = static_cast<std::uint16_t>(0xA500 + i * 7);
    for (int i = 0x200; i < 0x300; ++i) Buffer16[i] = 0xFFFF;
    ChipStart = 0x180;
    ChipEnd = 0x37F;
    OpState.Cur = 0x180;
    OpType = kCmdProgram;
    ASSERT_TRUE(hb.Init(kCmdProgram));
    HbPowerScope power;
    EXPECT_EQ(OpState.Page, 256u);
    RecordWrites();
    ASSERT_EQ(PgmLoopChunk16([] { return hb.PgmBuffer() ? 1 : -1; }), 1) << ui.LogText();
    EXPECT_EQ(CountWrites(busreg::kPollStart, 0), 2) << "the blank page sends nothing";
    UsbFlush();
    EXPECT_EQ(ChipWord(0x17F), 0xFFFF) << "nothing before the range";
    EXPECT_EQ(ChipWord(0x180), 0xA500 + 0x180 * 7);
    EXPECT_EQ(ChipWord(0x37F), static_cast<std::uint16_t>(0xA500 + 0x37F * 7));
    EXPECT_EQ(ChipWord(0x380), 0xFFFF) << "nothing past the range";

    OpState.Cur = 0x180;
    const auto page = [] {
        if (!hb.RdAt(OpState.CurAddr, CurPageCells())) return -1;
        const auto bytes = hb.Bytes(CurPageCells());
        std::copy(bytes.begin(), bytes.end(), CmpBuf.begin());
        return 1;
    };
    EXPECT_EQ(RdLoopChunk16(page, kRdVerify), 1) << ui.LogText();

    ASSERT_EQ(hb.EraseSector(0, 2000000), 1);
    UsbFlush();
    EXPECT_EQ(ChipWord(0x180), 0xFFFF);
    EXPECT_THAT(TraceErrors(), ::testing::IsEmpty());
}

TEST_F(HyperBusTest, ReadOfTenWordsAfterTheLatency) {
    Chip().Array()[2 * 0x3F0] = 0x34;
    Chip().Array()[2 * 0x3F9 + 1] = 0x12;
    ASSERT_TRUE(hb.Init(kCmdRead));
    HbPowerScope power;
    RecordWrites();
    ASSERT_NE(hb.RdAt(0x3F0, 10), nullptr);
    EXPECT_EQ(CountWrites(busreg::kReadLen, 24), 1) << "10 words and 15 latency words";
    EXPECT_EQ(hb.Word(0), 0xFF34);
    EXPECT_EQ(hb.Word(9), 0x12FF);
}

TEST_F(HyperBusTest, ChipNeverReady) {
    prog->faults().chipNeverReady = true;
    ASSERT_TRUE(hb.Init(kCmdProgram));
    HbPowerScope power;
    RecordWrites();
    EXPECT_EQ(hb.WaitReady(500, 0, 1), -1);
    EXPECT_EQ(CountWrites(busreg::kHbDataLow, kStatusRead), 251) << "time / 2 + 1 status reads";

    // One page: only the check after the loop can see the failure.
    Buffer16[0] = 0x1234;
    ChipStart = 0;
    ChipEnd = 0xFF;
    OpState.Cur = 0;
    OpType = kCmdProgram;
    CurDev.PollMode = 7;
    EXPECT_EQ(PgmLoopChunk16([] { return hb.PgmBuffer() ? 1 : -1; }), -1);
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
