// Large-page parallel NAND on the USB programmers, both generations: the
// chip model carries factory-bad blocks 3, 5 and 930; every bad-block method
// is run end to end, and no operation may erase or program a factory-bad
// block (the model records that as harm, which Run checks).
#include "algo/nand/nand_mx30lf.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "algo/nand/nand_flash.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "platform/file_io.h"
#include "sim/chip_model.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

constexpr std::uint32_t kBlockBytes = 2048 * 64;  // data only
constexpr int kRangeBlocks = 12;                  // blocks 0..11 hold bad blocks 3 and 5
constexpr int kReservoir = 918;                   // default of a 1024-block part

std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>((a * 131 + (a >> 11)) ^ 0xA5); }

class NandMx30lf : public FamilyBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
        const DeviceEntry* dev = FindDevice("MX30LF1G08AA");
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, GetParam())) << ui.LogText();
        Init_Nand389(1);
        svNandBlockStart.Set(0);
        svNandBlockEnd.Set(kRangeBlocks - 1);
    }
    // The buffer holds `blocks` blocks of the pattern, the rest of the range blank.
    std::vector<std::uint8_t> FillImage(int blocks) {
        std::vector<std::uint8_t> image(kRangeBlocks * kBlockBytes, 0xFF);
        for (std::uint32_t a = 0; a < static_cast<std::uint32_t>(blocks) * kBlockBytes; ++a) image[a] = Pattern(a);
        PutBuffer(image);
        return image;
    }
    void PutBuffer(const std::vector<std::uint8_t>& image) {
        for (std::uint32_t a = 0; a < image.size(); ++a) SetBufByte(a, image[a]);
        SetBufPage(0);
    }
    std::vector<std::uint8_t> Buffer(std::size_t n) {
        std::vector<std::uint8_t> out(n);
        for (std::uint32_t a = 0; a < n; ++a) out[a] = GetBufByte(a);
        SetBufPage(0);
        return out;
    }
    void ClearBuffer(std::size_t n) { PutBuffer(std::vector<std::uint8_t>(n, 0)); }
};

// Skip and reservoir: erase, blank check, program, verify and a read into a
// cleared buffer give the image back.
TEST_P(NandMx30lf, EachLogicalMethodGivesTheImageBack) {
    for (int method : {0, 1}) {
        SCOPED_TRACE(method ? "reservoir" : "skip");
        svNandAlgorithm.Set(static_cast<std::uint8_t>(method));
        // Skipping two bad blocks leaves room for ten blocks of data in the range.
        const auto image = FillImage(method == 0 ? kRangeBlocks - 2 : kRangeBlocks);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        ClearBuffer(image.size());
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        const std::size_t used = method == 0 ? (kRangeBlocks - 2) * kBlockBytes : image.size();
        EXPECT_EQ(Buffer(used), std::vector<std::uint8_t>(image.begin(), image.begin() + used));
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty()) << (trace->Errors().empty() ? "" : trace->Errors().front());
    }
}

// The chip keeps only the pages written: its image after ten blocks is a
// small part of the 1 Gbit array, and it loads back as it was saved.
TEST_P(NandMx30lf, TheChipImageHoldsOnlyWrittenPages) {
    if (GetParam() != 8) GTEST_SKIP() << "the chip is the same on every model";
    svNandAlgorithm.Set(0);
    FillImage(kRangeBlocks - 2);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    board->SaveChip();
    const auto image = ReadWholeFile(board->Sock().imageFile, 1u << 30);
    ASSERT_TRUE(image);
    const std::size_t pages = 10 * 64;
    EXPECT_EQ(image->size(), 8 + pages * (4 + 2112));
    auto copy = sim::MakeChipModel("MX30LF1G08AA");
    copy->LoadImage(*image);
    EXPECT_EQ(copy->SaveImage(), *image);
    EXPECT_TRUE(Chip().empty());
}

// After a reservoir program, a physical read shows where the data went:
// bad blocks 3 and 5 stay erased, their data lie in reservoir blocks 918 and
// 919; physical mode itself refuses to program.
TEST_P(NandMx30lf, ThePhysicalReadShowsTheReservoirBlocks) {
    svNandAlgorithm.Set(1);
    const auto image = FillImage(kRangeBlocks);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();

    svNandAlgorithm.Set(2);
    ClearBuffer(image.size());
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const auto physical = Buffer(image.size());
    const auto block = [](const std::vector<std::uint8_t>& v, int b) {
        return std::vector<std::uint8_t>(v.begin() + b * kBlockBytes, v.begin() + (b + 1) * kBlockBytes);
    };
    EXPECT_EQ(block(physical, 2), block(image, 2));
    EXPECT_EQ(block(physical, 3), std::vector<std::uint8_t>(kBlockBytes, 0xFF));
    EXPECT_EQ(block(physical, 11), block(image, 11));

    svNandBlockStart.Set(kReservoir);
    svNandBlockEnd.Set(kReservoir + 1);
    ClearBuffer(2 * kBlockBytes);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const auto reservoir = Buffer(2 * kBlockBytes);
    EXPECT_EQ(block(reservoir, 0), block(image, 3));
    EXPECT_EQ(block(reservoir, 1), block(image, 5));

    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Can not program with read physical mode.")) << ui.LogText();
}

