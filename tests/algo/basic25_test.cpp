// The small 25-series families and the N25Q, SST26, AT25DF and EN25
// families on simulated programmers: what each family does beyond the main
// array's round trip.
#include <gmock/gmock.h>

#include <map>
#include <string>
#include <vector>

#include "algo/serial/basic25.h"
#include "algo/serial/en25.h"
#include "algo/serial/sst26.h"
#include "algo/fake_flash_port.h"
#include "catalogue/device_list.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "sim/chips/spi_nor.h"

namespace fennick::sim {
std::vector<std::uint32_t> N25QDieErases(SpiNorFlash& chip);
std::vector<std::uint8_t>* Sst26SecurityId(SpiNorFlash& chip);
std::vector<bool>* At25dfLockedDown(SpiNorFlash& chip);
std::map<std::uint32_t, std::uint8_t>* En25Otp(SpiNorFlash& chip, bool** locked);
}  // namespace fennick::sim

namespace fennick::test {
namespace {

constexpr std::uint32_t M = 1024 * 1024;

class SmallFlash : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
    }
    void TearDown() override {
        UseBasic25Port(nullptr);
        FamilyBench::TearDown();
    }
    void Use(const std::string& name, int model = 8) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*dev, model)) << ui.LogText();
        svEraseBeforePgm.Set(0);
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(1);
        svIdCheck.Set(0);
    }
    sim::SpiNorFlash& Flash() { return dynamic_cast<sim::SpiNorFlash&>(*board->Sock().chip); }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = 0;
        BufEnd = last - first;
    }
    std::uint8_t Pattern(std::uint32_t i) const { return static_cast<std::uint8_t>(i * 7 + (i >> 8) + 3); }
    bool TraceHas(const std::string& text) const {
        for (const auto& l : ui.trace)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

// --- N25Q and MT25Q ------------------------------------------------------------------

TEST_F(SmallFlash, StackedN25QPartsAreErasedDieByDie) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> dies;
    };
    const Case cases[] = {{"N25Q00AAx3G", {0, 32 * M, 64 * M, 96 * M}}, {"MT25QL01GBBAxE", {0, 64 * M}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.name);
        for (std::uint32_t die : c.dies) Chip()[die + 5] = 0x00;
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(sim::N25QDieErases(Flash()), c.dies);
        for (std::uint32_t die : c.dies) EXPECT_EQ(Chip()[die + 5], 0xFF);
        EXPECT_EQ(Flash().Confusions(), 0);
    }
}

// A range across the 32 MB die boundary (and so a 16 MB bank): the pages go to
// both dies through the extended address, on the engine and bit-banged.
TEST_F(SmallFlash, N25QProgramsAndReadsAcrossADieBoundary) {
    for (int model : {8, 4}) {
        SCOPED_TRACE(model);
        Use("N25Q00AAx3G", model);
        Range(32 * M - 0x183, 32 * M + 0x17C);
        for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, Pattern(i));
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) ASSERT_EQ(Chip()[a], Pattern(a - ChipStart)) << std::hex << a;
        EXPECT_EQ(Chip()[ChipStart - 1], 0xFF);
        EXPECT_EQ(Chip()[ChipEnd + 1], 0xFF);
        for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t i = 0; i <= BufEnd; ++i) ASSERT_EQ(GetBufByte(i), Pattern(i)) << i;
    }
}

TEST_F(SmallFlash, N25QConfigurationRegisterIsComparedUnderItsMask) {
    Use("N25Q256Ax3E");
    svN25QNvcr.Set(0xFFDE);
    PrcStr.Mask = 1u << 2;  // "Configuration Register" alone
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(TraceHas("-->FFDE"));
    svN25QNvcr.Set(0xFFFE);  // bit 5 lies outside the mask of this type
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    svN25QNvcr.Set(0xFFDF);
    EXPECT_EQ(Run(kCmdVerify), -1);
    PrcStr.Mask = 1;
}

// --- SST26 ----------------------------------------------------------------------------

