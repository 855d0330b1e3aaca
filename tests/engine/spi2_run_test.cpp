#include "engine/spi_bench.h"

namespace fennick::test {
namespace {

// A quad part whose QPI reads want six dummy clocks, as the 0xEB read of the
// multi-line transport gives them.
sim::SpiNorRow QuadRow() {
    sim::SpiNorRow r = W25Q128Row();
    r.size = 1u << 20;
    r.qpiDummyClocks = 6;
    r.sr2Default = 0x02;  // QE set
    return r;
}
const sim::ChipModelRegistrar kQuad("SPITEST-QUAD", [] { return sim::MakeSpiNor(QuadRow()); });

class Spi2Run : public SpiBench {
protected:
    void SetUp() override {
        SpiBench::SetUp();
        if (HwBusEngine) {
            ASSERT_EQ(HwFunc.DownLogic(533), 1);
            CurDev.DownNo = 533;
        }
        Select("SPITEST-QUAD", 1u << 20);
        Pattern(0, 0x1000);
    }
    int Read(int op) {
        OpType = 2;
        ChipStart = 0;
        ChipEnd = 0x7FF;
        if (SetBufPage(0) != 1) return -1;
        OpState.Cur = 0;
        return spi2.RunPageLoop([] { return spi2.RdPage(); }, op);
    }
};

TEST_P(Spi2Run, ProgramsAndReadsInEveryBusMode) {
    ASSERT_EQ(spi2.Init(20), 1);
    ASSERT_EQ(spi2.ReadJedecId(), 1);
    EXPECT_EQ(IdRd2, 0x4018);
    spi2.PowerDown();

    // Quad page program on the bus engine, single bit-banged.
    spi2.SetModeRdWr(HwBusEngine ? (4 << 5) : (1 << 5));
    ASSERT_EQ(spi2.Init(1), 1);
    ChipStart = 0;
    ChipEnd = 0x7FF;
    SetBufPage(0);
    OpState.Cur = 0;
    OpType = 1;
    ASSERT_EQ(spi2.RunPageLoop([] { return spi2.PgmPage(); }, 1), 1) << ui.LogText();
    spi2.PowerDown();
    for (std::uint32_t a : {0u, 0x3FFu, 0x7FFu}) EXPECT_EQ(Chip().Array()[a], GetBufByte(a)) << a;
    EXPECT_EQ(Chip().Array()[0x800], 0xFF) << "nothing past ChipEnd";

    const std::vector<int> codes = HwBusEngine ? std::vector<int>{1, 2, 3, 4, 5, 6} : std::vector<int>{1, 6};
    for (int code : codes) {
        SCOPED_TRACE(code);
        spi2.SetModeRdWr(code << 1);
        ASSERT_EQ(spi2.Init(2), 1);
        EXPECT_EQ(Read(3), 1) << ui.LogText();
        EXPECT_EQ(spi2.iMode, kMode111) << "the loop ends in single mode";
        spi2.PowerDown();
    }
    EXPECT_FALSE(Chip().InQpi());
    EXPECT_THAT(Errors(*prog), ::testing::IsEmpty());
    EXPECT_EQ(Chip().Confusions(), 0);
}

TEST_P(Spi2Run, AStuckBitFailsTheVerify) {
    std::copy_n(Buffer8, 0x800, Chip().Array().begin());
    prog->faults().stuckBitAddr = 0x345;
    prog->faults().stuckBitMask = 0x01;
    SetBufByte(0x345, 0x10);
    Chip().Array()[0x345] = 0x10;
    ASSERT_EQ(spi2.Init(2), 1);
    EXPECT_EQ(Read(3), -1);
    EXPECT_EQ(OpState.Cur, 0x345) << "the failing cell";
    spi2.PowerDown();
}

TEST_P(Spi2Run, ARangeInsideAPageProgramsOnlyItsCells) {
    ASSERT_EQ(spi2.Init(1), 1);
    ChipStart = 0x1F0;
    ChipEnd = 0x20F;
    SetBufPage(0);
    OpState.Cur = 0x1F0;
    OpType = 1;
    ASSERT_EQ(spi2.RunPageLoop([] { return spi2.PgmPage(); }, 1), 1);
    spi2.PowerDown();
    EXPECT_EQ(Chip().Array()[0x1EF], 0xFF);
    EXPECT_EQ(Chip().Array()[0x1F0], GetBufByte(0x1F0));
    EXPECT_EQ(Chip().Array()[0x20F], GetBufByte(0x20F));
    EXPECT_EQ(Chip().Array()[0x210], 0xFF);
    EXPECT_EQ(Chip().Array()[0x100], 0xFF) << "no wrap inside the chip's page";
}

TEST_P(Spi2Run, ANeverReadyChipFailsTheLastPage) {
    prog->faults().chipNeverReady = true;
    OpType = 1;
    ASSERT_EQ(spi2.Init(1), 1);
    ChipStart = 0;
    ChipEnd = 0xFF;
    SetBufPage(0);
    OpState.Cur = 0;
    EXPECT_EQ(spi2.RunPageLoop([] { return spi2.PgmPage(); }, 1), -1);
    spi2.Tera = 20;
    EXPECT_EQ(spi2.ChipErase(), -1);
    spi2.PowerDown();
    EXPECT_FALSE(prog->board().AnySupplyOn());
}

TEST_P(Spi2Run, SecurityRegistersThroughTheExtraArea) {
    // The register image follows the main array in the buffer.
    constexpr std::uint32_t kExtra = 1u << 20;
    for (std::uint32_t i = 0; i < 256; ++i) SetBufByte(kExtra + i, static_cast<std::uint8_t>(i ^ 0x5A));
    const std::uint32_t reg1[] = {0x1000};
    OpType = 1;
    ASSERT_EQ(spi2.Init(1), 1);
    spi2.PgmCmd = 0x42;
    OpState.Page = 256;
    ASSERT_EQ(spi2.RdWrExtMemory(1, reg1, 1, 0, 256, 0), 1) << ui.LogText();
    spi2.PowerDown();
    EXPECT_EQ(Chip().Security(0)[7], 7 ^ 0x5A);
    EXPECT_EQ(Chip().Security(0)[255], 255 ^ 0x5A);

    OpType = 3;
    ASSERT_EQ(spi2.Init(2), 1);
    spi2.RdCmd = 0x48;
    spi2.RdDummy = 1;
    EXPECT_EQ(spi2.RdWrExtMemory(3, reg1, 0, 256, 0, 0), 1) << ui.LogText();
    Chip().Security(0)[8] ^= 0x01;
    EXPECT_EQ(spi2.RdWrExtMemory(3, reg1, 0, 256, 0, 0), -1);
    spi2.PowerDown();
}

TEST_P(Spi2Run, TheStatusWaitWritesNoTraceLine) {
    ui.traceVisible = true;
    ASSERT_EQ(spi2.Init(2), 1);
    EXPECT_EQ(spi2.WaitReady(10, 0), 1);
    spi2.PowerDown();
    EXPECT_THAT(ui.trace, ::testing::Contains(::testing::HasSubstr("*SPI2 SubAlgo:"))) << "the trace is on";
    EXPECT_THAT(ui.trace, ::testing::Not(::testing::Contains(::testing::HasSubstr("STATUS:"))));
}

INSTANTIATE_TEST_SUITE_P(Models, Spi2Run, ::testing::Values(8, 5),
                         [](const auto& info) { return info.param == 8 ? "BusEngine" : "BitBanged"; });

}  // namespace
}  // namespace fennick::test
