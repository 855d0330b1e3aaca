// The PIC18F2x/4xK20 and K22 family on the simulated programmer: a
// PIC18F25K22 in its socket, taken through the sequencer's commands on two USB
// models.
#include "algo/pic/pic18fx.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <vector>

#include "buffer/algo_file_traits.h"
#include "buffer/checksums.h"
#include "buffer/data_files.h"
#include "catalogue/current_file_device.h"
#include "catalogue/device_setup.h"
#include "core/program_state.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

constexpr std::uint32_t kWords = 0x4000, kIds = 0x200000, kCfg = 0x300000, kEeprom = 0xF00000;
// PIC18F25K22 configuration bytes under their masks (no code protection).
constexpr std::uint8_t kCfgImage[14] = {0x00, 0x28, 0x18, 0x3C, 0x00, 0xBD, 0x81,
                                        0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};

std::uint8_t Pattern(std::uint32_t i) { return static_cast<std::uint8_t>((i * 0x3B + 0x5A) ^ (i >> 7)); }

std::filesystem::path FixtureDir() {
    if (const char* src = std::getenv("FENNICK_SOURCE_DIR")) return std::filesystem::path(src) / "tests/fixtures/pic";
    return std::filesystem::path(FENNICK_TEST_BIN_DIR).parent_path().parent_path().parent_path() / "tests/fixtures/pic";
}

class Pic18K22 : public FamilyBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        const DeviceEntry* dev = FindDevice("PIC18F25K22");
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, GetParam())) << ui.LogText();
        PrcStr.Mask = 0x7;  // program memory, data EEPROM, user IDs
    }
    void TearDown() override {
        PrcStr.Mask = 1;
        ChipStart = 0;
        ResetFileTraits();
        ResetChecksums();
        FamilyBench::TearDown();
    }
    void FillImage(std::uint8_t cp5l = 0x0F) {
        for (std::uint32_t i = 0; i < 2 * kWords; ++i) SetBufByte(i, Pattern(i));
        for (std::uint32_t i = 0; i < 8; ++i) SetBufByte(kIds + i, static_cast<std::uint8_t>(0xA0 + i));
        for (std::uint32_t i = 0; i < 14; ++i) SetBufByte(kCfg + i, kCfgImage[i]);
        SetBufByte(kCfg + 8, cp5l);
        for (std::uint32_t i = 0; i < 256; ++i)
            SetBufByte(kEeprom + i, static_cast<std::uint8_t>(i == 7 ? 0xFF : i ^ 0x5C));
    }
    void ClearImage() {
        for (std::uint32_t i = 0; i < 2 * kWords; ++i) SetBufByte(i, 0);
        for (std::uint32_t i = 0; i < 8; ++i) SetBufByte(kIds + i, 0);
        for (std::uint32_t i = 0; i < 14; ++i) SetBufByte(kCfg + i, 0);
        for (std::uint32_t i = 0; i < 256; ++i) SetBufByte(kEeprom + i, 0);
    }
};

TEST_P(Pic18K22, EveryAreaGoesInAndComesBack) {
    FillImage();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t i : {0u, 1u, 0x7FFu, 0x4001u, 2 * kWords - 1}) EXPECT_EQ(Chip()[i], Pattern(i)) << i;

    ClearImage();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t i = 0; i < 2 * kWords; ++i) ASSERT_EQ(GetBufByte(i), Pattern(i)) << i;
    for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(GetBufByte(kIds + i), 0xA0 + i);
    for (std::uint32_t i = 0; i < 14; ++i) EXPECT_EQ(GetBufByte(kCfg + i), kCfgImage[i]) << "CONFIG byte " << i;
    for (std::uint32_t i = 0; i < 256; ++i) EXPECT_EQ(GetBufByte(kEeprom + i), i == 7 ? 0xFF : (i ^ 0x5C)) << i;
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    EXPECT_FALSE(board->AnySupplyOn());
}

TEST_P(Pic18K22, TheIdentifierComesFromThePartInTheSocket) {
    IdRd = IdRd2 = -1;
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    ASSERT_EQ(CurAlgoOps.ReadId(), 1);
    EXPECT_EQ(IdRd, 0);
    EXPECT_EQ(IdRd2, 0x5540);
    EXPECT_FALSE(board->AnySupplyOn());
}

