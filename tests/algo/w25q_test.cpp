#include "algo/serial/w25q.h"

#include <gmock/gmock.h>

#include <set>
#include <string>

#include "algo/serial/serial_flash.h"
#include "catalogue/device_list.h"
#include "catalogue/device_setup.h"
#include "engine/bus/spi2.h"
#include "engine/engine_fixture.h"
#include "fake_flash_port.h"

namespace fennick::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The W25Q family through the sequencer, on a chip kept in memory behind the
// serial-flash port.
class W25QRun : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        HwModel = 8;
        HwFunc.DownLogic = [](int) { return 1; };
        Svc().ConnectProgrammer = [](int) { return 1; };
        ResetDeviceList();
        SelDevSetup.Reset();
        RegDevSW25Qxxx(SelDevSetup);
    }
    void TearDown() override {
        UseW25QPort(nullptr);
        ResetDeviceList();
        EngineTest::TearDown();
    }

    // Selects the device and puts a blank chip of its size in the socket.
    FakeFlashPort& Select(const std::string& name, std::uint32_t chipSize = 0) {
        const DeviceEntry* e = nullptr;
        for (const auto& d : DeviceList)
            if (d.Name == name) {
                e = &d;
                break;
            }
        EXPECT_NE(e, nullptr) << name;
        SetCurDev(*e, 0);
        const AlgoRecord r = W25QRecord();
        CurAlgoOps.ReadId = r.ReadId;
        CurAlgoOps.Read = r.Read;
        CurAlgoOps.Program = r.Program;
        CurAlgoOps.Erase = r.Erase;
        chip = std::make_unique<FakeFlashPort>(chipSize ? chipSize : CurDev.Size, static_cast<std::uint16_t>(pg.DevId));
        UseW25QPort(chip.get());
        Init_SW25QxxxY2_530(1);
        return *chip;
    }
    void Range(std::uint32_t first, std::uint32_t last, std::uint32_t bufStart) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = bufStart;
        BufEnd = bufStart + (last - first);
    }
    int Run(int opCode) {
        int mark = LogLineCount();
        return RunOp(mark, opCode);
    }
    static std::uint8_t Pattern(std::uint32_t i) { return static_cast<std::uint8_t>(i * 7 + 3); }

    std::unique_ptr<FakeFlashPort> chip;
};

TEST_F(W25QRun, EveryListedNameIsRegisteredWithItsBusModes) {
    std::set<std::string> names;
    for (const auto& d : DeviceList) names.insert(d.Name);
    EXPECT_EQ(names.size(), 119u);
    for (const char* n : {"W25D10V", "W25X05CL", "W25Q64FV-IQ (Dual)", "W25Q128FW-IQ (Quad)", "W25Q01NW-IM (Quad)",
                          "W25Q256JW", "W25Q64JW-IM/JM (Dual)"})
        EXPECT_TRUE(names.count(n)) << n;
    EXPECT_FALSE(names.count("W25Q256JW (Quad)"));
    const DeviceEntry& q = *std::find_if(DeviceList.begin(), DeviceList.end(),
                                         [](const DeviceEntry& d) { return d.Name == "W25Q128FW-IQ (Quad)"; });
    EXPECT_EQ(q.SubAlgo, 0x88);
    EXPECT_EQ(q.Size, 0x1000000u);
    EXPECT_EQ(q.DevId, 0x6018);
    EXPECT_EQ(q.Vccp, 190);
    EXPECT_EQ(q.UesAddr, 0x1237u);
}

TEST_F(W25QRun, AreasAndDefaultsFollowTheRegisterLayout) {
    Select("W25Q64FV");
    EXPECT_EQ(AreaCount, 4);
    EXPECT_EQ(AreaNames[1], "Status Register-1");
    EXPECT_EQ(AreaNames[2], "Status Register-2");
    EXPECT_EQ(AreaNames[3], "Security Register (Size:0x300, 0x800000-0x8002FF)");
    EXPECT_EQ(RegDesc[kRegSr1].EditMask, 0xFC);
    EXPECT_EQ(RegDesc[kRegSr2].EditMask, 0x7B);
    EXPECT_EQ(RegDesc[kRegSr3].EditMask, 0);
    EXPECT_EQ(PrcStr.Mask, 1);

    Select("W25X10V");
    EXPECT_EQ(AreaCount, 2);
    EXPECT_EQ(AreaNames[1], "Status Register");
    EXPECT_EQ(AreaNames[2], "");

    Select("W25Q128JV-IQ/JQ");
    EXPECT_EQ(svW25QStatus2.Get(), 2) << "an -IQ part leaves the factory with QE set";
    EXPECT_EQ(svW25QStatus3.Get(), 0x60);
    Select("W25Q01JV-IM");
    EXPECT_EQ(svW25QStatus2.Get(), 0);
    EXPECT_EQ(svW25QStatus3.Get(), 0x40);
}

