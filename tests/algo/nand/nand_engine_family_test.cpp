// Parallel NAND on the bus-engine programmers (models 8 and 9): the chip
// model carries factory-bad blocks 3, 5 and 930 (1 Gbit) or 1900 (2 Gbit);
// each bad-block policy runs end to end, no operation erases or programs a
// factory-bad block (the model records that as harm, which Run checks), and
// the engine's own steps show in the register trace.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "algo/nand/nand_engine.h"
#include "algo/nand/nand_engine_family.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/nand_geometry.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

constexpr std::uint32_t kBlockBytes = 2048 * 64;  // data only
constexpr int kRangeBlocks = 12;                  // blocks 0..11 hold bad blocks 3 and 5

std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>((a * 131 + (a >> 11)) ^ 0x5A); }

class NandEngine : public FamilyBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
        Select("K9F1G08U0D");
    }
    // The record's own row of the name (another family may list it too).
    static const DeviceEntry* Row566(const std::string& name, int model) {
        const DeviceEntry* found = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == name && e.Algo == 566 && (e.Models & ModelBit(model)) && IsDevSupportedOn(e, model))
                found = &e;
        return found;
    }
    void Select(const char* name) {
        const DeviceEntry* dev = Row566(name, GetParam());
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, GetParam())) << ui.LogText();
        Init_SMX30xxY2_566(1);
        svNd_UseSpare.Set(0);
        svNd_BlockStart.Set(0);
        svNd_BlockLast.Set(kRangeBlocks - 1);
    }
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
    // Erase, blank check, program, verify, and a read into a cleared buffer
    // that gives the image's first `used` bytes back.
    void RoundTrip(const std::vector<std::uint8_t>& image, std::size_t used) {
        PutBuffer(image);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        PutBuffer(std::vector<std::uint8_t>(image.size(), 0));
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_TRUE(Buffer(used) == std::vector<std::uint8_t>(image.begin(), image.begin() + used)) << "read back";
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty()) << (trace->Errors().empty() ? "" : trace->Errors().front());
    }
    long SwitchedOn() const {
        return std::count_if(trace->Events().begin(), trace->Events().end(),
                             [](const sim::TraceEvent& e) { return e.kind == sim::TraceKind::Switch && e.b == 1; });
    }
};

// Skip and replace: erase, blank check, program, verify and a read into a
// cleared buffer give the image back; replaced blocks land in the reserved area.
TEST_P(NandEngine, EachPolicyGivesTheImageBack) {
    for (int policy : {kNdAlgoSkip, kNdAlgoReplace}) {
        SCOPED_TRACE(policy == kNdAlgoSkip ? "skip" : "replace");
        svNd_Algorithm.Set(static_cast<std::uint8_t>(policy));
        svNd_ReplaceStart.Set(1000);
        const int blocks = policy == kNdAlgoSkip ? kRangeBlocks - 2 : kRangeBlocks;
        RoundTrip(FillImage(blocks), static_cast<std::size_t>(blocks) * kBlockBytes);
    }
    // The replacements of bad blocks 3 and 5 are the first good blocks from 1000 on.
    EXPECT_TRUE(ui.LogHas(" Invalid block replaced. (block no.:3 replace to 1000)")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(" Invalid block replaced. (block no.:5 replace to 1001)")) << ui.LogText();
}

// Skip: bad blocks 3 and 5 push the range's last two buffer blocks past
// blocks 0..11. Image data there fail the program and the verify (the
// message names the first such byte); blank data pass.
TEST_P(NandEngine, ImageDataPushedPastTheRangeFailProgramAndVerify) {
    svNd_Algorithm.Set(kNdAlgoSkip);
    std::vector<std::uint8_t> image = FillImage(kRangeBlocks - 2);
    image[(kRangeBlocks - 1) * kBlockBytes + 5] = 0x00;
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    PutBuffer(image);
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("-2 bad block(s) skipped: the image data from 160005h on lie past the block range and were "
                          "not programmed."))
        << ui.LogText();
    PutBuffer(image);
    EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("-2 bad block(s) skipped: the image data from 160005h on lie past the block range and were "
                          "not verified."))
        << ui.LogText();
    image[(kRangeBlocks - 1) * kBlockBytes + 5] = 0xFF;
    PutBuffer(image);
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

