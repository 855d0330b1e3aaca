// The LPC2xxx boot-loader record against a target that plays the chip's
// boot loader and the uploaded bus loader: the dialogue's UU lines and sum,
// program / verify / read round trips over the whole 128 KB, erase, the part
// id, a read range that starts inside the flash, a stuck bit, and the
// vector checksum that the option dialog sets.
#include "algo/mcu/lpc2xxx_boot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"
#include "hw/data_items.h"

namespace fennick::test {
namespace {

using ::testing::HasSubstr;

TEST(Lpc2xxxDialogue, UuLinesAndSumFollowTheImage) {
    const std::uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(Lpc2xxxUuLine(abc, 3), "#86)C");
    const std::uint8_t zeros[] = {0, 0, 0};
    EXPECT_EQ(Lpc2xxxUuLine(zeros, 3), "#````");
    std::vector<std::uint8_t> image(720);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 37 + 5);
    const auto lines = Lpc2xxxDialogue(image);
    ASSERT_EQ(lines.size(), 5u + 16u + 2u);
    EXPECT_EQ(lines[0].text, "?");
    EXPECT_EQ(lines[4].text, "W 1073742336 720");
    for (std::size_t i = 5; i < 21; ++i) {
        EXPECT_EQ(lines[i].text.size(), 61u) << "length character and 60 of data";
        EXPECT_EQ(lines[i].text[0], 'M');
        EXPECT_EQ(lines[i].waitUs, 10000u);
    }
    EXPECT_EQ(lines[21].text, std::to_string(std::accumulate(image.begin(), image.end(), 0u)));
    EXPECT_EQ(lines[22].text, "G 1073743036 A");
    EXPECT_EQ(Lpc2xxxSectorBlocks(7) * 8 + Lpc2xxxSectorBlocks(8) * 3, 128u) << "KB";
}

class Lpc2xxx : public CatalogueBench {
protected:
    void SetUp() override {
        CatalogueBench::SetUp();
        Use("LPC2134");
        Range(0, 0x1FFFF);
    }
    void Fill() {
        for (std::uint32_t a = 0; a < 0x20000; ++a) {
            if (a % 0x10000 == 0) SetBufPage(a);
            Buffer8[a & 0xFFFF] = static_cast<std::uint8_t>(a * 13 + (a >> 9) + 3);
        }
    }
};

TEST_P(Lpc2xxx, ProgramVerifyReadRoundTripOverTheWholeFlash) {
    Fill();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t a : {0u, 0x0FFFu, 0x8000u, 0x1FFFFu}) EXPECT_EQ(Chip()[a], GetBufByte(a)) << std::hex << a;
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    FillBuf(0, 0x1FFFF, 0x00);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(0x12345), Chip()[0x12345]);
    EXPECT_EQ(GetBufByte(0x1FFFF), Chip()[0x1FFFF]);
    faults->stuckBitAddr = 0x4321;
    faults->stuckBitMask = static_cast<std::uint8_t>(~Chip()[0x4321] & (Chip()[0x4321] + 1));
    EXPECT_EQ(Run(kCmdVerify), -1) << "a stuck bit in the chip";
    faults->stuckBitMask = 0;
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

// The loader streams from 0: a range that starts further up still reads
// each byte into its own place.
TEST_P(Lpc2xxx, ReadFromInsideTheFlashKeepsAddresses) {
    for (std::uint32_t a = 0; a < 0x20000; ++a) Chip()[a] = static_cast<std::uint8_t>(a ^ (a >> 8));
    FillBuf(0, 0x1FFFF, 0x00);
    Range(0x1234, 0x1300);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(0x1234), Chip()[0x1234]);
    EXPECT_EQ(GetBufByte(0x1300), Chip()[0x1300]);
    EXPECT_EQ(GetBufByte(0x1233), 0x00) << "nothing below the range";
}

// A part whose code read protection disables the boot loader's go command
// never runs the loader: the bus stays released and reads FFh, so the part
// id does not match and nothing is read or erased.
TEST_P(Lpc2xxx, ReadProtectedPartGivesNothingAway) {
    for (std::uint32_t a = 0; a < 0x400; ++a) Chip()[a] = static_cast<std::uint8_t>(a);
    const std::uint8_t crp[] = {0x21, 0x43, 0x65, 0x87};
    std::copy(std::begin(crp), std::end(crp), Chip().begin() + 0x1FC);
    InitOpState();
    ASSERT_EQ(RdIdLpc2xxx(), 1) << ui.LogText();
    EXPECT_EQ(IdRd, 0xFFFF);
    FillBuf(0, 0x1FFFF, 0x00);
    Range(0, 0x3FF);
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Incorrect device ID.")) << ui.LogText();
    EXPECT_EQ(GetBufByte(0x123), 0x00);
    Run(kCmdErase);
    EXPECT_EQ(Chip()[0x123], 0x23) << "the protected part is untouched";
}

TEST_P(Lpc2xxx, ReadIdGivesBothHalvesOfThePartId) {
    InitOpState();
    ASSERT_EQ(RdIdLpc2xxx(), 1) << ui.LogText();
    EXPECT_EQ(IdRd, 0x0002);
    EXPECT_EQ(IdRd2, 0xFF12);
    EXPECT_FALSE(board->AnySupplyOn());
}

// A missing loader item stops the operation before anything is powered.
TEST_P(Lpc2xxx, AMissingLoaderIsRefusedUnpowered) {
    SetDataItemReader([](int item) -> std::optional<std::vector<std::uint8_t>> {
        auto v = ReadDatItem(item);
        if (item == kItemLpc2xxxLoader || v.size() <= 4) return std::nullopt;
        return v;
    });
    trace->Clear();
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    EXPECT_THAT(ui.LogText(), HasSubstr("LPC2xxx bus loader"));
    for (const auto& e : trace->Events()) EXPECT_NE(e.kind, sim::TraceKind::Switch) << e.text;
}

TEST_P(Lpc2xxx, AutoRunSumMakesTheVectorsAddUpToZero) {
    SetBufPage(0);
    for (int i = 0; i < 8; ++i) Buffer32[i] = 0xEA000000u;
    SetAutoRunSumLpc2xxx();
    EXPECT_EQ(Buffer32[5], 0x9A000000u);
    std::fill_n(Buffer8, 32, 0xFF);
    SetAutoRunSumLpc2xxx();
    EXPECT_EQ(Buffer32[5], 0x00000007u);
    std::uint32_t sum = 0;
    for (int i = 0; i < 8; ++i) sum += Buffer32[i];
    EXPECT_EQ(sum, 0u);
    EXPECT_THAT(ui.LogText(), HasSubstr("data changed at addr 0x14 - 0x17"));
    EXPECT_THAT(ui.LogText(), HasSubstr("set 'Auto-Run After Reset'"));
}

INSTANTIATE_TEST_SUITE_P(Models, Lpc2xxx, ::testing::Values(4));

}  // namespace
}  // namespace fennick::test