TEST_F(W25QRun, AnUnalignedRangeWritesOnlyItsOwnCellsInsideEachPage) {
    auto& c = Select("W25Q64FV");
    c.mem[0x2FF] = 0x11;  // just before the range
    c.mem[0x501] = 0x22;  // just after it
    Range(0x305, 0x500, 0);
    for (std::uint32_t i = 0; i <= 0x1FB; ++i) Buffer8[i] = Pattern(i);
    svBlankBeforePgm.Set(1);
    svVfyAfterPgm.Set(1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Verification ok."));
    for (std::uint32_t a = 0x305; a <= 0x500; ++a) ASSERT_EQ(c.mem[a], Pattern(a - 0x305)) << std::hex << a;
    EXPECT_EQ(c.mem[0x2FF], 0x11);
    EXPECT_EQ(c.mem[0x304], 0xFF);
    EXPECT_EQ(c.mem[0x501], 0x22);
    // Three frames: the tail of page 3, page 4 whole, the head of page 5.
    std::vector<std::pair<std::uint32_t, std::size_t>> pages;
    for (const auto& f : c.Of(0x02)) pages.emplace_back(f.addr, f.out);
    EXPECT_THAT(pages, ElementsAre(std::pair{0x305u, std::size_t{0xFB}}, std::pair{0x400u, std::size_t{0x100}},
                                   std::pair{0x500u, std::size_t{1}}));
    EXPECT_FALSE(c.powered);
}

TEST_F(W25QRun, ABufferStartAboveZeroAndAnEvenSplitTakeTheRightCells) {
    auto& c = Select("W25Q64FV");
    Range(0x10000 - 0x80, 0x10000 + 0x7F, 0x20);  // across a buffer page
    SplitMode = 1;                                // even bytes
    for (std::uint32_t i = 0; i < 0x400; ++i) SetBufByte(i, Pattern(i));
    svVfyAfterPgm.Set(1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const int inc = OpState.BuffInc, ofs = OpState.BuffOfs;
    ASSERT_EQ(inc, 2);
    for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a)
        ASSERT_EQ(c.mem[a], Pattern(0x20 + ofs + (a - ChipStart) * 2)) << std::hex << a;

    for (std::uint32_t i = 0; i < 0x400; ++i) SetBufByte(i, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a)
        ASSERT_EQ(GetBufByte(0x20 + ofs + (a - ChipStart) * 2), c.mem[a]);
    EXPECT_EQ(GetBufByte(0x20 + ofs + 1), 0) << "the other lane stays as it was";
    SplitMode = 0;
}

TEST_F(W25QRun, BlankPagesAreNotSentAndALockedChipIsOpenedFirst) {
    auto& c = Select("W25Q64FV");
    c.sr1 = 0x1C;  // BP2..BP0: the whole array protected
    Range(0, 0x3FF, 0);
    for (std::uint32_t i = 0; i <= 0x3FF; ++i) Buffer8[i] = 0xFF;
    Buffer8[0x200] = 0x00;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(c.Of(0x02).size(), 1u);
    EXPECT_EQ(c.mem[0x200], 0x00);
    EXPECT_EQ(c.sr1, 0);
    EXPECT_TRUE(ui.LogHas("Device locked!(SR1:1C)"));
}

TEST_F(W25QRun, StatusRegistersAreWrittenAndComparedUnderTheirMasks) {
    auto& c = Select("W25Q128FW-IQ");  // three registers
    PrcStr.Mask = AreaBit(2);          // "Status Register-2" alone
    svW25QStatus1.Set(0x40);
    svW25QStatus2.Set(0x02);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(c.Of(0x01).size(), 1u);
    EXPECT_THAT(c.Of(0x01)[0].data, ElementsAre(0x40, 0x02)) << "register 1 goes with register 2";
    EXPECT_THAT(c.Of(0x02), IsEmpty());

    PrcStr.Mask = AreaBit(1) | AreaBit(2) | AreaBit(3);
    c.sr3 = 0x60;
    svW25QStatus3.Set(0x60);
    c.wel = false;
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    svW25QStatus1.Set(0x43);  // WEL and BUSY differ: not compared
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    svW25QStatus2.Set(0x42);  // CMP differs
    EXPECT_EQ(Run(kCmdVerify), -1);

    c.sr2 = 0x03;
    ASSERT_EQ(Run(kCmdRead), 1);
    EXPECT_EQ(svW25QStatus2.Get(), 0x03) << "a read stores the chip's value";
}

TEST_F(W25QRun, PartsAbove16MBAddressTheirBankAtTheFirstAccess) {
    auto& c = Select("W25Q256JV-IQ/JQ");
    for (std::uint32_t i = 0; i < 0x200; ++i) c.mem[0x1000100 + i] = Pattern(i);
    Range(0x1000100, 0x10002FF, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t i = 0; i < 0x200; ++i) ASSERT_EQ(Buffer8[i], Pattern(i));
    ASSERT_EQ(c.Of(0xC5).size(), 1u);
    EXPECT_THAT(c.Of(0xC5)[0].data, ElementsAre(0x01));

    auto& big = Select("W25Q512JV-IQ");
    Range(0x2000000, 0x20000FF, 0);
    for (std::uint32_t i = 0; i < 0x100; ++i) Buffer8[i] = Pattern(i);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(big.Of(0x12).size(), 1u) << "4-byte program";
    EXPECT_THAT(big.Of(0xC5), IsEmpty());
    EXPECT_EQ(big.mem[0x2000005], Pattern(5));
}

TEST_F(W25QRun, QuadModesReadWideAndOnlyImPartsGetTheVolatileQuadEnable) {
    auto& im = Select("W25Q128JV-IM/JM (Quad)");
    Range(0, 0xFF, 0);
    im.mem[7] = 0x5A;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Buffer8[7], 0x5A);
    ASSERT_EQ(im.Of(0x6B).size(), 1u);
    EXPECT_EQ(im.Of(0x6B)[0].lines, SpiLines::QuadOut);
    EXPECT_EQ(im.Of(0x50).size(), 1u);
    ASSERT_EQ(im.Of(0x31).size(), 1u);
    EXPECT_THAT(im.Of(0x31)[0].data, ElementsAre(0x02));

    auto& iq = Select("W25Q128JV-IQ/JQ (Quad)");
    Range(0, 0xFF, 0);
    Buffer8[0] = 0;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(iq.Of(0x32).size(), 1u) << "quad page program";
    EXPECT_THAT(iq.Of(0x50), IsEmpty());
    EXPECT_EQ(iq.Of(0x32)[0].divider, 0);

    // Mode byte 0x89: quad output with the read clock divided, the writes not.
    SubAlgo = 0x89;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    ASSERT_FALSE(iq.Of(0x6B).empty());
    EXPECT_EQ(iq.Of(0x6B).back().divider, 1);
    EXPECT_EQ(iq.Of(0x32).back().divider, 0);
}

