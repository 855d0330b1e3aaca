// The NAND families of the parallel-port NAND latch logic against the
// parallel NAND model (factory-bad blocks 1, 2, the middle one and the
// last): combination NOR+NAND parts, the 16-bit parts with the bad-block
// page, the codec image and the plain skip NAND. Each runs erase, blank
// check, program, verify and read back through the sequencer, and the chip
// is compared with the buffer; no operation may touch a factory-bad block
// (the model records that as harm, which Run checks).
#include <gmock/gmock.h>

#include <cstring>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "algo/nand/nand_codec.h"
#include "algo/nand/nand_combo.h"
#include "algo/nand/nand_list_page.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "sim/chip_model.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

using ::testing::HasSubstr;

std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>((a * 131 + (a >> 9)) ^ 0x5A); }

// The pages a NAND model holds, by row, from its image.
std::map<std::uint32_t, std::vector<std::uint8_t>> NandPages(const std::vector<std::uint8_t>& image, std::size_t at,
                                                            std::size_t pageBytes) {
    std::map<std::uint32_t, std::vector<std::uint8_t>> pages;
    if (image.size() < at + 8) return pages;
    for (at += 8; at + 4 + pageBytes <= image.size(); at += 4 + pageBytes) {
        const std::uint32_t r = image[at] | (image[at + 1] << 8) | (image[at + 2] << 16) |
                                (static_cast<std::uint32_t>(image[at + 3]) << 24);
        pages[r].assign(image.begin() + static_cast<std::ptrdiff_t>(at + 4),
                        image.begin() + static_cast<std::ptrdiff_t>(at + 4 + pageBytes));
    }
    return pages;
}

class NandLatchFamilies : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
    }
    void TearDown() override { FamilyBench::TearDown(); }
    void Select(const std::string& name, int model = 0) {
        const DeviceEntry* dev = FindDeviceOn(name, model);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        svBlankBeforePgm.Set(0);  // a programmed chip is programmed again
    }
    void Fill(std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t a = from; a < to; ++a) SetBufByte(a, Pattern(a));
    }
    void Blank(std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t a = from; a < to; ++a) SetBufByte(a, 0xFF);
    }
    std::map<std::uint32_t, std::vector<std::uint8_t>> Pages(std::size_t skip, std::size_t pageBytes) {
        return NandPages(board->Sock().chip->SaveImage(), skip, pageBytes);
    }
    // The page of the model at a row, blank when never written.
    static std::vector<std::uint8_t> PageOf(const std::map<std::uint32_t, std::vector<std::uint8_t>>& pages,
                                            std::uint32_t row, std::size_t bytes) {
        auto it = pages.find(row);
        return it == pages.end() ? std::vector<std::uint8_t>(bytes, 0xFF) : it->second;
    }
    std::vector<std::uint8_t> Buf(std::uint32_t at, std::size_t n) {
        std::vector<std::uint8_t> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = GetBufByte(at + static_cast<std::uint32_t>(i));
        return v;
    }
    void ClearBuf(std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t a = from; a < to; ++a) SetBufByte(a, 0);
    }
    std::string Errors() const {
        std::string out;
        for (const auto& e : trace->Errors()) out += e + "\n";
        return out;
    }
    void RoundTrip() {
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText() << Errors();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText() << Errors() << " at " << OpState.MismatchAt;
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText() << Errors();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText() << Errors();
        EXPECT_EQ(Errors(), "");
    }
};