TEST_F(SmallFlash, SST26SecurityIdKeepsItsFactoryBytes) {
    Use("SST26VF016B");
    const auto* sid = sim::Sst26SecurityId(Flash());
    ASSERT_NE(sid, nullptr);
    const std::vector<std::uint8_t> factory(sid->begin(), sid->begin() + 8);
    Range(0, 0xFF);
    for (std::uint32_t i = 0; i < 2048; ++i) SetBufByte(CurDev.Size + i, static_cast<std::uint8_t>(i));
    PrcStr.Mask = 1u << 2;  // the security ID
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto* after = sim::Sst26SecurityId(Flash());
    EXPECT_EQ(std::vector<std::uint8_t>(after->begin(), after->begin() + 8), factory);
    EXPECT_EQ((*after)[8], 8);
    EXPECT_EQ((*after)[2047], static_cast<std::uint8_t>(2047));
    PrcStr.Mask = 1;
}

TEST_F(SmallFlash, SST26LockDownMakesABlockRefuseToProgram) {
    bool ok = false;
    EXPECT_EQ(LockDownBytes("ALL", 48, ok), std::vector<std::uint8_t>(6, 0xFF));
    EXPECT_TRUE(ok);
    EXPECT_EQ(LockDownBytes("0,9", 24, ok), (std::vector<std::uint8_t>{0x00, 0x02, 0x01}));
    EXPECT_TRUE(LockDownBytes("", 24, ok) == std::vector<std::uint8_t>(3, 0) && ok);
    LockDownBytes("24", 24, ok);
    EXPECT_FALSE(ok) << "past the last bit";

    Use("SST26VF016B");
    svSST26LockBits.Set(48);
    svPtStr.Set("1");
    PrcStr.Mask = 1u << 4;  // the write lock-down register
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    PrcStr.Mask = 1;
    Range(0x10000, 0x100FF);  // block 1
    for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, 0x00);
    EXPECT_EQ(Run(kCmdProgram), -1) << "a locked-down block stays locked after the global unlock";
    EXPECT_EQ(Chip()[0x10000], 0xFF);
    Range(0, 0xFF);  // block 0 still programs
    EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    svIdCheck.Set(1);  // the identifier read reports the permanent locks
    Range(0x20000, 0x200FF);
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("-Any block has been permanently locked!")) << ui.LogText();
}

// --- AT25DF ---------------------------------------------------------------------------

TEST_F(SmallFlash, AT25DFLocksDownOnlyTheSelectedSectors) {
    Use("AT25DF041A");
    PrcStr.Mask = 1u << 2;  // "Selected sector lockdown (OTP)"
    svPtStr.Set("");
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    auto* locked = sim::At25dfLockedDown(Flash());
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(std::count(locked->begin(), locked->end(), true), 0) << "an empty list locks nothing";
    svPtStr.Set("0,8");
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    locked = sim::At25dfLockedDown(Flash());
    EXPECT_TRUE((*locked)[0] && (*locked)[8]);
    EXPECT_EQ(std::count(locked->begin(), locked->end(), true), 2);
    PrcStr.Mask = 1;
    Range(0, 0xFF);
    for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, 0x00);
    EXPECT_EQ(Run(kCmdProgram), -1) << "a locked-down sector refuses to program";
    Range(0x10000, 0x100FF);
    EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
}

// The AT25DF081 runs from 1.65 V to 1.95 V: its row's 1.8 V reads it, the
// family's 3.3 V harms it.
TEST_F(SmallFlash, AT25DF081RunsAtItsOwnSupplyAndTheFamilysHarmsIt) {
    Use("AT25DF081");
    EXPECT_EQ(CurDevEntry.Vccp, 180);
    Range(0, 0xFF);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();

    DeviceEntry dev = *FindDevice("AT25DF081");
    dev.Vccp = 330;
    dev.VccN = dev.VccL = dev.VccH = 33;
    ASSERT_TRUE(FamilyBench::Use(dev, 8)) << ui.LogText();
    Range(0, 0xFF);
    int mark = LogLineCount();
    RunOp(mark, kCmdRead);
    EXPECT_FALSE(board->Sock().damage.empty()) << "3.3 V on a 1.8 V part went unnoticed";
}

TEST_F(SmallFlash, AT26DF081IsUnprotectedSectorBySectorAndTheAPartByStatus) {
    Use("AT26DF081");
    Range(0, 0xFF);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(TraceHas("SectorUnProtectAllLoop() 15"));
    ui.trace.clear();
    Use("AT26DF081A");
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_FALSE(TraceHas("SectorUnProtectAllLoop()"));
}