TEST_P(Pic18K22, ACodeProtectedBlockReadsZeroUntilErased) {
    FillImage(0x0D);  // CP1 clear: 2000h-3FFFh protected
    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_NE(Run(kCmdVerify), 1) << "the protected block reads 0";
    ClearImage();
    PrcStr.Mask = 1;
    ASSERT_EQ(Run(kCmdRead), 1);
    EXPECT_EQ(GetBufByte(0x2000), 0);
    EXPECT_EQ(GetBufByte(0x1FFF), Pattern(0x1FFF)) << "block 0 still reads";
    EXPECT_EQ(GetBufByte(kCfg + 8), 0x0D);

    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << "the chip erase frees the part: " << ui.LogText();
    FillImage();
    ASSERT_EQ(Run(kCmdProgram), 1);
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

TEST_P(Pic18K22, AReadFromALaterAddressStartsThere) {
    FillImage();
    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ClearImage();
    PrcStr.Mask = 1;
    ChipStart = 0x100;
    ChipEnd = 0x1FF;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    // The buffer start holds the range's first word.
    EXPECT_EQ(GetBufByte(0), Pattern(0x200));
    EXPECT_EQ(GetBufByte(0x1FF), Pattern(0x3FF));
    ChipStart = 0;
    ChipEnd = kWords - 1;
}

TEST_P(Pic18K22, AnEepromWriteThatNeverEndsFailsProgram) {
    FillImage();
    ASSERT_EQ(Run(kCmdErase), 1);
    faults->chipNeverReady = true;
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
}

TEST_P(Pic18K22, APackageWithoutPinsIsRefusedUnpowered) {
    CurDev.PinStyle = 6;  // a 24-pin memory socket row: no ICSP pins
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    trace->Clear();
    for (const auto& op : {CurAlgoOps.ReadId, CurAlgoOps.Program, CurAlgoOps.Erase, CurAlgoOps.Security})
        EXPECT_EQ(op(), -1);
    EXPECT_EQ(CurAlgoOps.Read(2), -1);
    EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
    for (const auto& e : trace->Events())
        EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched on: " << e.text << " " << e.a;
}

// The program built by gputils: loaded, programmed, read back into a cleared
// buffer and saved, it gives the same bytes again.
TEST_P(Pic18K22, TheAssembledProgramComesBackUnchanged) {
    const auto src = FixtureDir() / "count25k22.hex";
    ASSERT_TRUE(std::filesystem::exists(src)) << src;
    auto snapshot = [] {
        std::vector<std::uint8_t> v;
        for (std::uint32_t i = 0; i < 2 * kWords; ++i) v.push_back(GetBufByte(i));
        for (std::uint32_t i = 0; i < 8; ++i) v.push_back(GetBufByte(kIds + i));
        for (std::uint32_t i = 0; i < 14; ++i) v.push_back(GetBufByte(kCfg + i));
        for (std::uint32_t i = 0; i < 256; ++i) v.push_back(GetBufByte(kEeprom + i));
        return v;
    };
    ClearImage();
    for (std::uint32_t i = 0; i < 2 * kWords; ++i) SetBufByte(i, 0xFF);
    for (std::uint32_t i = 0; i < 256; ++i) SetBufByte(kEeprom + i, 0xFF);
    ASSERT_EQ(LoadHexFile(src.string(), 0, 0), 1);
    const std::vector<std::uint8_t> loaded = snapshot();
    EXPECT_EQ(GetBufByte(kCfg + 1), 0x28);
    EXPECT_EQ(GetBufByte(kEeprom + 3), 0x44);

    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    ClearImage();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    FileTraitsSlot(485).hexHook = [](TextFileOut& out, const FileDevice&) { return SaveIntelHexPic18Fx(out); };
    const std::string out = dir.path() + "/read.hex";
    ASSERT_EQ(SaveBufHex(out, 0, 2 * kWords - 1, 1, CurFileDevice()), 1);

    ClearImage();
    ASSERT_EQ(LoadHexFile(out, 0, 0), 1);
    EXPECT_EQ(snapshot(), loaded);
}

// The holds of this family's flows through the shared link: one write-time
// hold a page, one configuration hold for each implemented configuration
// byte (eleven on a K22 part), and one for the chip erase.
TEST_P(Pic18K22, EachFlowHoldsTheClockForItsOwnTimes) {
    FillImage();
    auto holds = [this] {
        std::vector<int> v;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Delay && (e.a == 1000 || e.a == 5100 || e.a == 16000)) v.push_back(e.a);
        return v;
    };
    trace->Clear();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(holds(), std::vector<int>{16000});
    PrcStr.Mask = 1;
    ChipEnd = 63;
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(holds(), (std::vector<int>{1000, 1000})) << "two pages of 32 words";
    trace->Clear();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(holds(), std::vector<int>(11, 5100));
    ChipEnd = kWords - 1;
}

