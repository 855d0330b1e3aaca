// Large-page parallel NAND on the socket-scheme path of the USB models:
// the two-block family (bad blocks skipped, every good block erased) and the
// whole-part family without bad-block handling. The chip models carry
// factory-bad blocks; Run checks that none is erased or programmed.
#include "algo/nand/nand_scheme_large_page.h"

#include <fmt/printf.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>((a * 37 + (a >> 9)) ^ 0xC3); }

class NandScheme : public FamilyBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
    }
    void Select(const char* name) {
        const DeviceEntry* dev = FindDeviceOn(name, GetParam());
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, GetParam())) << ui.LogText();
    }
    std::vector<std::uint8_t> Image(std::size_t n, std::size_t data) {
        std::vector<std::uint8_t> image(n, 0xFF);
        for (std::uint32_t a = 0; a < data; ++a) image[a] = Pattern(a);
        for (std::uint32_t a = 0; a < image.size(); ++a) SetBufByte(a, image[a]);
        SetBufPage(0);
        return image;
    }
    std::vector<std::uint8_t> Buffer(std::size_t n) {
        std::vector<std::uint8_t> out(n);
        for (std::uint32_t a = 0; a < n; ++a) out[a] = GetBufByte(a);
        SetBufPage(0);
        return out;
    }
    void Clear(std::size_t n) {
        for (std::uint32_t a = 0; a < n; ++a) SetBufByte(a, 0);
        SetBufPage(0);
    }
    std::vector<std::pair<int, int>> Writes() const {
        std::vector<std::pair<int, int>> w;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Write) w.emplace_back(e.a, e.b);
        return w;
    }
};

// Two-block family: block 1 of the 4 Gbit models is factory-bad, so only
// block 0 (pages with their spare areas) takes data; the 8 Gbit part with 4 KB
// pages fills both. One 4 Gbit part sits in the 63-ball package (socket
// scheme 1). The image keeps each block's factory-mark column blank,
// and a read into a cleared buffer gives it back whole.
struct TwoBlockPart {
    const char* name;
    std::size_t page, blockBytes;
    int goodBlocks;
};
constexpr TwoBlockPart kTwoBlockParts[] = {{"K9F4G08U0D", 2048, 2112u * 64, 1},
                                           {"K9F8G08U0M", 4096, 4224u * 64, 2},
                                           {"MT29F4G08ABADAH4", 2048, 2112u * 64, 1}};

TEST_P(NandScheme, TheFirstTwoBlocksRoundTripPastABadBlock) {
    for (const TwoBlockPart& c : kTwoBlockParts) {
        SCOPED_TRACE(c.name);
        Select(c.name);
        const std::size_t bytes = c.blockBytes * static_cast<std::size_t>(c.goodBlocks);
        auto image = Image(2 * c.blockBytes, bytes);  // nothing of an earlier part behind the data
        image.resize(bytes);
        // The mark column of the first two pages of each block stays blank.
        const std::size_t pageBytes = c.blockBytes / 64;
        for (int b = 0; b < c.goodBlocks; ++b)
            for (std::size_t p = 0; p < 2; ++p) {
                const std::size_t at = b * c.blockBytes + p * pageBytes + c.page;
                image[at] = 0xFF;
                SetBufByte(static_cast<std::uint32_t>(at), 0xFF);
            }
        SetBufPage(0);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        Clear(2 * c.blockBytes);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_TRUE(Buffer(bytes) == image) << "the read-back differs from the image";
        // Another buffer fails the verify at the changed byte.
        constexpr std::uint32_t kChanged = 0x1A2B3;
        SetBufByte(kChanged, static_cast<std::uint8_t>(image[kChanged] ^ 0x01));
        SetBufPage(0);
        ASSERT_EQ(Run(kCmdVerify), -1);
        EXPECT_TRUE(ui.LogHas("  Chip addr:001A2B3h  data:" + fmt::sprintf("%02Xh", image[kChanged]))) << ui.LogText();
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty()) << (trace->Errors().empty() ? "" : trace->Errors().front());
    }
}

// An image whose first page of a block marks that block bad (it would read as
// bad from then on, and every read and verify pass over it), and image data
// that the bad block pushes out of the two blocks, fail before a false "ok".
TEST_P(NandScheme, TheTwoBlockFamilyRefusesMarksAndDroppedData) {
    const TwoBlockPart& c = kTwoBlockParts[0];
    Select(c.name);
    auto image = Image(c.blockBytes, c.blockBytes);
    ASSERT_NE(image[c.page], 0xFF);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Invalid image file.")) << ui.LogText();
    EXPECT_EQ(board->Sock().chip->SaveImage().size(), 8u) << "nothing is written";
    // The parts mark a bad block in its first or its second page.
    SetBufByte(static_cast<std::uint32_t>(c.page), 0xFF);
    SetBufPage(0);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(board->Sock().chip->SaveImage().size(), 8u) << "nothing is written";

    // Block 1 is bad: the second block of the buffer has nowhere to go.
    Image(2 * c.blockBytes, 0);
    SetBufByte(static_cast<std::uint32_t>(c.blockBytes + 7), 0x5A);
    SetBufPage(0);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(
        ui.LogHas("-Bad blocks pushed the image data from 21007h on past the last block: they were not "
                  "programmed."))
        << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("they were not verified.")) << ui.LogText();
}