// --- EN25 -------------------------------------------------------------------------------

TEST_F(SmallFlash, EN25OtpGoesInAndOutAndItsLockOnlyWhenChosen) {
    Use("EN25Q16");
    Init_SEN25xxxY2_533(0);
    ASSERT_EQ(AreaCount, 4);
    EXPECT_EQ(AreaNames[2], "OTP security sector (Size:0x80, 0x200000-0x20007F)");
    EXPECT_EQ(AreaNames[3], "OTP_LOCK bit");
    for (std::uint32_t i = 0; i < 128; ++i) SetBufByte(CurDev.Size + i, static_cast<std::uint8_t>(0x80 + i));
    PrcStr.Mask = 1u << 2;  // the OTP sector
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    bool* lock = nullptr;
    auto* otp = sim::En25Otp(Flash(), &lock);
    ASSERT_NE(otp, nullptr);
    EXPECT_EQ((*otp)[CurDev.Size - 4096 + 127], 0xFF);  // 0x80 + 127
    EXPECT_EQ((*otp)[CurDev.Size - 4096], 0x80);
    EXPECT_FALSE(*lock) << "OTP_LOCK is written only when its area is chosen";
    for (std::uint32_t i = 0; i < 128; ++i) SetBufByte(CurDev.Size + i, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(CurDev.Size + 1), 0x81);
    PrcStr.Mask = 1u << 3;  // "OTP_LOCK bit"
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    sim::En25Otp(Flash(), &lock);
    EXPECT_TRUE(*lock);
    PrcStr.Mask = 1;
}

// The QPI rows reach above 16 MB through the extended address in four-line frames.
TEST_F(SmallFlash, EN25QpiRowsCrossA16MBBank) {
    for (const char* name : {"EN25QX256A(2SC) (QPI)", "EN25QX256A(2SC)"}) {
        SCOPED_TRACE(name);
        Use(name);
        Range(16 * M - 0x100, 16 * M + 0xFF);
        for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, Pattern(i));
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Chip()[16 * M], Pattern(0x100));
        EXPECT_EQ(Chip()[16 * M - 1], Pattern(0xFF));
        EXPECT_EQ(Chip()[0x100], 0xFF) << "nothing landed in the lower bank";
        EXPECT_EQ(Flash().Confusions(), 0);
        // A range that starts inside the upper bank sets the bank at its first page.
        Use(name);
        Range(16 * M + 0x80, 16 * M + 0x17F);
        for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, Pattern(i + 1));
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Chip()[16 * M + 0x80], Pattern(1));
        EXPECT_EQ(Chip()[0x80], 0xFF) << "nothing landed in the lower bank";
    }
}

// --- Small families ---------------------------------------------------------------

TEST_F(SmallFlash, M45PEIsErasedInBlocksAndAnEraseLimitIsNeverZero) {
    // The frames go to a fake part, which records every command.
    Use("M45PE80");
    FakeFlashPort fake(M, 0x4014);
    fake.sr1 = 0x1C;
    UseBasic25Port(&fake);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    const auto blocks = fake.Of(0xD8);
    ASSERT_EQ(blocks.size(), 16u);
    EXPECT_EQ(blocks[15].addr, 0xF0000u);
    EXPECT_TRUE(fake.Of(0xC7).empty());
    Range(0, 0xFF);
    svVfyAfterPgm.Set(0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(fake.Of(0x01).empty()) << "an M45PE is never unlocked";
    UseBasic25Port(nullptr);
    Use("M25P05A");
    SubAlgo1 = 0;  // a row without an erase time: 64 KB would give 0 ms
    Chip()[5] = 0;
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Chip()[5], 0xFF);
}

TEST_F(SmallFlash, AT25StatusAloneIsWrittenAndReported) {
    Use("AT25FS010");
    svS25LCStatus.Set(0x0C);
    PrcStr.Mask = 1u << 1;
    EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Flash().Status(0) & 0x0C, 0x0C);
    EXPECT_EQ(Run(kCmdErase), 0) << "erase without the main array is not available";
    PrcStr.Mask = 1;
}

