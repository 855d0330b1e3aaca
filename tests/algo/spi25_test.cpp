#include "algo/serial/spi25.h"

#include <gmock/gmock.h>

#include "engine/engine_fixture.h"
#include "fake_flash_port.h"

namespace fennick::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The 25-series family through the sequencer, on a chip kept in memory.
class Spi25Run : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        HwModel = 4;
        HwFunc.DownLogic = [](int) { return 1; };
        Svc().ConnectProgrammer = [](int) { return 1; };
    }
    void TearDown() override {
        Use25xxxPort(nullptr);
        EngineTest::TearDown();
    }

    FakeFlashPort& Select(const char* name, int algo, int mfg, std::uint32_t size, std::uint8_t sub,
                          std::uint8_t sub1 = 7, std::uint32_t devFlags = 0) {
        DeviceEntry e;
        e.Name = name;
        e.Algo = static_cast<std::uint16_t>(algo);
        e.Mfg = static_cast<std::uint8_t>(mfg);
        e.Size = size;
        e.SubAlgo = sub;
        e.SubAlgo1 = sub1;
        e.OpFlags = 0x53F;
        e.DataWidth = 8;
        e.PinStyle = 190;
        e.Page = 256;
        e.Vccp = 330;
        e.VccN = e.VccL = e.VccH = 33;
        e.MfgId = 0xC2;
        e.DevId = 0x13;
        SetCurDev(e, 0);
        CurDev.DevFlags = devFlags;
        const AlgoRecord r = Spi25Record(algo);
        CurAlgoOps.ReadId = r.ReadId;
        CurAlgoOps.Read = r.Read;
        CurAlgoOps.Program = r.Program;
        CurAlgoOps.Erase = r.Erase;
        CurAlgoOps.Security = r.Security;
        chip = std::make_unique<FakeFlashPort>(size, 0x2014);
        Use25xxxPort(chip.get());
        return *chip;
    }
    int Run(int opCode) {
        int mark = LogLineCount();
        return RunOp(mark, opCode);
    }

    std::unique_ptr<FakeFlashPort> chip;
};

TEST_F(Spi25Run, ProgramsAndReadsBackAndSkipsBlankPages) {
    auto& c = Select("MX25L8005", 13, 30, 0x100000, 1);
    ChipStart = 0;
    ChipEnd = BufEnd = 0x3FF;
    for (std::uint32_t i = 0; i <= 0x3FF; ++i) Buffer8[i] = i < 0x100 ? static_cast<std::uint8_t>(i) : 0xFF;
    svVfyAfterPgm.Set(1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(c.Of(0x02).size(), 1u) << "only the page that is not blank";
    EXPECT_EQ(c.mem[0x80], 0x80);
    EXPECT_FALSE(c.powered);
}

TEST_F(Spi25Run, NineBitPartsCarryAddressBit8InTheCommand) {
    auto& c = Select("25LC040", 13, 32, 0x200, 0);  // SubAlgo bit 0 clear
    ChipStart = 0;
    ChipEnd = BufEnd = 0x1FF;
    for (std::uint32_t i = 0; i <= 0x1FF; ++i) Buffer8[i] = 0x00;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdRead), 1);
    ASSERT_EQ(c.Of(0x0A).size(), 1u);
    EXPECT_EQ(c.Of(0x0A)[0].addr, 0x00u);
    EXPECT_EQ(c.Of(0x0B).size(), 1u);
}

TEST_F(Spi25Run, AFailedStatusWriteOf519FailsTheStepButTheArrayIsStillProgrammed) {
    auto& c = Select("MX25L3233F", 519, 30, 0x400000, 1);
    ChipStart = 0;
    ChipEnd = BufEnd = 0xFF;
    for (std::uint32_t i = 0; i <= 0xFF; ++i) Buffer8[i] = 0x3C;
    c.timeouts = 1;  // the status write never ends
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas(" Status And Configration Register Program error!")) << ui.LogText();
    EXPECT_FALSE(ui.LogHas("Program ok."));
    EXPECT_EQ(c.mem[0x10], 0x3C) << "the array is programmed all the same";
    c.mem.assign(c.mem.size(), 0xFF);
    c.frames.clear();

    sv25xxxProtLevel.Set(0x00);
    sv25xxxProtBit.Set(0x07);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(" Status And Configration Register Program ok!"));
    const auto sr = c.Of(0x01);
    ASSERT_FALSE(sr.empty());
    EXPECT_THAT(sr.front().data, ElementsAre(0x00, 0x07));
    EXPECT_EQ(c.mem[0x10], 0x3C);
}

