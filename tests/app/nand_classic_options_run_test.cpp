// The classic NAND option dialog against the simulated chip: the program
// block count typed into it decides how many good blocks the list-form
// block-0 NAND numbers and fills and how far the skip NAND's and the codec
// NAND's ranges reach, the reservoir start typed decides where the block-map
// NAND keeps its map, the read mode chosen in it decides what a read gives
// back, and Cancel keeps what was there.

// Before any Qt header: its "slots" keyword would take the table's member name.
#include "algo/nand/nand_block_tables.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "algo/nand/nand_block0_info.h"
#include "algo/nand/nand_codec.h"
#include "algo/nand/nand_latch_bench.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "engine/operations.h"
#include "engine/presets.h"
#include "options/forms/family_options.h"
#include "options/forms/opt_nand.h"
#include "options/forms/option_form.h"
#include "options/option_actions.h"

namespace fennick::test {
namespace {

class NandClassicOptionsRun : public NandLatchBench {
protected:
    void SetUp() override {
        NandLatchBench::SetUp();
        OptActions().routines.clear();
        RegisterNandOptions();
        Use("K9F5608U0D-B0LIST", 83, 0);
        svBlankBeforePgm.Set(0);
    }
    void TearDown() override {
        OptActions().routines.clear();
        NandLatchBench::TearDown();
    }
    // The Option command of the device under `algo`; the count and the
    // reservoir start typed over the old ones (nullptr: left as they are),
    // the physical read mode chosen when asked, then OK or Cancel.
    void Dialog(const char* count, bool ok, int algo = 83, bool physical = false, const char* reservoir = nullptr) {
        QTimer::singleShot(0, [count, ok, physical, reservoir] {
            auto* d = qobject_cast<OptNandDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            if (count) {
                d->ProgramBlockSize()->selectAll();
                QTest::keyClicks(d->ProgramBlockSize(), count);
            }
            if (reservoir) {
                d->ReservoirStart()->selectAll();
                QTest::keyClicks(d->ReservoirStart(), reservoir);
            }
            if (physical) d->PhysicalButton()->click();
            auto* box = d->findChild<QDialogButtonBox*>();
            ASSERT_NE(box, nullptr);
            QTest::mouseClick(box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        EXPECT_EQ(ShowDevOption(algo), 1);
    }
    // The range over the first `blocks` blocks, the first `used` of them the pattern.
    static std::vector<std::uint8_t> Image(int blocks, int used) {
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = static_cast<std::uint32_t>(blocks) * kBlock - 1;
        std::vector<std::uint8_t> image(ChipEnd + 1, 0xFF);
        for (std::uint32_t a = 0; a < static_cast<std::uint32_t>(used) * kBlock; ++a)
            image[a] = static_cast<std::uint8_t>((a * 29) ^ (a >> 9));
        Put(image);
        return image;
    }
};

// Three blocks: block 0 holds the list and 1 and 2 are bad, so the image
// fills blocks 3 to 5 and block 6 stays blank; the list numbers those three
// and no more, and a fourth block of image data fails the program.
TEST_F(NandClassicOptionsRun, TheProgramBlockCountDecidesWhatTheChipHolds) {
    Dialog("3", true);
    ASSERT_EQ(NandValues.PgmBlockSize, 3);
    const auto image = Image(8, 3);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (int b = 0; b < 3; ++b) EXPECT_EQ(ChipBlock(0, 3 + b), Slice(image, static_cast<std::uint32_t>(b))) << b;
    EXPECT_EQ(ChipBlock(0, 6), std::vector<std::uint8_t>(kBlock, 0xFF));
    const auto block0 = ChipBlock(0, 0);
    EXPECT_EQ(Block0ListEntry(block0, 5), 2);
    EXPECT_EQ(Block0ListEntry(block0, 6), kFreeEntry);

    Image(8, 4);
    EXPECT_EQ(Run(kCmdProgram), -1) << "the fourth block has no numbered block to go to";
}

TEST_F(NandClassicOptionsRun, CancelKeepsTheCount) {
    Dialog("3", true);
    Dialog("7", false);
    EXPECT_EQ(NandValues.PgmBlockSize, 3);
    const auto image = Image(8, 3);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Block0ListEntry(ChipBlock(0, 0), 6), kFreeEntry) << "the list numbers three blocks, not seven";
}

// The skip NAND's range is the count typed: over blocks 0 to 3, of which 1
// and 2 are bad, two blocks of image data go to blocks 0 and 3 and block 4
// stays blank; a third block of data has no good block left and fails the
// program. Cancel after typing 7 keeps the range at four blocks.
TEST_F(NandClassicOptionsRun, TheSkipNandRangeIsTheCountTyped) {
    Use("K9F5608U0D(SKIP)", 362, 0);
    Dialog("4", true, 362);
    ASSERT_EQ(svNandFamilyCfg[1].Get(), 4u);
    Dialog("7", false, 362);
    ASSERT_EQ(svNandFamilyCfg[1].Get(), 4u);
    const auto image = Image(4, 2);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(ChipBlock(0, 0), Slice(image, 0));
    EXPECT_EQ(ChipBlock(0, 3), Slice(image, 1));
    EXPECT_EQ(ChipBlock(0, 4), std::vector<std::uint8_t>(kBlock, 0xFF));

    Image(4, 3);
    EXPECT_EQ(Run(kCmdProgram), -1) << "the third block lies past the four-block range";
}

// The reservoir NAND (16-bit words, pages of 264) reads its factory-bad
// block 1 as its replacement in the logical mode, and as it is (blank, its
// mark word 0000h) in the physical mode; Cancel after choosing physical
// keeps the logical read.
TEST_F(NandClassicOptionsRun, TheReservoirNandReadsInTheModeChosen) {
    constexpr std::uint32_t kBlockWords = 32 * 264;
    Use("K9F5616U0C", 366, 0);
    svNandReadMode366.Set(0);
    SetDevRange();
    ChipEnd = 3 * kBlockWords - 1;
    BufEnd = 2 * (ChipEnd + 1) - 1;
    const auto word = [](std::uint32_t i) { return static_cast<std::uint16_t>(i * 0x9E37 ^ (i >> 7)); };
    const auto put = [](std::uint32_t i, std::uint16_t v) {
        SetBufByte(2 * i, static_cast<std::uint8_t>(v));
        SetBufByte(2 * i + 1, static_cast<std::uint8_t>(v >> 8));
    };
    const auto got = [](std::uint32_t i) {
        return static_cast<std::uint16_t>(GetBufByte(2 * i) | GetBufByte(2 * i + 1) << 8);
    };
    for (std::uint32_t i = 0; i <= ChipEnd; ++i) put(i, word(i));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();

    Dialog(nullptr, false, 366, true);
    EXPECT_EQ(svNandReadMode366.Get(), 0);
    for (std::uint32_t i = 0; i <= ChipEnd; ++i) put(i, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(got(kBlockWords + 5), word(kBlockWords + 5)) << "logical: the replacement's data";

    Dialog(nullptr, true, 366, true);
    EXPECT_EQ(svNandReadMode366.Get(), 1);
    for (std::uint32_t i = 0; i <= ChipEnd; ++i) put(i, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(got(5), word(5));
    EXPECT_EQ(got(kBlockWords + 5), 0xFFFF) << "physical: bad block 1 as it is";
    EXPECT_EQ(got(kBlockWords + 256), 0x0000) << "its factory mark";
}

// The partitioned NAND's read in the mode chosen: the logical read puts
// block 3 where bad block 1 is, the physical one block 1 with its factory
// mark (spare byte 5 of its first page, 00h). Cancel after choosing
// physical keeps the logical read.
TEST_F(NandClassicOptionsRun, ThePartitionedNandReadsInTheModeChosen) {
    constexpr std::uint32_t kPartBlock = 32 * 528, kMark = kPartBlock + 517;
    Use("K9F1208U0C", 367, 0);
    svNandReadMode367.Set(0);
    ChipStart = BufStart = 0;
    ChipEnd = BufEnd = 4 * kPartBlock - 1;
    Dialog(nullptr, false, 367, true);
    EXPECT_EQ(svNandReadMode367.Get(), 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(kMark), 0xFF) << "logical: block 3";
    Dialog(nullptr, true, 367, true);
    EXPECT_EQ(svNandReadMode367.Get(), 1);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(kMark), 0x00) << "physical: bad block 1 with its mark";
}

// The chip's stored pages of 528 bytes (data and spare), by page row.
std::map<std::uint32_t, std::vector<std::uint8_t>> RawPages(const std::vector<std::uint8_t>& image) {
    constexpr std::size_t kRaw = 528;
    std::map<std::uint32_t, std::vector<std::uint8_t>> pages;
    for (std::size_t at = 8; at + 4 + kRaw <= image.size(); at += 4 + kRaw) {
        std::uint32_t row;
        std::memcpy(&row, &image[at], 4);
        pages[row].assign(image.begin() + static_cast<std::ptrdiff_t>(at + 4),
                          image.begin() + static_cast<std::ptrdiff_t>(at + 4 + kRaw));
    }
    return pages;
}

// The codec-image NAND (pages of 528 bytes, blocks 0-64 the codec part and
// the data part from block 65, its page B at 16 pages in): the count typed
// is how many device blocks the image covers, so with 68 the third data
// block lands in device block 67 and with 67 that block stays blank; Cancel
// after typing 67 keeps 68. The read mode chosen decides whether a read
// gives the template page A at the buffer's start (logical) or block 0 as
// the chip holds it, its information page (physical).
TEST_F(NandClassicOptionsRun, TheCodecImageRangeAndReadModeAreThoseChosen) {
    constexpr std::uint32_t kRaw = 528, kCodecBlock = 32 * kRaw, kData = 64 * kCodecBlock;
    Use("K9F5608U0D(CODEC)", 359, 0);
    svNandReadMode359.Set(0);
    const auto fill = [](bool third) {
        for (std::uint32_t a = 0; a < kData + 3 * kCodecBlock; ++a) {
            const bool blank = (a >= 62 * kCodecBlock && a < kData) || (!third && a >= kData + 2 * kCodecBlock);
            SetBufByte(a, blank ? 0xFF : static_cast<std::uint8_t>((a * 131 + (a >> 9)) ^ 0x5A));
        }
        const CodecPage b = CodecTemplateB();
        for (std::uint32_t i = 0; i < kRaw; ++i) SetBufByte(kData + 16 * kRaw + i, b[i]);
    };
    const auto program = [this] {
        board->Sock().chip->LoadImage({});  // a new device: only its factory marks
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    };
    const auto buffer = [](std::uint32_t at) {
        std::vector<std::uint8_t> v(kRaw);
        for (std::uint32_t i = 0; i < kRaw; ++i) v[i] = GetBufByte(at + i);
        return v;
    };

    Dialog("68", true, 359);
    Dialog("67", false, 359);
    ASSERT_EQ(svNandFamilyCfg[0].Get(), 68u);
    fill(true);
    program();
    auto pages = RawPages(board->Sock().chip->SaveImage());
    ASSERT_TRUE(pages.count(67 * 32 + 3));
    EXPECT_EQ(pages[67 * 32 + 3], buffer(kData + 2 * kCodecBlock + 3 * kRaw));

    Dialog("67", true, 359);
    ASSERT_EQ(svNandFamilyCfg[0].Get(), 67u);
    fill(false);
    program();
    pages = RawPages(board->Sock().chip->SaveImage());
    EXPECT_EQ(pages[66 * 32 + 3], buffer(kData + kCodecBlock + 3 * kRaw));
    EXPECT_EQ(pages.lower_bound(67 * 32), pages.end()) << "block 67 lies past the count typed";

    Dialog(nullptr, false, 359, true);
    EXPECT_EQ(svNandReadMode359.Get(), 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const CodecPage ta = CodecTemplateA();
    EXPECT_EQ(buffer(0), std::vector<std::uint8_t>(ta.begin(), ta.end())) << "logical: the template page A";
    Dialog(nullptr, true, 359, true);
    EXPECT_EQ(svNandReadMode359.Get(), 1);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    ASSERT_TRUE(pages.count(0));
    EXPECT_EQ(buffer(0), pages[0]) << "physical: block 0's information page";
}

// The block-map NAND: the count and the reservoir start typed decide which
// blocks the program fills and where the map group sits. Count 3 from
// reservoir 4093 replaces bad blocks 1 and 2 by 4095 and 4097 (4096 is
// bad) and leaves block 3 alone; Cancel after typing other values keeps
// them. A reservoir typed past the last usable start is clamped to block
// 8182, so the map lands there and the replacements follow it.
TEST_F(NandClassicOptionsRun, TheBlockMapRangeAndReservoirAreThoseChosen) {
    constexpr std::uint32_t kBlockBytes = 32 * 512;
    Use("K9K1G08U0M", 360, 0);
    ChipStart = BufStart = 0;
    ChipEnd = BufEnd = 12 * kBlockBytes - 1;
    for (std::uint32_t a = 0; a <= BufEnd; ++a) SetBufByte(a, static_cast<std::uint8_t>((a * 29 + (a >> 9)) ^ 0x5A));
    const auto map = [this](int block) -> std::optional<BlockMapPairs> {
        auto pages = RawPages(board->Sock().chip->SaveImage());
        const auto it = pages.find(static_cast<std::uint32_t>(block) * 32);
        if (it == pages.end()) return std::nullopt;
        std::array<std::uint8_t, kBlockMapPageBytes> head;
        std::copy_n(it->second.begin(), head.size(), head.begin());
        return DecodeBlockMapPage(head);
    };
    const auto written = [this](int block) {
        const auto pages = RawPages(board->Sock().chip->SaveImage());
        const auto it = pages.lower_bound(static_cast<std::uint32_t>(block) * 32);
        return it != pages.end() && it->first < static_cast<std::uint32_t>(block + 1) * 32;
    };

    Dialog("3", true, 360, false, "4093");
    Dialog("12", false, 360, false, "5000");
    ASSERT_EQ(NandValues.PgmBlockSize, 3);
    ASSERT_EQ(NandValues.ReservoirStart, 4093);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(map(4093), (BlockMapPairs{{1, 4095}, {2, 4097}}));
    EXPECT_TRUE(written(0));
    EXPECT_FALSE(written(3));

    Dialog("12", true, 360, false, "9000");
    EXPECT_EQ(NandValues.ReservoirStart, 8182);
    EXPECT_EQ(NandValues.PgmBlockSize, 12);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(map(8182), (BlockMapPairs{{1, 8184}, {2, 8185}}));
    EXPECT_TRUE(written(11));
    EXPECT_FALSE(written(4093));
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

}  // namespace
}  // namespace fennick::test