// Skipped blocks push the image's tail past the range: when that tail holds
// data, program and verify fail instead of dropping it.
TEST_P(NandMx30lf, DataPushedPastTheRangeFailProgramAndVerify) {
    svNandAlgorithm.Set(0);
    FillImage(kRangeBlocks);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("were not programmed")) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("were not verified")) << ui.LogText();
}

// The bad-block list of the option dialog's button.
TEST_P(NandMx30lf, TheBadBlockListNamesTheFactoryBadBlocks) {
    // As the dialog's button does: the device's logic, a fresh step, the routine.
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    ASSERT_EQ(ShowBadBlocksNand389(), 1) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn()) << PoweredPins();
    for (const char* line :
         {" Bad block found! Block No.:3 Address:60000", " Bad block found! Block No.:5 Address:A0000",
          " Bad block found! Block No.:930 Address:7440000", " Bad block count :3"})
        EXPECT_TRUE(ui.LogHas(line)) << line << "\n" << ui.LogText();
}

// Refusals before power-up, and the scan's limit.
TEST_P(NandMx30lf, SettingsAndLimitsAreChecked) {
    svNandBlockStart.Set(5);
    svNandBlockEnd.Set(4);
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Device start block number must be smaller than end block number.")) << ui.LogText();

    // Typed block numbers past the chip, and variants without a geometry row.
    svNandBlockStart.Set(0);
    svNandBlockEnd.Set(NandGeomOf(SubAlgo).blocks);
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Wrong setting.")) << ui.LogText();
    svNandBlockEnd.Set(kRangeBlocks - 1);
    const auto own = SubAlgo;
    for (int sub : {1, 3, 200}) {
        ui.log.clear();
        SubAlgo = static_cast<std::uint8_t>(sub);
        EXPECT_EQ(Run(kCmdRead), -1) << sub;
        EXPECT_TRUE(ui.LogHas("Wrong setting.")) << sub << ui.LogText();
        EXPECT_FALSE(board->AnySupplyOn());
    }
    SubAlgo = own;

    svNandAlgorithm.Set(1);
    svNandBlockEnd.Set(1023);  // cut to 999: more than 40 bad blocks would not fit behind it
    svNandReservoirStart.Set(1000);
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Start value error in reservoir block.")) << ui.LogText();

    svNandBlockEnd.Set(kRangeBlocks - 1);
    svNandAlgorithm.Set(0);
    svNandMaxBadBlock.Set(2);
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_TRUE(ui.LogHas("Too many invalid block(2).")) << ui.LogText();
}

// A package without a pin map or socket scheme keeps nothing of the device
// before: the operation is refused before any supply is on.
TEST_P(NandMx30lf, APackageWithoutPinsIsRefusedUnpowered) {
    constexpr std::int16_t kDip28 = 198;
    CurDev.PinStyle = kDip28;
    const auto switchedOn = [this] {
        return std::count_if(trace->Events().begin(), trace->Events().end(),
                             [](const sim::TraceEvent& e) { return e.kind == sim::TraceKind::Switch && e.b == 1; });
    };
    const auto before = switchedOn();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Wrong pin info")) << ui.LogText();
    EXPECT_EQ(switchedOn(), before);
}

TEST_P(NandMx30lf, TheIdentifierComesFromTheChip) {
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    IdRd = IdRd2 = 0;
    ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
    EXPECT_EQ(IdRd, 0xC2);
    EXPECT_EQ(IdRd2, 0xF1);
    EXPECT_FALSE(board->AnySupplyOn()) << PoweredPins();
}

// Model 5: the scheme path of the second generation; model 8: the bus engine.
INSTANTIATE_TEST_SUITE_P(Models, NandMx30lf, ::testing::Values(5, 8));