// The 4 KB-page and the 8 KB-page geometry rows (4096 blocks of 64 pages;
// 8192 + 436 bytes, 128 pages, 2076 blocks): a skip round trip over the
// factory-bad blocks 3 and 5 of the first seven blocks.
TEST_P(NandEngine, TheLargerGeometriesGiveTheImageBack) {
    struct Case {
        const char* name;
        int page, spare, pages, blocks;
    };
    for (const Case& c : {Case{"K9F8G08U0M(ENGINE)", 4096, 64, 64, 4096}, Case{"K9GAG08U0E", 8192, 436, 128, 2076}}) {
        SCOPED_TRACE(c.name);
        Select(c.name);
        EXPECT_EQ(ndapi.iPage, c.page);
        EXPECT_EQ(ndapi.iSpare, c.spare);
        EXPECT_EQ(ndapi.iBlock, c.pages);
        EXPECT_EQ(ndapi.iNoBlock, c.blocks);
        EXPECT_EQ(CurDev.Size, static_cast<std::uint32_t>(c.page + c.spare) * c.pages * c.blocks);
        svNd_Algorithm.Set(kNdAlgoSkip);
        svNd_BlockLast.Set(6);
        const std::uint32_t block = static_cast<std::uint32_t>(c.page) * c.pages;
        std::vector<std::uint8_t> image(7 * block, 0xFF);
        for (std::uint32_t a = 0; a < 5 * block; ++a) image[a] = Pattern(a);
        RoundTrip(image, 5 * block);
    }
}

// "All Blocks" reads every block as it is, and refuses to program or erase a
// chip with bad blocks.
TEST_P(NandEngine, AllBlocksReadsBadBlocksAndRefusesToWriteThem) {
    svNd_Algorithm.Set(kNdAlgoAllData);
    PutBuffer(std::vector<std::uint8_t>(kRangeBlocks * kBlockBytes, 0));
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Buffer(kRangeBlocks * kBlockBytes), std::vector<std::uint8_t>(kRangeBlocks * kBlockBytes, 0xFF));
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("-Can not continue with invalid block! (Invalid block count:3)")) << ui.LogText();
    EXPECT_EQ(Run(kCmdErase), -1);
}