TEST_F(Spi25Run, TheOtpRegionIsLeftOutUnlessSwitchedOn) {
    auto& c = Select("W25Q32FVZPIG", 13, 62, 0x400000 + 768, 1, 7, 1u << 15);
    ChipStart = 0;
    ChipEnd = BufEnd = 0x400000 + 767;
    sv25xxxOtpAreas.Set(0);
    c.blockSize = 0x100000;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    std::uint32_t last = 0;
    for (const auto& f : c.Of(0x03))
        last = std::max<std::uint32_t>(last, f.addr + static_cast<std::uint32_t>(f.in) - 1);
    EXPECT_EQ(last, 0x3FFFFFu) << "the main array ends 768 bytes early";
    EXPECT_THAT(c.Of(0x48), IsEmpty());

    sv25xxxOtpAreas.Set(1);
    c.sec[1][0] = 0xA5;
    ASSERT_EQ(Run(kCmdRead), 1);
    EXPECT_EQ(c.Of(0x48).size(), 3u);
    EXPECT_EQ(GetBufByte(0x400000), 0xA5);
}

TEST_F(Spi25Run, EraseTakesTheMethodOfTheVariant) {
    struct Case {
        const char* name;
        int mfg;
        std::uint8_t sub, sub1;
        std::uint8_t expectCmd;
        std::size_t count;
    };
    const Case cases[] = {
        {"MX25L8005", 30, 1, 7, 0xD8, 16},   // block erase for maker 30
        {"MX25L8005", 30, 1, 5, 0xD8, 13},   // boot sectors of row 5
        {"GENERIC25", 2, 1, 7, 0xC7, 1},     // chip erase
        {"AT25F512", 2, 1, 7, 0x62, 1},      // names beginning "AT25F"
        {"SST25VF080B", 56, 5, 7, 0x60, 1},  // SST type
    };
    for (const auto& k : cases) {
        auto& c = Select(k.name, 13, k.mfg, 0x100000, k.sub, k.sub1);
        ASSERT_EQ(Run(kCmdErase), 1) << k.name << ui.LogText();
        EXPECT_EQ(c.Of(k.expectCmd).size(), k.count) << k.name;
    }
}

TEST_F(Spi25Run, SstWordPartsProgramByAutoIncrement) {
    auto& c = Select("SST25VF080B", 13, 56, 0x100000, 5);
    pg.DevId = 0x8E;
    ChipStart = 0;
    ChipEnd = BufEnd = 0xFF;
    for (std::uint32_t i = 0; i <= 0xFF; ++i) Buffer8[i] = 0;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto aai = c.Of(0xAD);
    ASSERT_EQ(aai.size(), 128u);
    EXPECT_EQ(aai[0].addr, 0u);
    EXPECT_EQ(aai[1].out, 2u);
    EXPECT_EQ(c.Of(0x04).size(), 1u) << "write disable at the end";
    EXPECT_EQ(c.Of(0x50).size(), 1u) << "the SST status unlock";
}

TEST_F(Spi25Run, Sst25wfPartsWaitAfterEveryByteOfAPage) {
    auto& c = Select("SST25WF040B", 13, 56, 0x80000, 1);
    pg.Tpwp = 20;
    ChipStart = 0;
    ChipEnd = BufEnd = 0xFF;
    for (std::uint32_t i = 0; i <= 0xFF; ++i) Buffer8[i] = static_cast<std::uint8_t>(i);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto pp = c.Of(0x02);
    ASSERT_EQ(pp.size(), 1u);
    EXPECT_EQ(pp[0].out, 256u);
    EXPECT_EQ(pp[0].byteDelayUs, 20u);
    EXPECT_EQ(c.Of(0x04).size(), 1u) << "write disable after the page";
    EXPECT_EQ(c.mem[0x7F], 0x7F);
}

TEST_F(Spi25Run, TheConfigurationRegisterGoesBothWaysAsSixteenBits) {
    auto& c = Select("N25Q032A", 13, 30, 0x400000, 1, 43);
    c.config16 = 0xAB07;
    c.sr1 = 0x08;
    ASSERT_EQ(Opt25xxxRdStatusReg(), 1);
    EXPECT_EQ(ConfigRegImage, 0xAB07);
    EXPECT_EQ(StatusRegImage, 0x08);
    StatusRegImage = 0x1C;
    ConfigRegImage = 0x5A35;
    ASSERT_EQ(CurAlgoOps.Security(), 1) << ui.LogText();
    EXPECT_EQ(c.config16, 0x5A35);
    EXPECT_EQ(c.sr1, 0x1C);
    EXPECT_TRUE(ui.LogHas(" - vfy Config Reg = 5a35")) << ui.LogText();
    EXPECT_FALSE(c.powered);
}