INSTANTIATE_TEST_SUITE_P(Models, Pic18K22, ::testing::Values(4, 8),
                         [](const auto& info) { return "model" + std::to_string(info.param); });

// An 8 KB K22 part protects blocks 0 and 1 only: with an erased buffer
// Security writes every configuration bit and checks back only those the part
// has, and a read stores what the part has.
class Pic18SmallK22 : public FamilyBench {};

TEST_F(Pic18SmallK22, SecurityChecksOnlyTheProtectBitsThePartHas) {
    const DeviceEntry* dev = FindDevice("PIC18F23K22");
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, 4)) << ui.LogText();
    for (std::uint32_t i = 0; i < 14; ++i) SetBufByte(kCfg + i, 0xFF);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t i : {8u, 10u, 12u}) EXPECT_EQ(GetBufByte(kCfg + i), 0x03) << i;
    EXPECT_FALSE(board->AnySupplyOn());
}

// The device checksum, computed again from the rule: the bytes of every
// unprotected block, the configuration bytes under the checksum masks, and
// the ID nibbles unless the whole part (boot block included) is unprotected.
class Pic18Sum : public FamilyBench {};

TEST_F(Pic18Sum, AgreesWithTheRuleForProtectedAndOpenBlocks) {
    const DeviceEntry* dev = FindDevice("PIC18F25K20");
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, 4)) << ui.LogText();
    EXPECT_EQ(pg.DevId, 0x2060);
    for (std::uint32_t i = 0; i < 0x8000; ++i) SetBufByte(i, Pattern(i));
    for (std::uint32_t i = 0; i < 8; ++i) SetBufByte(kIds + i, static_cast<std::uint8_t>(0x31 + i));
    struct Case {
        std::uint8_t cfg8, cfg9;
    } cases[] = {{0x0F, 0xC0}, {0x0D, 0xC0}, {0x00, 0x00}, {0x0F, 0x80}};
    const std::uint8_t k20Masks[14] = {0, 0xCF, 0x1F, 0x1F, 0, 0x8F, 0xC5, 0, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};
    for (const Case& c : cases) {
        for (std::uint32_t i = 0; i < 14; ++i) SetBufByte(kCfg + i, static_cast<std::uint8_t>(0xF0 | i));
        SetBufByte(kCfg + 8, c.cfg8);
        SetBufByte(kCfg + 9, c.cfg9);
        std::uint32_t want = 0;
        const std::uint32_t ranges[5][2] = {
            {0, 0x7FF}, {0x800, 0x1FFF}, {0x2000, 0x3FFF}, {0x4000, 0x5FFF}, {0x6000, 0x7FFF}};
        for (int b = 0; b < 5; ++b) {
            const bool open = b == 0 ? (c.cfg9 & 0x40) : (c.cfg8 & (1 << (b - 1)));
            if (open)
                for (std::uint32_t a = ranges[b][0]; a <= ranges[b][1]; ++a) want += Pattern(a);
        }
        for (std::uint32_t i = 0; i < 14; ++i) want += GetBufByte(kCfg + i) & k20Masks[i];
        if ((c.cfg9 & 0x40) == 0 || (c.cfg8 & 0x0F) != 0x0F)
            for (std::uint32_t i = 0; i < 8; ++i) want += (0x31 + i) & 0x0F;
        EXPECT_EQ(SumPic18Fx(), want) << int(c.cfg8) << " " << int(c.cfg9);
    }
}

TEST(Pic18FxRows, EveryPartHasItsVariantsAndTheK20IdsAreDistinct) {
    DeviceList.clear();
    cSelDevSetup setup;
    RegDevP18F2xK20(setup);
    EXPECT_EQ(DeviceList.size(), 24u * 6u) << "DIP28, SOIC28, SSOP28, QFN28, DIP40, TQFP44";
    std::set<std::uint32_t> ids;
    for (const auto& e : DeviceList) {
        EXPECT_EQ(e.Algo, 485u);
        EXPECT_EQ(e.DataWidth, 16);
        ids.insert(e.DevId);
    }
    EXPECT_EQ(ids.size(), 24u) << "PIC18F26K20 no longer shares 0x2040 with the PIC18F45K20";
    DeviceList.clear();
}

}  // namespace
}  // namespace fennick::test
