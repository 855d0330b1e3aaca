#include "engine/spi_bench.h"

namespace fennick::test {
namespace {

using SpiRun = SpiBench;

TEST_P(SpiRun, IdentifiesErasesProgramsAndReadsBack) {
    ASSERT_EQ(spi.Init(kSpiOpReadId), 1) << ui.LogText();
    ASSERT_EQ(spi.ReadJedecId(), 1);
    EXPECT_EQ(IdRd, 0xEF);
    EXPECT_EQ(IdRd2, 0x4018);
    EXPECT_EQ(spi.PowerDown(), 1);
    EXPECT_FALSE(prog->board().AnySupplyOn());

    // Old data in the sector; the erase clears it, the program clears bits.
    std::fill_n(Chip().Array().begin() + 0x1000, 0x1000, 0x00);
    Pattern(0x1000, 0x300);
    ASSERT_EQ(spi.Init(kSpiOpErase), 1);
    EXPECT_EQ(spi.EraseCmdAddr(0x20, 0x1234, 100000), 1);
    EXPECT_EQ(Chip().Array()[0x1FFF], 0xFF);
    EXPECT_EQ(Chip().Array()[0x0FFF], 0xFF) << "the sector before stays";
    spi.PowerDown();
    ASSERT_EQ(spi.Init(kSpiOpProgram), 1);
    EXPECT_EQ(OpState.Page, 256);
    ASSERT_EQ(ProgramPages(0x1000, 0x300, SpiPgmPage), 1) << ui.LogText();
    spi.PowerDown();
    for (std::uint32_t a : {0x1000u, 0x10FFu, 0x1100u, 0x12FFu})
        EXPECT_EQ(Chip().Array()[a], GetBufByte(a)) << std::hex << a;
    EXPECT_EQ(Chip().Array()[0x1300], 0xFF);

    // Read back into a cleared buffer, then verify against it.
    const std::vector<std::uint8_t> want(Buffer8 + 0x1000, Buffer8 + 0x1300);
    std::fill_n(Buffer8 + 0x1000, 0x300, 0);
    ASSERT_EQ(spi.Init(2), 1);
    OpState.Page = 0x100;
    ASSERT_EQ(ReadPages(0x1000, 0x300, 2, SpiRdPageFast), 1) << ui.LogText();
    EXPECT_EQ(std::vector<std::uint8_t>(Buffer8 + 0x1000, Buffer8 + 0x1300), want);
    EXPECT_EQ(ReadPages(0x1000, 0x300, 3, SpiRdPageFast), 1);
    EXPECT_EQ(spi.PowerDown(), 1);
    EXPECT_FALSE(prog->board().AnySupplyOn());
    EXPECT_THAT(Errors(*prog), ::testing::IsEmpty());
    EXPECT_EQ(Chip().Confusions(), 0);
}

TEST_P(SpiRun, ProtectedBlocksAndStatusWritesBehaveAsTheChipSays) {
    ASSERT_EQ(spi.Init(kSpiOpProgram), 1);
    // BP0..2 = 7: everything protected.
    EXPECT_EQ(spi.PgmSrWait(0x1C, 1, 100), 1);
    EXPECT_EQ(spi.ReadStatus() & 0x1C, 0x1C);
    Pattern(0, 0x100);
    EXPECT_EQ(ProgramPages(0, 0x100, SpiPgmPage), 1);
    EXPECT_EQ(Chip().Array()[0], 0xFF) << "a protected page is not programmed";
    EXPECT_EQ(spi.PgmSrWait(0x00, 1, 100), 1);
    EXPECT_EQ(ProgramPages(0, 0x100, SpiPgmPage), 1);
    EXPECT_EQ(Chip().Array()[1], GetBufByte(1));
    spi.PowerDown();
}

TEST_P(SpiRun, QpiEntryReadsInFourBitModeAndLeavesIt) {
    Select("SPITEST-MX25", 1u << 20);
    Pattern(0, 0x200);
    std::copy_n(Buffer8, 0x200, Chip().Array().begin());
    ASSERT_EQ(spi.Init(2), 1);
    spi.EnterQpi35();
    UsbFlush();
    EXPECT_TRUE(Chip().InQpi());
    spi.Dummy = 1;  // two dummy clocks: the part's default
    std::fill_n(Buffer8, 0x200, 0);
    OpState.Page = 0x100;
    ASSERT_EQ(ReadPages(0, 0x200, 2, SpiRdPageQuadIo), 1) << ui.LogText();
    EXPECT_EQ(Buffer8[0x1FF], Chip().Array()[0x1FF]);
    EXPECT_EQ(spi.ReadJedecId(), 1) << "commands between go out in 4-bit form";
    EXPECT_EQ(IdRd, 0xC2);
    spi.ExitQpi();
    UsbFlush();
    EXPECT_FALSE(Chip().InQpi());
    EXPECT_EQ(spi.ReadJedecId(), 1);
    EXPECT_EQ(IdRd2, 0x2014);
    spi.PowerDown();
    EXPECT_THAT(Errors(*prog), ::testing::IsEmpty());
}

TEST_P(SpiRun, FourByteAndExtendedAddressesReachTheUpperHalf) {
    Select("SPITEST-BIG", 32u << 20);
    ASSERT_EQ(AllocBuffers(), 1);
    constexpr std::uint32_t kHigh = 0x1000000;
    Pattern(kHigh, 0x100);
    ASSERT_EQ(spi.Init(kSpiOpProgram), 1);
    spi.AddrSize = 4;
    ASSERT_EQ(ProgramPages(kHigh, 0x100, SpiPgmPage4B), 1) << ui.LogText();
    EXPECT_EQ(Chip().Array()[kHigh + 5], GetBufByte(kHigh + 5));
    EXPECT_EQ(Chip().Array()[5], 0xFF);
    // Three-byte commands with the extended-address byte in front.
    Pattern(kHigh + 0x100, 0x100);
    spi.AddrSize = 3;
    OpState.CurAddr = kHigh + 0x100;
    spi.WrExtAddr();
    spi.WrExtAddr();
    ASSERT_EQ(ProgramPages(kHigh + 0x100, 0x100, SpiPgmPage), 1);
    EXPECT_EQ(Chip().Array()[kHigh + 0x105], GetBufByte(kHigh + 0x105));
    spi.PowerDown();

    ASSERT_EQ(spi.Init(2), 1);
    spi.AddrSize = 4;
    OpState.Page = 0x100;
    SetBufByte(kHigh + 5, 0);
    ASSERT_EQ(ReadPages(kHigh, 0x100, 2, SpiRdPage4B), 1);
    EXPECT_EQ(GetBufByte(kHigh + 5), Chip().Array()[kHigh + 5]);
    spi.PowerDown();
    EXPECT_THAT(Errors(*prog), ::testing::IsEmpty());
}

TEST_P(SpiRun, AChipThatIsNeverReadyFailsTheProgramAndTheErase) {
    prog->faults().chipNeverReady = true;
    Pattern(0, 0x200);
    ASSERT_EQ(spi.Init(kSpiOpProgram), 1);
    spi.Tpwp = 3000;
    EXPECT_EQ(ProgramPages(0, 0x200, SpiPgmPage), -1) << "in the last page too";
    EXPECT_EQ(spi.EraseCmdAddr(0x20, 0, 20), -1);
    // time / 2 + 1 status reads: one for a time of 0, three for 4.
    for (auto [time, want] : {std::pair{0u, 1}, std::pair{4u, 3}}) {
        int reads = 0;
        const auto write = HwFunc.WrReg;
        HwFunc.WrReg = [&, write](int r, int v) {
            if (HwBusEngine ? (r == 119 && v == 0x05) : (r == 3 && v == 0xFC)) ++reads;
            write(r, v);
        };
        EXPECT_EQ(spi.WaitReady(time, 0), -1);
        HwFunc.WrReg = write;
        EXPECT_EQ(reads, want) << time;
    }
    OpState.Page = 8;
    OpState.Cur = 0;
    // Bit-banged the failed word wait fails the page; on the bus engine the
    // programmer's polling status shows it.
    const int aai = spi.PgmPageAaiWord();
    EXPECT_EQ(HwBusEngine ? USB_PollingErrCheck() : aai, -1);
    spi.PowerDown();
    EXPECT_FALSE(prog->board().AnySupplyOn());
}

TEST_P(SpiRun, ThePowerScopeSwitchesOffOnEveryExit) {
    auto step = [] {
        SpiPowerScope power;
        if (spi.Init(kSpiOpReadId) != 1) return -1;
        return spi.ReadId90() == 1 && IdRd == 0xEF && IdRd2 == 0x17 ? 1 : -1;
    };
    EXPECT_EQ(step(), 1);
    EXPECT_FALSE(prog->board().AnySupplyOn());
}

TEST_P(SpiRun, APulledCableFailsEveryStepAfterIt) {
    ASSERT_EQ(spi.Init(2), 1);
    prog->faults().pullCableAt = prog->Transfers() + 1;
    OpState.Page = 0x100;
    const std::vector<std::uint8_t> before(Buffer8, Buffer8 + 0x100);
    EXPECT_EQ(ReadPages(0, 0x100, 2, SpiRdPageFast), -1);
    EXPECT_EQ(std::vector<std::uint8_t>(Buffer8, Buffer8 + 0x100), before);
    EXPECT_EQ(spi.ReadStatus(), -1);
    EXPECT_EQ(spi.WaitReady(10, 0), -1);
    EXPECT_EQ(spi.PowerDown(), -1);
}

TEST_P(SpiRun, APackageWithoutALayoutIsRefusedBeforeAnySupply) {
    CurDev.PinStyle = 13;  // 32-pin DIP
    EXPECT_EQ(spi.Init(kSpiOpProgram), -1);
    EXPECT_TRUE(ui.LogHas("No pin assignment for the serial flash")) << ui.LogText();
    UsbFlush();
    EXPECT_FALSE(prog->board().AnySupplyOn());
    EXPECT_EQ(spi.WaitWip(), -1) << "the step cannot go on";
    spi.PowerDown();
}

INSTANTIATE_TEST_SUITE_P(Models, SpiRun, ::testing::Values(8, 5),
                         [](const auto& info) { return info.param == 8 ? "BusEngine" : "BitBanged"; });

}  // namespace
}  // namespace fennick::test