TEST_F(Spi25Run, IdentifiersComeFromTheCommandOfTheVariant) {
    struct Case {
        const char* name;
        int mfg;
        std::uint8_t cmd;
        int id, id2;
    };
    // The chip answers 0x9F with EF 20 14 and 0x90 with EF 14.
    const Case cases[] = {
        {"MX25L8005", 30, 0x90, 0xEF, 0x14},      // the 0x90 form
        {"S25FL116K", 100, 0x9F, 0xEF, 0x2014},   // JEDEC: a 16-bit device id
        {"MX25U1001E", 30, 0x9F, 0xEF, 0x2014},   //
        {"MX25L1021EM", 30, 0x9F, 0xEF, 0x20},    // JEDEC, one byte of it
        {"MX25L5121EM", 30, 0x9F, 0xEF, 0x20},    //
        {"AT25DF041", 86, 0x9F, 0xEF, 0x20},      // one-byte device id
    };
    for (const auto& k : cases) {
        auto& c = Select(k.name, 13, k.mfg, 0x100000, 1);
        ASSERT_EQ(CurAlgoOps.ReadId(), 1) << k.name;
        EXPECT_EQ(c.Of(k.cmd).size(), 1u) << k.name;
        EXPECT_EQ(IdRd, k.id) << k.name;
        EXPECT_EQ(IdRd2, k.id2) << k.name;
    }
}

TEST(Spi25Status, LevelsAndBitsComposeAsTheLayoutSays) {
    struct Case {
        int sub1, mfg, level, bit;
        std::uint16_t byte;
    };
    const Case cases[] = {
        {0, 0, 3, 1, 0x0C},  {1, 0, 3, 1, 0x8C},  {2, 0, 5, 1, 0x05},  {4, 86, 0, 0, 0x00},
        {4, 86, 1, 0, 0x0C}, {4, 30, 2, 1, 0x88}, {7, 0, 7, 1, 0x1C},  {20, 0, 4, 0, 0x1C},
        {21, 0, 3, 1, 0x2C}, {25, 0, 9, 1, 0xA4}, {41, 0, 4, 1, 0x84}, {41, 0, 3, 0, 0x60},
    };
    for (const auto& k : cases) {
        SubAlgo1 = static_cast<std::uint8_t>(k.sub1);
        CurMfgNo = k.mfg;
        CurDev.Algo = 13;
        EXPECT_EQ(Compose25xxxStatus(k.level, k.bit), k.byte) << k.sub1 << "/" << k.level;
        if (k.sub1 == 20 || (k.sub1 == 4 && k.mfg == 86)) continue;
        int level = -1, bit = 0;
        Decode25xxxStatus(static_cast<std::uint8_t>(k.byte), level, bit);
        EXPECT_EQ(level, k.level) << k.sub1;
    }
    SubAlgo1 = 0;
    CurMfgNo = 0;
}

}  // namespace
}  // namespace fennick::test

namespace fennick::test {
namespace {

// Record 13 of the parallel-port table: the same chip protocol with its own
// erase rules, identifiers and status codings.
class Spi25Classic : public Spi25Run {
protected:
    FakeFlashPort& Classic(const char* name, int mfg, std::uint32_t size, std::uint8_t sub1) {
        auto& c = Select(name, 13, mfg, size, 1, sub1);
        const AlgoRecord r = Spi25ClassicRecord();
        CurAlgoOps.ReadId = r.ReadId;
        CurAlgoOps.Read = r.Read;
        CurAlgoOps.Program = r.Program;
        CurAlgoOps.Erase = r.Erase;
        CurAlgoOps.Security = r.Security;
        return c;
    }
};

TEST_F(Spi25Classic, AMacronixBootSectorPartIsErasedSectorBySector) {
    auto& c = Classic("MX25L4005", 30, 0x80000, 5);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    std::vector<std::uint32_t> at;
    for (const auto& f : c.Of(0xD8)) at.push_back(f.addr);
    EXPECT_THAT(at, ElementsAre(0x00000, 0x10000, 0x20000, 0x30000, 0x40000, 0x50000, 0x60000, 0x70000, 0x73000,
                                0x76000, 0x77000, 0x78000, 0x7C000));
    EXPECT_THAT(c.Of(0xC7), IsEmpty());
    EXPECT_FALSE(c.powered);
}

TEST_F(Spi25Classic, AnUnknownStatusLayoutWritesNothingAndFails) {
    auto& c = Classic("MX25L4005", 30, 0x80000, 31);
    sv25xxxProtLevel.Set(2);
    EXPECT_EQ(PgmStatus25xxx_13(), -1);
    EXPECT_THAT(c.Of(0x01), IsEmpty());
    EXPECT_FALSE(c.powered);
    // A known one: level << 2 with the bit in 7.
    SubAlgo1 = 1;
    sv25xxxProtBit.Set(1);
    ASSERT_EQ(PgmStatus25xxx_13(), 1);
    ASSERT_EQ(c.Of(0x01).size(), 1u);
    EXPECT_THAT(c.Of(0x01)[0].data, ElementsAre(0x88));
}

TEST_F(Spi25Classic, MakerOneIsIdentifiedByTheReleaseCommandAlone) {
    auto& c = Classic("SST25VF512", 1, 0x10000, 0);
    ASSERT_EQ(CurAlgoOps.ReadId(), 1);
    ASSERT_EQ(c.Of(0xAB).size(), 1u);
    EXPECT_THAT(c.Of(0x90), IsEmpty());
    EXPECT_EQ(IdRd, 0);
}

}  // namespace
}  // namespace fennick::test