TEST_P(NandScheme, TheBadBlockListOfTheTwoBlockFamily) {
    Select("K9F4G08U0D");
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    trace->KeepRegisterAccess(true);
    trace->Clear();
    ASSERT_EQ(ShowBadBlocksNand506(), 1) << ui.LogText();
    trace->KeepRegisterAccess(false);
    // The scan reads the second page too: block 0, row 1, from column 0.
    const auto w = Writes();
    const std::vector<std::pair<int, int>> page1{{3, 47}, {1, 0x00}, {1, 0x00}, {1, 0x01}, {1, 0x00}, {1, 0x00}};
    EXPECT_NE(std::search(w.begin(), w.end(), page1.begin(), page1.end()), w.end());
    EXPECT_FALSE(board->AnySupplyOn()) << PoweredPins();
    for (const char* line :
         {" Bad block found! Block No.:1 Address:20000", " Bad block found! Block No.:5 Address:A0000",
          " Bad block found! Block No.:3800 Address:1DB00000", " Bad block count :3"})
        EXPECT_TRUE(ui.LogHas(line)) << line << "\n" << ui.LogText();
}

// Whole-part family: erase, blank check, program, verify and read of every
// block, on parts of 512 and 1024 blocks of 8-bit pages and on the 16-bit
// parts (1024-word pages) behind the logic that leads IO8-IO15. Each round
// trip puts data at both ends of the part, and a stuck bit fails the verify
// at its address.
struct WholePart {
    const char* name;
    std::uint32_t blocks;
    bool wide;
};
constexpr WholePart kWholeParts[] = {{"W29N01HV(RAW)", 1024, false},
                                     {"MX30LF1208AA(RAW)", 512, false},
                                     {"NAND512X16-2K(RAW)", 512, true},
                                     {"K9F1G16U0B(RAW)", 1024, true}};

TEST_P(NandScheme, WholePartsRoundTrip) {
    for (const WholePart& c : kWholeParts) {
        SCOPED_TRACE(c.name);
        Select(c.name);
        constexpr std::uint32_t kBlock = 2048 * 64;  // buffer bytes a block, also of 1024-word pages
        std::vector<std::uint8_t> image(c.blocks * kBlock, 0xFF);
        for (std::uint32_t a = 0; a < 2 * kBlock; ++a) image[a] = Pattern(a);
        for (std::uint32_t a = 0; a < kBlock; ++a) image[(c.blocks - 1) * kBlock + a] = Pattern(a + 7);
        auto put = [&image] {
            for (std::uint32_t a = 0; a < image.size(); ++a) SetBufByte(a, image[a]);
            SetBufPage(0);
        };
        put();
        svVfyAfterPgm.Set(1);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        Clear(image.size());
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_TRUE(Buffer(image.size()) == image) << "the read-back differs from the image";
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty()) << (trace->Errors().empty() ? "" : trace->Errors().front());
        // Page 1, unit 5: a byte of the chip's page with its spare, and the
        // buffer's unit 2048 + 5 (8-bit) or 1024 + 5 (16-bit, its low byte).
        svVfyAfterPgm.Set(0);
        put();
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        const std::uint32_t unit = (c.wide ? 1024 : 2048) + 5;
        const std::uint32_t bufByte = c.wide ? 2 * unit : unit;
        faults->stuckBitAddr = 2112 + (c.wide ? 10 : 5);
        const std::uint8_t p = image[bufByte];
        faults->stuckBitMask = static_cast<std::uint8_t>(~p & (p + 1));
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdVerify), -1);
        EXPECT_TRUE(ui.LogHas(fmt::sprintf("  Chip addr:%07Xh", unit))) << ui.LogText();
        faults->stuckBitMask = 0;
    }
}