TEST_F(W25QRun, SecurityRegistersFollowTheMainArrayInTheBuffer) {
    auto& c = Select("W25Q64FV");
    PrcStr.Mask = AreaBit(0) | AreaBit(3);
    Range(0, 0xFF, 0);
    for (std::uint32_t i = 0; i < 0x300; ++i) SetBufByte(0x800000 + i, Pattern(i));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(c.sec[1][0], Pattern(0));
    EXPECT_EQ(c.sec[3][0xFF], Pattern(0x2FF));
    for (std::uint32_t i = 0; i < 0x300; ++i) SetBufByte(0x800000 + i, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(0x800100), Pattern(0x100));
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(c.sec[2][0], 0xFF);
    EXPECT_EQ(c.Of(0x44).size(), 3u);
}

TEST_F(W25QRun, FailuresEndTheStepWithMinusOne) {
    auto& c = Select("W25Q64FV");
    Range(0, 0x2FF, 0);
    for (std::uint32_t i = 0; i <= 0x2FF; ++i) Buffer8[i] = 0;
    c.failTransferAt = 5;  // a transfer in the middle of the pages
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Program error.")) << ui.LogText();
    EXPECT_FALSE(c.powered);

    c.failTransferAt = -1;
    c.neverReady = true;  // also in the last page
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_FALSE(ui.LogHas("Program ok.")) << ui.LogText();
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_FALSE(c.powered);
}

TEST_F(W25QRun, WithNoAreaSelectedTheChipIsOnlyPoweredUpAndDown) {
    auto& c = Select("W25Q64FV");
    PrcStr.Mask = 0;
    Range(0, 0xFF, 0);
    ASSERT_EQ(CurAlgoOps.Read(3), 1);
    ASSERT_EQ(CurAlgoOps.Program(), 1);
    EXPECT_EQ(c.opens, 2);
    EXPECT_FALSE(c.powered);
    EXPECT_THAT(c.Of(0x02), IsEmpty());
    EXPECT_THAT(c.Of(0x03), IsEmpty());
}

TEST_F(W25QRun, IdentifiersComeFromTheCommandTheIdNeeds) {
    auto& q = Select("W25Q64FV");
    spi2.VlimitPullUpDown = 0;
    spi2.VlimitOffset = 5;
    ASSERT_EQ(CurAlgoOps.ReadId(), 1);
    EXPECT_EQ(spi2.VlimitPullUpDown, 1) << "the family's pull and level for the port";
    EXPECT_EQ(spi2.VlimitOffset, 0);
    EXPECT_EQ(IdRd, 0xEF);
    EXPECT_EQ(IdRd2, 0x4017);
    EXPECT_EQ(q.Of(0x9F).size(), 1u);
    EXPECT_FALSE(q.powered);

    auto& x = Select("W25X10V");
    ASSERT_EQ(CurAlgoOps.ReadId(), 1);
    EXPECT_EQ(IdRd2, 0x10);
    EXPECT_EQ(x.Of(0x90).size(), 1u);
}

}  // namespace
}  // namespace fennick::test