// 362: blocks 1 and 2 are skipped, the data of blocks 0, 3.. follow on.
TEST_F(NandLatchFamilies, SkipNandProgramsGoodBlocksAndReadsThemBack) {
    Select("K9F5608U0D(SKIP)");
    constexpr std::uint32_t kBlock = 16384;
    svNandFamilyCfg[1].Set(8);
    Fill(0, 6 * kBlock);
    Blank(6 * kBlock, 8 * kBlock);  // the two blocks the bad ones push out
    RoundTrip();
    const auto pages = Pages(0, 528);
    // Buffer block k sits in device block 0, 3, 4, 5, 6, 7.
    const int device[] = {0, 3, 4, 5, 6, 7};
    for (int k = 0; k < 6; ++k)
        for (int p = 0; p < 32; p += 7) {
            auto page = PageOf(pages, static_cast<std::uint32_t>(device[k] * 32 + p), 528);
            page.resize(512);
            ASSERT_EQ(page, Buf(static_cast<std::uint32_t>(k) * kBlock + 512u * static_cast<std::uint32_t>(p), 512))
                << "block " << device[k] << " page " << p;
        }
    ClearBuf(0, 8 * kBlock);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < 6 * kBlock; a += 997) ASSERT_EQ(GetBufByte(a), Pattern(a)) << a;
    // No good block of the range holds the last two: they read back blank,
    // so that the image read programs again as it came.
    for (std::uint32_t a = 6 * kBlock; a < 8 * kBlock; a += 331) ASSERT_EQ(GetBufByte(a), 0xFF) << a;
    // Data that the bad blocks would push past the range fail the program.
    SetBufByte(7 * kBlock + 5, 0x12);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_THAT(ui.LogText(), HasSubstr("not blank"));
}

TEST_F(NandLatchFamilies, SkipNandListsItsBadBlocksAndStuckBitFailsVerify) {
    Select("K9F5608U0D(SKIP)");
    svNandFamilyCfg[1].Set(4);
    Fill(0, 2 * 16384);
    Blank(2 * 16384, 4 * 16384);
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    ASSERT_EQ(ShowBadBlocksNand362(), 1);
    EXPECT_FALSE(board->AnySupplyOn());
    EXPECT_THAT(ui.LogText(), HasSubstr("Address:00004000 Block No:1"));
    EXPECT_THAT(ui.LogText(), HasSubstr("Address:01FFC000 Block No:2047"));
    EXPECT_THAT(ui.LogText(), HasSubstr("Bad Block count : 4"));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    // Block 3 page 0 byte 10 (buffer 16384 + 10) with a bit stuck high.
    faults->stuckBitAddr = (3u * 32) * 528 + 10;
    std::uint8_t mask = 1;
    while (Pattern(16384 + 10) & mask) mask = static_cast<std::uint8_t>(mask << 1);
    faults->stuckBitMask = mask;
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_EQ(OpState.MismatchAt, 16384 + 10);
}

// 354: a new device gets its list page only from program or erase; a read
// builds the list in memory and leaves the chip alone.
TEST_F(NandLatchFamilies, ListPageNandWritesItsListOnlyWhenProgrammingOrErasing) {
    Select("K9F2816U0C");
    constexpr std::uint32_t kPageBytes = 528, kBlockBytes = 32 * kPageBytes;
    svNandFamilyCfg[2].Set(6);
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    EXPECT_TRUE(Pages(0, kPageBytes).empty()) << "a read wrote the chip";
    Fill(0, 3 * kBlockBytes);
    Blank(3 * kBlockBytes, 6 * kBlockBytes);
    RoundTrip();
    // The list: blocks 1, 2, 512, 1023 bad; the list block is 1022.
    const auto pages = Pages(0, kPageBytes);
    const auto list = PageOf(pages, 1022 * 32, kPageBytes);
    ListPage words{};
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::uint16_t>(list[2 * i] | (list[2 * i + 1] << 8));
    EXPECT_EQ(words, EncodeListPage(std::vector<int>{1, 2, 512, 1023}));
    // Data: buffer blocks 0, 1, 2 in device blocks 0, 3, 4 (page and spare).
    const int device[] = {0, 3, 4};
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(PageOf(pages, static_cast<std::uint32_t>(device[k] * 32 + 5), kPageBytes),
                  Buf(static_cast<std::uint32_t>(k) * kBlockBytes + 5 * kPageBytes, kPageBytes));
    // The next erase keeps the list block; a read finds the list, not a scan.
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(PageOf(Pages(0, kPageBytes), 1022 * 32, kPageBytes), list);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ClearBuf(0, 3 * kBlockBytes);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < 3 * kBlockBytes; a += 331) ASSERT_EQ(GetBufByte(a), Pattern(a)) << a;
}