// The address cycles of the large-page layout.
TEST(NandAddress, RowAndColumnCyclesOfALargePage) {
    ResetCurrentDevice();
    CurDev.DataWidth = 8;
    cNandFlash f;
    ASSERT_TRUE(f.SetGeometry(NandGeomOf(72), true));
    const std::uint64_t a = f.AddressOf(1234, 17);
    EXPECT_THAT(f.AddressCycles(a, 0),
                ::testing::ElementsAre(0, 0, (1234 * 64 + 17) & 0xFF, ((1234 * 64 + 17) >> 8) & 0xFF,
                                       ((1234 * 64 + 17) >> 16) & 1));
    EXPECT_THAT(f.AddressCycles(a, 5), ::testing::ElementsAre((1234 * 64 + 17) & 0xFF, ((1234 * 64 + 17) >> 8) & 0xFF,
                                                              ((1234 * 64 + 17) >> 16) & 1));
    EXPECT_FALSE(f.SetGeometry(NandGeomOf(0), true));   // no geometry: refused
    EXPECT_FALSE(f.SetGeometry(NandGeomOf(82), true));  // past the table
}

// The cycles of the other layouts: small pages (one column cycle) and 16-bit
// devices (columns counted in words, so the row starts a bit lower).
TEST(NandAddress, SmallPagesAndWideDevices) {
    struct Case {
        int width, sub;
        std::vector<int> shifts;  // one cycle per shift; the first column cycle of a large page is masked
    };
    const Case cases[] = {
        {8, 6, {0, 9, 17, 25}},   // 512-byte pages, four cycles
        {8, 4, {0, 9, 17}},       // 512-byte pages, three cycles
        {16, 6, {0, 8, 16, 24}},  // 16-bit small pages
        {16, 8, {0, 8, 11, 19}},  // 16-bit, 2048-byte pages
    };
    for (const Case& c : cases) {
        ResetCurrentDevice();
        CurDev.DataWidth = static_cast<std::uint8_t>(c.width);
        cNandFlash f;
        ASSERT_TRUE(f.SetGeometry(NandGeomOf(c.sub), true));
        const std::uint64_t a = f.AddressOf(301, 5);
        std::vector<std::uint8_t> want;
        for (std::size_t i = 0; i < c.shifts.size(); ++i) {
            std::uint64_t v = a >> c.shifts[i];
            if (f.BigPage && i == 1) v &= 0x0F;
            want.push_back(static_cast<std::uint8_t>(v));
        }
        EXPECT_EQ(f.AddressCycles(a, 0), want) << c.width << "-bit, sub-algorithm " << c.sub;
    }
}

// The socket pins of every map: IO0..IO15, CE#, RE#, WE#, ALE, CLE, WP#,
// R/B#, VCC, VSS, extra input (0 / 255 not connected).
TEST(NandPins, EveryMapPutsEachLineOnItsPin) {
    constexpr int X = 255;
    struct Case {
        int adapter, width;
        std::array<int, 26> pins;
    };
    const Case cases[] = {
        {0, 8, {29, 30, 31, 32, 41, 42, 43, 44, 0, 0, 0, 0, 0, 0, 0, 0, 9, 8, 18, 17, 16, 19, 7, 37, 36, 35}},
        {0, 16, {26, 28, 30, 32, 40, 42, 44, 46, 27, 29, 31, 33, 41, 43, 45, 47, 9, 8, 18, 17, 16, 19, 7, 37, 25, X}},
        {10000, 8, {33, 34, 35, 36, 40, 41, 42, 43, 0, 0, 0, 0, 0, 0, 0, 0, 31, 25, 10, 14, 44, 11, X, 38, 27, X}},
        {311, 8, {32, 33, 34, 37, 39, 42, 43, 47, 0, 0, 0, 0, 0, 0, 0, 0, 31, 25, 10, 14, 44, 11, 24, 38, 27, X}},
        {322, 8, {32, 33, 34, 37, 39, 43, 42, 47, 0, 0, 0, 0, 0, 0, 0, 0, 31, 25, 10, 14, 44, 11, 24, 38, 27, X}},
    };
    for (const Case& c : cases) {
        ResetCurrentDevice();
        CurDev.DataWidth = static_cast<std::uint8_t>(c.width);
        CurDev.AdtNo = static_cast<std::uint32_t>(c.adapter);
        CurDev.PinStyle = 227;  // TSOP, 48 pins
        cNandFlash f;
        ASSERT_EQ(f.SetPinMap(), 1) << c.adapter;
        for (std::size_t i = 0; i < c.pins.size(); ++i)
            EXPECT_EQ(f.PinMap[i], c.pins[i]) << "adapter " << c.adapter << ", " << c.width << "-bit, slot " << i;
    }
}

}  // namespace
}  // namespace fennick::test