// The 16-bit parts need the logic that leads their upper data lines, and a
// part in the 63-ball package the scheme of its adapter: on the TSOP-48
// wiring either chip is out of reach.
TEST_P(NandScheme, SixteenBitPartsAreReachedOnlyWithTheirUpperDataLines) {
    Select("K9F1G16U0B(RAW)");
    CurDev.DownNo = 389;
    ASSERT_EQ(HwFunc.DownLogic(389), 1);
    InitOpState();
    IdRd = IdRd2 = 0;
    ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
    EXPECT_NE(IdRd2, 0xC1);
    Select("K9F1G16U0B(RAW)");
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
    EXPECT_EQ(IdRd, 0xEC);
    EXPECT_EQ(IdRd2, 0xC1);
    EXPECT_FALSE(board->AnySupplyOn()) << PoweredPins();

    Select("MT29F4G08ABADAH4");
    CurDev.PinStyle = 227;  // TSOP-48: scheme 0
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    IdRd = IdRd2 = 0;
    ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
    EXPECT_NE(IdRd2, 0xDC);
    EXPECT_FALSE(board->AnySupplyOn()) << PoweredPins();
}

// The erase's row cycles on the wire, and on a 2048-block part the upper
// half erased too (the third row cycle), of 8-bit and of 16-bit pages (whose
// blocks take the same buffer bytes and the same rows).
TEST_P(NandScheme, TheEraseSendsTheThirdRowCycleToLargeParts) {
    for (const char* name : {"W29N01HV(RAW)", "W29N02GV(RAW)", "MT29F2G16ABAEA(RAW)"}) {
        SCOPED_TRACE(name);
        Select(name);
        const bool big = std::string(name) != "W29N01HV(RAW)";
        const std::uint32_t upper = big ? 1500 : 1000;
        constexpr std::uint32_t kBlock = 2048 * 64;
        for (std::uint32_t a = 0; a < kBlock; ++a) SetBufByte(upper * kBlock + a, Pattern(a));
        SetBufPage(0);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        trace->KeepRegisterAccess(true);
        trace->Clear();
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        trace->KeepRegisterAccess(false);
        EXPECT_EQ(board->Sock().chip->SaveImage().size(), 8u) << "pages left after the erase";
        const auto w = Writes();
        // Block 1: byte address 2 x 64 x 2048 = 40000h; rows A >> 12, A >> 20 (, A >> 28).
        // 16-bit: 2 x 64 x 1024 = 20000h; rows A >> 11, A >> 19, A >> 27, the same bytes.
        std::vector<std::pair<int, int>> erase{{3, 79}, {2, 0}, {1, 0x60}, {3, 15}, {3, 47}, {1, 0x40}, {1, 0x00}};
        if (big) erase.emplace_back(1, 0x00);
        erase.insert(erase.end(), {{3, 15}, {3, 79}, {2, 0}, {1, 0xD0}, {3, 15}, {14, 0x80}, {14, 0}});
        EXPECT_NE(std::search(w.begin(), w.end(), erase.begin(), erase.end()), w.end());
    }
}

// The whole-part family powers the part at its own supply (3.3 V), never
// at a fixed 2.4 V below the part's operating range.
TEST_P(NandScheme, WholePartsRunAtTheirOwnSupply) {
    Select("W29N01HV(RAW)");
    for (int op : {kCmdRead, kCmdErase}) {
        SCOPED_TRACE(op);
        trace->Clear();
        ASSERT_EQ(Run(op), 1) << ui.LogText();
        int top = 0;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Supply) top = std::max(top, e.b);
        EXPECT_EQ(top, 3300);
    }
}

TEST_P(NandScheme, UnlistedVariantsAreRefusedUnpowered) {
    Select("W29N01HV(RAW)");
    for (int sub : {3, 9}) {
        SubAlgo = sub;
        EXPECT_EQ(Run(kCmdRead), -1);
        EXPECT_TRUE(ui.LogHas("-No geometry for this device (SubAlgo " + std::to_string(sub) + ").")) << ui.LogText();
    }
    Select("K9F4G08U0D");
    SubAlgo = 2;
    EXPECT_EQ(Run(kCmdErase), -1);
    SubAlgo = 0;
    CurDev.PinStyle = 198;  // DIP-28
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Wrong pin info")) << ui.LogText();
}

TEST_P(NandScheme, TheIdentifiersComeFromTheChips) {
    for (const auto& [name, dev] : {std::pair{"K9F8G08U0M", 0xD3}, std::pair{"W29N02GV(RAW)", 0xDA},
                                    std::pair{"MT29F2G16ABAEA(RAW)", 0xCA}, std::pair{"MT29F4G08ABADAH4", 0xDC}}) {
        Select(name);
        ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        InitOpState();
        IdRd = IdRd2 = 0;
        ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
        EXPECT_EQ(IdRd2, dev) << name;
        EXPECT_FALSE(board->AnySupplyOn()) << PoweredPins();
    }
}

INSTANTIATE_TEST_SUITE_P(Models, NandScheme, ::testing::Values(4, 5));

}  // namespace
}  // namespace fennick::test