TEST_F(NandLatchFamilies, ListPageNandTakesTheListThatTheDeviceCarries) {
    Select("K9F2816U0C");
    svNandFamilyCfg[2].Set(5000);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(svNandFamilyCfg[2].Get(), 1024u) << "the block count caps the range in place";
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    ASSERT_EQ(ShowBadBlocksNand354(), 1);
    EXPECT_THAT(ui.LogText(), HasSubstr("Address:00400000 Block No:512"));
    EXPECT_THAT(ui.LogText(), HasSubstr("Bad Block count : 4"));
}

// 359: the codec blocks and the data start block; page A lists the good
// codec blocks, the read image takes the template pages back.
TEST_F(NandLatchFamilies, CodecImageProgramsThePreparedPagesAndReadsAPortableImage) {
    Select("K9F5608U0D(CODEC)");
    constexpr std::uint32_t kPage = 528, kBlock = 32 * kPage, kData = 1081344;
    svNandFamilyCfg[0].Set(68);
    Fill(0, 62 * kBlock);
    Blank(62 * kBlock, kData);  // blocks 1 and 2 are bad: two codec blocks do not fit
    Fill(kData, kData + 3 * kBlock);
    const CodecPage b = CodecTemplateB();
    for (std::uint32_t i = 0; i < kPage; ++i) SetBufByte(1089792 + i, b[i]);
    RoundTrip();
    const auto pages = Pages(0, kPage);
    // Block 0: the information page.
    const auto info = PageOf(pages, 0, kPage);
    CodecPage infoPage;
    std::copy(info.begin(), info.end(), infoPage.begin());
    EXPECT_THAT(DecodeInfoPage(infoPage), ::testing::Optional(::testing::ElementsAre(0, 1, 2, 1024, 2047)));
    // Codec start block 3: page 0 = page A with the good blocks 3, 4, 5 ...
    const auto a = PageOf(pages, 3 * 32, kPage);
    EXPECT_EQ(a[60], 0);
    EXPECT_EQ(a[61], 3);
    EXPECT_EQ(a[77], 4);
    EXPECT_EQ(PageOf(pages, 3 * 32 + 1, kPage), Buf(kPage, kPage));
    // Data start block 65: pages 16 and 24 are page B; block 66 holds buffer block 65's successor.
    EXPECT_EQ(PageOf(pages, 65 * 32 + 16, kPage), PageOf(pages, 65 * 32 + 24, kPage));
    EXPECT_EQ(PageOf(pages, 66 * 32 + 3, kPage), Buf(kData + kBlock + 3 * kPage, kPage));
    // A read gives the templates in place of the prepared pages.
    ClearBuf(0, kPage);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const CodecPage ta = CodecTemplateA();
    EXPECT_EQ(Buf(0, kPage), std::vector<std::uint8_t>(ta.begin(), ta.end()));
    EXPECT_EQ(Buf(1089792, kPage), std::vector<std::uint8_t>(b.begin(), b.end()));
    EXPECT_EQ(Buf(kPage, kPage), PageOf(pages, 3 * 32 + 1, kPage));
}

TEST_F(NandLatchFamilies, CodecImageRefusesAnImageWithoutItsPageB) {
    Select("K9F5608U0D(CODEC)");
    svNandFamilyCfg[0].Set(68);
    Blank(0, 1089792 + 528);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_THAT(ui.LogText(), HasSubstr("Bad file type."));
    EXPECT_TRUE(Pages(0, 528).empty()) << "a refused set-up wrote the chip";
}