// A bit that stays 1 fails the verify at its address; a part with tolerant
// verify (4 bit errors a 512-byte frame) accepts it.
TEST_P(NandEngine, AStuckBitFailsTheVerifyUnlessThePartToleratesIt) {
    svNd_Algorithm.Set(kNdAlgoSkip);
    svVfyAfterPgm.Set(0);
    FillImage(2);
    const std::uint32_t at = 0x1234;  // block 0, page 2, data byte 0x234 (spare counted: 2 x 2112 + 0x234)
    faults->stuckBitAddr = 2 * 2112 + 0x234;
    const std::uint8_t p = Pattern(at);
    faults->stuckBitMask = static_cast<std::uint8_t>(~p & (p + 1));  // its lowest 0 bit
    ASSERT_NE(faults->stuckBitMask, 0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_NE(ui.LogText().find("Chip addr:0001234h"), std::string::npos) << ui.LogText();

    Select("S34ML01G2");
    svVfyAfterPgm.Set(0);
    faults->stuckBitAddr = 2 * 2112 + 0x234;
    EXPECT_EQ(svNd_ECCAccNoErr.Get(), 4);
    svNd_Algorithm.Set(kNdAlgoSkip);
    FillImage(2);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

// Refused before any supply: a geometry row that is empty or past the table,
// a package without a pin map, a mark column past the page.
TEST_P(NandEngine, BadSettingsAreRefusedUnpowered) {
    struct Case {
        const char* what;
        int subAlgo;
        std::int16_t pinStyle;
        int column;
        const char* text;
    };
    const std::int16_t tsop = CurDev.PinStyle;
    const Case cases[] = {
        {"empty row", 4, tsop, 2048, "-No geometry for this device (SubAlgo 0x04)."},
        {"row 0", 0, tsop, 2048, "-No geometry for this device (SubAlgo 0x00)."},
        {"past the table", 0x3F, tsop, 2048, "-No geometry for this device (SubAlgo 0x3f)."},
        {"DIP-28", 1, 198, 2048, "Wrong pin info"},
        {"mark column", 1, tsop, 2112, "-The bad-block mark column 2112 lies past the page (2112 bytes)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SubAlgo = c.subAlgo;
        CurDev.PinStyle = c.pinStyle;
        svNd_BBIColumn.Set(static_cast<std::uint16_t>(c.column));
        const auto before = SwitchedOn();
        for (int op : {kCmdRead, kCmdProgram, kCmdErase}) EXPECT_EQ(Run(op), -1) << op;
        EXPECT_TRUE(ui.LogHas(c.text)) << ui.LogText();
        EXPECT_EQ(SwitchedOn(), before);
    }
}

// With the Flash area deselected the operations only power up and scan.
TEST_P(NandEngine, ADeselectedAreaDoesNothing) {
    FillImage(2);
    PrcStr.Mask = 0;
    EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    PrcStr.Mask = 1;
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

TEST_P(NandEngine, TheIdentifierComesFromTheChip) {
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    IdRd = IdRd2 = 0;
    ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
    EXPECT_EQ(IdRd, 0xEC);
    EXPECT_EQ(IdRd2, 0xF1);
    EXPECT_FALSE(board->AnySupplyOn()) << PoweredPins();
}

// The engine's steps: bus mode with the address sizes, the mark pages read
// by the page reader from the mark column, an erase with command 60h, the
// row bytes only and D0h, a program page of 80h, address, data and 10h.
TEST_P(NandEngine, TheEngineStepsShowInTheRegisterTrace) {
    for (const char* name : {"K9F1G08U0D", "K9F2G08U0C"}) {
        SCOPED_TRACE(name);
        Select(name);
        const bool big = std::string(name) == "K9F2G08U0C";
        svNd_Algorithm.Set(kNdAlgoSkip);
        svNd_BlockLast.Set(0);
        std::vector<std::uint8_t> image(kBlockBytes, 0xFF);
        image[5] = 0x12;  // page 0 alone holds data
        PutBuffer(image);
        trace->KeepRegisterAccess(true);
        trace->Clear();
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        trace->KeepRegisterAccess(false);
        std::vector<std::pair<int, int>> w;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Write) w.emplace_back(e.a, e.b);
        auto has = [&w](std::vector<std::pair<int, int>> seq) {
            return std::search(w.begin(), w.end(), seq.begin(), seq.end()) != w.end();
        };
        EXPECT_TRUE(has({{127, big ? 0x76 : 0x72}}));
        EXPECT_FALSE(has({{125, 1}}));  // large pages: no small-page flag
        // Marks of pages 0 and 1 of block 1: 8 bytes from column 2048.
        EXPECT_TRUE(has({{116, 8}, {116, 0}, {126, 0x00}, {126, 0x08}, {124, 64}, {124, 0}, {124, 0}, {123, 0}, {118, 1}}));
        // Erase of block 1: 60h, the row bytes only, D0h, the ready poll.
        std::vector<std::pair<int, int>> erase{{3, 79}, {2, 0}, {1, 0x60}, {3, 15}, {3, 47}, {1, 64}, {1, 0}};
        if (big) erase.emplace_back(1, 0);
        erase.insert(erase.end(), {{3, 15}, {3, 79}, {2, 0}, {1, 0xD0}, {3, 15}, {122, 0}, {3, 31}});
        EXPECT_TRUE(has(erase));
        // Program of page 0 of block 0 only (the other pages are blank).
        std::vector<std::pair<int, int>> pgm{{3, 79}, {2, 0}, {1, 0x80}, {3, 15}, {3, 47}, {1, 0}, {1, 0}, {1, 0}, {1, 0}};
        if (big) pgm.emplace_back(1, 0);
        pgm.insert(pgm.end(), {{3, 15}, {1, 0xFF}});
        EXPECT_TRUE(has(pgm));
        // One program command in all: the blank pages are not sent.
        int programs = 0;
        for (std::size_t i = 2; i < w.size(); ++i)
            programs += w[i] == std::pair{1, 0x80} && w[i - 1] == std::pair{2, 0} && w[i - 2] == std::pair{3, 79};
        EXPECT_EQ(programs, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Models, NandEngine, ::testing::Values(8, 9));

// The register helpers of the serial flash families.
TEST(SerialRegisterHelpers, BitNamesFillEightSlots) {
    RegBitNames8 t{};
    SetRegBitNames8(t, "SRWD", "QE", "BP3", "BP2", "BP1", "BP0", "WEL", "TOOLONGNAME");
    EXPECT_STREQ(t[0].data(), "SRWD");
    EXPECT_STREQ(t[6].data(), "WEL");
    EXPECT_STREQ(t[7].data(), "TOOLONG");
}

}  // namespace
}  // namespace fennick::test