// The families with option areas offer the Option command on every row, so
// their registers and one-time areas can be chosen at all.
TEST_F(SmallFlash, RowsWithOptionAreasOfferTheOptionCommand) {
    constexpr std::uint32_t kOption = 0x100;
    for (const char* name : {"SST26VF016B", "SST26VF016B(Quad_IO)", "SST26WF064C", "SST26VF040A",
                             "SST26VF040A(QUAD I/O)", "AT25DF041A", "N25Q128Ax3E", "EN25Q16", "Pm25LV040"}) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        EXPECT_NE(dev->OpFlags & kOption, 0u) << name;
    }
}

// Each SST26VF0x0A part is registered plain, then as its quad row at 2.8 V
// that runs only on the bus engine, before the next part.
TEST_F(SmallFlash, SST26VF0x0AQuadRowsFollowTheirPartAndNeedTheBusEngine) {
    const auto at = [](const std::string& name, bool last) {
        int found = -1;
        for (std::size_t i = 0; i < DeviceList.size(); ++i)
            if (DeviceList[i].Name == name && (found < 0 || last)) found = static_cast<int>(i);
        return found;
    };
    const char* parts[] = {"SST26VF020A", "SST26VF040A", "SST26VF080A"};
    for (std::size_t k = 0; k < std::size(parts); ++k) {
        const std::string quad = std::string(parts[k]) + "(QUAD I/O)";
        SCOPED_TRACE(quad);
        const int q = at(quad, false);
        ASSERT_GE(q, 0);
        EXPECT_GT(q, at(parts[k], true));
        if (k + 1 < std::size(parts)) {
            EXPECT_LT(at(quad, true), at(parts[k + 1], false));
        }
        const DeviceEntry& e = DeviceList[static_cast<std::size_t>(q)];
        EXPECT_EQ(e.NeedsBusEngine, 1);
        EXPECT_EQ(e.Vccp, 280);
        EXPECT_EQ(DeviceList[static_cast<std::size_t>(at(parts[k], false))].NeedsBusEngine, 0);
    }
}

// The SST25WF and SST26VF0x0A erase the main array only when it is chosen.
TEST_F(SmallFlash, RegistersAloneEraseNothing) {
    for (const char* name : {"SST25WF080B", "SST26VF040A"}) {
        SCOPED_TRACE(name);
        Use(name);
        Chip()[5] = 0;
        PrcStr.Mask = 1u << 1;
        EXPECT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(Chip()[5], 0x00) << "the main array was not chosen";
        PrcStr.Mask = 1;
        EXPECT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(Chip()[5], 0xFF);
    }
}

// The S26VF016 runs in QPI from its set-up on: identifier 0xAF, and the
// global unlock before every program and erase.
TEST_F(SmallFlash, SST26VF016UnlocksBeforeProgramAndErase) {
    Use("SST26VF016");
    FakeFlashPort fake(2 * M, 0x2601);
    UseBasic25Port(&fake);
    Range(0, 0x1FF);
    for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, Pattern(i));
    svVfyAfterPgm.Set(0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_GE(fake.frames.size(), 4u);
    auto first = [&](std::uint8_t cmd) {
        for (std::size_t i = 0; i < fake.frames.size(); ++i)
            if (fake.frames[i].cmd == cmd) return static_cast<int>(i);
        return -1;
    };
    EXPECT_GE(first(0x98), 0);
    EXPECT_LT(first(0x98), first(0x02)) << "unlock before the first page";
    EXPECT_EQ(fake.Of(0x02).size(), 2u);
    fake.frames.clear();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_LT(first(0x98), first(0xC7));
    fake.frames.clear();
    svIdCheck.Set(1);
    Run(kCmdBlankCheck);
    EXPECT_EQ(fake.Of(0xAF).size(), 1u) << "the identifier in QPI";
}

TEST_F(SmallFlash, AT25040PagesAboveAddress255CarryBit8InTheCommand) {
    Use("AT25040");
    FakeFlashPort fake(0x200, 0);
    UseBasic25Port(&fake);
    Range(0xF8, 0x107);
    for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, Pattern(i));
    svVfyAfterPgm.Set(0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto low = fake.Of(0x02), high = fake.Of(0x0A);
    ASSERT_EQ(low.size(), 1u);
    ASSERT_EQ(high.size(), 1u);
    EXPECT_EQ(low[0].addr, 0xF8u);
    EXPECT_EQ(high[0].addr & 0xFF, 0x00u);
    EXPECT_EQ(high[0].out, 8u);
}

}  // namespace
}  // namespace fennick::test