// 359 on a chip that carries another device's information page (blocks 0,
// 1, 2, 7, 1024 and 2047; block 7 is good by its marks) and on one without:
// blank check, read, verify and the bad-block list take the chip's own list
// and write nothing, not even the list of a new device.
TEST_F(NandLatchFamilies, CodecImageReadSideTakesTheChipsListAndWritesNothing) {
    Select("K9F5608U0D(CODEC)");
    constexpr std::uint32_t kPage = 528, kBlock = 32 * kPage;
    svNandFamilyCfg[0].Set(68);
    const int listed[] = {0, 1, 2, 7, 1024, 2047};
    const CodecPage info = EncodeInfoPage(listed);
    std::vector<std::uint8_t> data(kPage);
    for (std::uint32_t i = 0; i < kPage; ++i) data[i] = Pattern(i + 77);
    std::vector<std::uint8_t> image{'F', 'N', 'K', 'N', 'A', 'N', 'D', '1'};
    for (const auto& [row, page] : {std::pair{0u, std::vector<std::uint8_t>(info.begin(), info.end())},
                                    std::pair{8u * 32, data}}) {
        for (int i = 0; i < 4; ++i) image.push_back(static_cast<std::uint8_t>(row >> (8 * i)));
        image.insert(image.end(), page.begin(), page.end());
    }
    struct Case {
        const char* what;
        std::vector<std::uint8_t> chip;
        const char* listLine;
        const char* count;
    };
    for (const Case& c : {Case{"foreign list", image, "Address:0001C000 Block No:7", "Bad Block count : 6"},
                          Case{"new device", {}, "Address:00000000 Block No:0", "Bad Block count : 5"}}) {
        SCOPED_TRACE(c.what);
        board->Sock().chip->LoadImage(c.chip);
        const std::vector<std::uint8_t> before = board->Sock().chip->SaveImage();
        ui.log.clear();
        EXPECT_EQ(Run(kCmdBlankCheck), c.chip.empty() ? 1 : -1) << ui.LogText();
        ClearBuf(0, 68 * kBlock);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        if (!c.chip.empty()) {
            // Blocks 0 to 2 and 7 are passed over, 3 is the codec start block:
            // device block 8 is the codec part's fourth block.
            EXPECT_EQ(Buf(4 * kBlock, kPage), data);
        }
        EXPECT_EQ(Run(kCmdVerify), -1) << "the read image's templates are not on the chip";
        ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        ASSERT_EQ(ShowBadBlocksNand359(), 1);
        EXPECT_THAT(ui.LogText(), HasSubstr(c.listLine));
        EXPECT_THAT(ui.LogText(), HasSubstr(c.count));
        EXPECT_EQ(ui.LogHas("-New device found!"), c.chip.empty());
        EXPECT_FALSE(board->AnySupplyOn());
        EXPECT_TRUE(board->Sock().chip->SaveImage() == before) << "a read-side operation wrote the chip";
        EXPECT_EQ(Errors(), "");
    }
}

// 342 and 343: the last NOR words and the first NAND blocks of the range.
struct ComboCase {
    const char* name;
    std::uint32_t nandWord;  // buffer word where the NAND begins
    bool wide;
    int dies;
};
class NandCombo : public NandLatchFamilies, public ::testing::WithParamInterface<ComboCase> {};

TEST_P(NandCombo, ProgramsNorThenNandSkippingBadBlocks) {
    const ComboCase& c = GetParam();
    Select(c.name);
    const std::uint32_t nand = 2 * c.nandWord, blockBytes = 16384;
    ChipStart = c.nandWord - 256;
    ChipEnd = c.nandWord + 5 * blockBytes / 2 - 1;  // five NAND blocks
    Fill(2 * ChipStart, nand + 2 * blockBytes);
    Blank(nand + 2 * blockBytes, nand + 5 * blockBytes);  // blocks 0, 1, 2 of the NAND are bad
    RoundTrip();
    const std::vector<std::uint8_t> image = board->Sock().chip->SaveImage();
    const std::size_t nor = 8 + static_cast<std::size_t>(c.dies) * 0x800000;
    // The last NOR words of the last die.
    for (std::uint32_t w = ChipStart; w < c.nandWord; w += 17) {
        const std::size_t at = 8 + 2 * static_cast<std::size_t>(w);
        ASSERT_EQ(image[at] | (image[at + 1] << 8), GetBufByte(2 * w) | (GetBufByte(2 * w + 1) << 8)) << w;
    }
    // NAND buffer block k in device block 3 + k (block 0 and the factory-bad 1 and 2 skipped).
    const auto pages = NandPages(image, nor, 528);
    for (std::uint32_t k = 0; k < 2; ++k)
        for (std::uint32_t p = 0; p < 32; p += 5) {
            auto page = PageOf(pages, (3 + k) * 32 + p, 528);
            page.resize(512);
            ASSERT_EQ(page, Buf(nand + k * blockBytes + 512 * p, 512)) << k << " " << p;
        }
    EXPECT_EQ(pages.count(0), 0u) << "block 0 is never programmed";
    ClearBuf(2 * ChipStart, nand + 2 * blockBytes);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 2 * ChipStart; a < nand + 2 * blockBytes; a += 257) ASSERT_EQ(GetBufByte(a), Pattern(a)) << a;
}

INSTANTIATE_TEST_SUITE_P(Parts, NandCombo,
                         ::testing::Values(ComboCase{"NOR64-NAND128X8", 0x400000, false, 1},
                                           ComboCase{"NOR64-NAND128X16", 0x400000, true, 1},
                                           ComboCase{"NOR128-NAND128X16", 0x800000, true, 2}));

// On a programmed chip (its list, its table pages and its data in place) a
// verify, a read, a blank check and the bad-block list write nothing.
TEST_F(NandLatchFamilies, ReadSideOperationsLeaveTheChipAsItIs) {
    struct Case {
        const char* name;
        int rangeSetting;  // the family setting of the range's blocks (-1: the device range)
        int (*list)();
    };
    constexpr std::uint32_t kBlock = 16384;
    for (const Case& c : {Case{"K9F5608U0D(SKIP)", 1, ShowBadBlocksNand362}, Case{"K9F5616U0D(L)", 2, ShowBadBlocksNand368},
                          Case{"NOR64-NAND128X8", -1, ShowBadBlocksNand342}}) {
        SCOPED_TRACE(c.name);
        Select(c.name);
        std::uint32_t from = 0, to = 4 * kBlock;
        if (c.rangeSetting >= 0) {
            svNandFamilyCfg[static_cast<std::size_t>(c.rangeSetting)].Set(4);
            if (CurDev.DataWidth == 16) to = 4 * 32 * 528;  // pages with their spare words
        } else {
            ChipStart = 0x400000 - 256;
            ChipEnd = 0x400000 + 2 * kBlock / 2 - 1;
            from = 2 * ChipStart;
            to = 2 * (ChipEnd + 1);
        }
        Fill(from, to);
        Blank(to - (c.rangeSetting >= 0 ? 3 : 2) * kBlock, to);  // what the bad blocks push out
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        const std::vector<std::uint8_t> before = board->Sock().chip->SaveImage();
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdBlankCheck), -1) << ui.LogText();
        ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        EXPECT_EQ(c.list(), 1);
        EXPECT_FALSE(board->AnySupplyOn());
        EXPECT_TRUE(board->Sock().chip->SaveImage() == before) << "a read-side operation wrote the chip";
    }
}

// A list page of another device that names 36 blocks: every operation
// refuses the chip and leaves it as it is.
TEST_F(NandLatchFamilies, AListOfMoreBlocksThanTheListHoldsIsRefused) {
    Select("K9F5616U0D(L)");
    svNandFamilyCfg[2].Set(4);
    std::vector<int> named(35);
    std::iota(named.begin(), named.end(), 3);
    ListPage list = EncodeListPage(named);
    list[1] = 36;  // the 36th entry is the valid word, AAh = block 170
    std::vector<std::uint8_t> image{'F', 'N', 'K', 'N', 'A', 'N', 'D', '1'};
    const std::uint32_t row = 2046 * 32;  // the highest block without a factory mark
    for (int i = 0; i < 4; ++i) image.push_back(static_cast<std::uint8_t>(row >> (8 * i)));
    for (std::uint16_t w : list) image.insert(image.end(), {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8)});
    board->Sock().chip->LoadImage(image);
    const std::vector<std::uint8_t> before = board->Sock().chip->SaveImage();
    for (int op : {kCmdRead, kCmdProgram, kCmdErase}) {
        ui.log.clear();
        EXPECT_EQ(Run(op), -1) << op;
        EXPECT_TRUE(ui.LogHas("NAND Flash Bad block is more then 35")) << ui.LogText();
    }
    EXPECT_TRUE(board->Sock().chip->SaveImage() == before);
    EXPECT_EQ(Errors(), "");
}

TEST_F(NandLatchFamilies, ComboListsBlockZeroAndReadsBothIdentifiers) {
    Select("NOR64-NAND128X16");
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    ASSERT_EQ(ShowBadBlocksNand343(), 1);
    EXPECT_THAT(ui.LogText(), HasSubstr("Address:00000000 Block No:0"));
    EXPECT_THAT(ui.LogText(), HasSubstr("-Bad Block count : 5"));
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    ASSERT_EQ(CurAlgoOps.ReadId(), 1);
    EXPECT_EQ(IdRd & 0xFF, 0xC2);
    EXPECT_EQ(IdRd2, 0x22CB);
    EXPECT_THAT(ui.LogText(), HasSubstr("MFG ID:ec"));
    EXPECT_THAT(ui.LogText(), HasSubstr("DEV ID:53"));
    EXPECT_FALSE(board->AnySupplyOn());
}

TEST_F(NandLatchFamilies, PlainNandReadsItsIdentifier) {
    for (const char* name : {"K9F5608U0D(SKIP)", "K9F5616U0D(L)"}) {
        Select(name);
        ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        InitOpState();
        ASSERT_EQ(CurAlgoOps.ReadId(), 1) << name;
        EXPECT_EQ(IdRd & 0xFF, 0xEC) << name;
        EXPECT_EQ(IdRd2 & 0xFF, std::string(name) == "K9F5608U0D(SKIP)" ? 0x75 : 0x55) << name;
        EXPECT_FALSE(board->AnySupplyOn());
        EXPECT_TRUE(Pages(0, 528).empty()) << "the identifier read wrote the chip";
    }
}

TEST_F(NandLatchFamilies, InsertionAndIdentifierChecksPassBeforeAnOperation) {
    Select("K9F5608U0D(SKIP)");
    svIdCheck.Set(1);
    svInsertTest.Set(1);
    svNandFamilyCfg[1].Set(2);
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText() << Errors();
}

TEST_F(NandLatchFamilies, EmptySocketFailsEveryProgram) {
    for (const char* name : {"K9F5608U0D(SKIP)", "K9F2816U0C", "NOR64-NAND128X8"}) {
        const DeviceEntry* dev = FindDeviceOn(name, 0);
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, 0, true));
        svNandFamilyCfg[1].Set(2);
        svNandFamilyCfg[2].Set(2);
        for (std::uint32_t a = 0; a < 4096; ++a) SetBufByte(a, Pattern(a));
        if (CurDev.Algo == 342) ChipEnd = 2047;
        EXPECT_NE(Run(kCmdProgram), 1) << name;
    }
}

}  // namespace
}  // namespace fennick::test
