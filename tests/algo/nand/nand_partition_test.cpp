// Partitioned NAND on the parallel-port programmers: the K9F1208 model
// carries factory-bad blocks 1, 2, 2048 and 4095, so the partition page
// goes into block 4094. Only a program may write it; the last area's data
// come from their fixed buffer position; the template record fills the
// buffer and fails.
#include "algo/nand/nand_partition.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "algo/nand/nand_partition_page.h"
#include "algo/parallel/bus_steps.h"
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

constexpr std::uint32_t kBlock = kPartBlockImage;  // 16,896 image bytes a block
constexpr int kPartBlock = 4094;
constexpr char kTag[8] = {'F', 'N', 'K', 'N', 'A', 'N', 'D', '1'};

std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>((a * 77 + (a >> 10)) ^ 0x3C); }

using Pages = std::map<std::uint32_t, std::vector<std::uint8_t>>;

class NandPartition : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
    }
    void UsePart(const char* name) {
        const DeviceEntry* dev = FindDeviceOn(name, 0);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, 0)) << ui.LogText();
        svNandReadMode367.Set(0);
    }
    // The chip's written pages (row -> 528 bytes).
    Pages ChipPages() {
        const auto image = board->Sock().chip->SaveImage();
        Pages out;
        for (std::size_t at = 8; at + 4 + kPartPageBytes <= image.size(); at += 4 + kPartPageBytes) {
            const std::uint32_t row = image[at] | (image[at + 1] << 8) | (image[at + 2] << 16) |
                                      (static_cast<std::uint32_t>(image[at + 3]) << 24);
            out[row].assign(image.begin() + static_cast<std::ptrdiff_t>(at + 4),
                            image.begin() + static_cast<std::ptrdiff_t>(at + 4 + kPartPageBytes));
        }
        return out;
    }
    void LoadPages(const Pages& pages) {
        std::vector<std::uint8_t> image(kTag, kTag + 8);
        for (const auto& [row, data] : pages) {
            for (int i = 0; i < 4; ++i) image.push_back(static_cast<std::uint8_t>(row >> (8 * i)));
            image.insert(image.end(), data.begin(), data.end());
        }
        board->Sock().chip->LoadImage(image);
    }
    // The range over the first n blocks, the first `data` bytes of the pattern.
    std::vector<std::uint8_t> Image(int blocks, std::uint32_t data) {
        ChipStart = 0;
        ChipEnd = static_cast<std::uint32_t>(blocks) * kBlock - 1;
        BufStart = 0;
        BufEnd = ChipEnd;
        std::vector<std::uint8_t> image(static_cast<std::size_t>(blocks) * kBlock, 0xFF);
        for (std::uint32_t a = 0; a < data; ++a) image[a] = Pattern(a);
        // No block's first page carries a bad-block mark (spare byte 5).
        for (std::uint32_t b = 0; b < static_cast<std::uint32_t>(blocks); ++b) image[b * kBlock + 517] = 0xFF;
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
    // The record's program alone (no blank check or verify around it over
    // the long range).
    int ProgramOnly() {
        HwFunc.DownLogic(static_cast<int>(CurDev.DownNo));
        InitOpState();
        const int r = CurAlgoOps.Program();
        EXPECT_FALSE(board->AnySupplyOn());
        EXPECT_TRUE(board->Sock().damage.empty());
        return r;
    }
    static std::vector<std::uint8_t> Table(std::initializer_list<int> bad) {
        std::vector<std::uint8_t> t(kPartBlocks, 0);
        for (int b : bad) t[static_cast<std::size_t>(b)] = 1;
        return t;
    }
    static std::vector<std::uint8_t> ExpectedPage(int layout, std::initializer_list<int> bad) {
        const auto page = EncodePartitionPage(PlacePartitions(*PartLayoutOf(layout), Table(bad)));
        return {page.begin(), page.end()};
    }
};

// A foreign partition page survives blank check, read, verify and the
// bad-block list; the program replaces it with the page of this chip's bad
// blocks; the data round trip skips the bad run at the start.
TEST_F(NandPartition, OnlyTheProgramWritesThePartitionPage) {
    UsePart("K9F1208U0C");
    std::vector<std::uint8_t> foreign(kPartPageBytes, 0x5A);
    std::fill(foreign.begin() + 512, foreign.end(), 0xFF);  // a good block's spare bytes
    LoadPages({{kPartBlock * 32u, foreign}});
    const auto image = Image(8, 6 * kBlock);

    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    Image(8, 6 * kBlock);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_EQ(ShowBadBlocksNand367(), 1) << ui.LogText();
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("Address:00008000 Block No:2"));
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("Bad Block count : 4"));
    EXPECT_EQ(ChipPages().at(kPartBlock * 32u), foreign);

    Image(8, 6 * kBlock);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(ChipPages().at(kPartBlock * 32u), ExpectedPage(0, {1, 2, 2048, 4095}));
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < image.size(); ++a) SetBufByte(a, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Buffer(6 * kBlock), std::vector<std::uint8_t>(image.begin(), image.begin() + 6 * kBlock));
    // Erase keeps the partition block (and the bad ones).
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(ChipPages().count(kPartBlock * 32u), 1u);
    // The programmer's reset after each operation writes 0 into every register.
    for (const auto& e : trace->Errors())
        EXPECT_TRUE(e == "nand latch: register 4 value 0" || e == "nand latch: data cycle in transfer mode 0") << e;
}

// The last area's data come from their fixed buffer position whatever bad
// blocks precede it; image data that the skipped blocks push into that
// place fail the program.
TEST_F(NandPartition, TheLastAreaKeepsItsPlace) {
    for (int layout : {0, 1}) {
        SCOPED_TRACE(layout);
        UsePart(layout == 0 ? "K9F1208U0C" : "K9F1208U0C(P2)");
        const int resync = layout == 0 ? 3456 : 3072;
        ChipStart = 0;
        ChipEnd = static_cast<std::uint32_t>(resync + 2) * kBlock - 1;
        BufStart = 0;
        BufEnd = ChipEnd;
        ASSERT_EQ(FillBuf(0, ChipEnd, 0xFF), 1);
        for (std::uint32_t i = 0; i < kBlock; ++i) SetBufByte(resync * kBlock + i, i == 517 ? 0xFF : Pattern(i));
        SetBufPage(0);
        ASSERT_EQ(ProgramOnly(), 1) << ui.LogText();
        const Pages pages = ChipPages();
        const auto& first = pages.at(static_cast<std::uint32_t>(resync) * 32u);
        for (std::uint32_t i = 0; i < kPartPageBytes; ++i) ASSERT_EQ(first[i], i == 517 ? 0xFF : Pattern(i)) << i;
        EXPECT_EQ(pages.at(kPartBlock * 32u), ExpectedPage(layout, {1, 2, 2048, 4095}));

        // Three bad blocks before it: the last three blocks of the gap are dropped.
        SetBufByte((resync - 1) * kBlock + 7, 0x00);
        SetBufPage(0);
        EXPECT_EQ(ProgramOnly(), -1);
        EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("were not programmed"));
    }
}

// The option form's physical read mode takes the bad blocks too: block 1's
// factory mark lands in the buffer where the logical read puts block 3.
TEST_F(NandPartition, ThePhysicalReadTakesEveryBlock) {
    UsePart("K9F1208U0C");
    Image(4, 0);
    svNandReadMode367.Set(1);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(kBlock + 517), 0x00);
    svNandReadMode367.Set(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(kBlock + 517), 0xFF);
}

// More than 35 bad blocks refuse the chip before its partition page is
// touched.
TEST_F(NandPartition, TooManyBadBlocks) {
    UsePart("K9F1208U0C");
    Pages pages;
    std::vector<std::uint8_t> marked(kPartPageBytes, 0xFF);
    marked[512 + 5] = 0x00;
    for (int b = 100; b < 132; ++b) pages[static_cast<std::uint32_t>(b) * 32u] = marked;
    std::vector<std::uint8_t> foreign(kPartPageBytes, 0x11);
    std::fill(foreign.begin() + 512, foreign.end(), 0xFF);
    pages[kPartBlock * 32u] = foreign;
    LoadPages(pages);
    Image(4, 0);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("NAND Flash Bad block is more then 35"));
    EXPECT_EQ(ChipPages().at(kPartBlock * 32u), foreign);
}

// A range of one block: program and verify take block 0 alone, a read into
// a cleared buffer gives it back, and a changed byte fails the verify at its
// address.
TEST_F(NandPartition, ARangeOfOneBlock) {
    UsePart("K9F1208U0C");
    const auto image = Image(1, kBlock);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < kBlock; ++a) SetBufByte(a, 0);
    SetBufPage(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Buffer(kBlock), image);
    SetBufByte(0x3210, static_cast<std::uint8_t>(image[0x3210] ^ 0x04));
    SetBufPage(0);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("  Chip addr:0003210h"));
}

// On the eight-socket model only the chip in socket 0 is worked: a mark on
// another socket's chip is not counted, and that chip is never written.
TEST_F(NandPartition, TheGangModelWorksSocketZeroAlone) {
    const DeviceEntry* dev = FindDeviceOn("K9F1208U0C", 3);
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, 3)) << ui.LogText();
    svNandReadMode367.Set(0);
    ASSERT_GE(board->SocketCount(), 2);
    auto other = board->Sock(1).chip->SaveImage();
    const std::uint32_t row = 5 * 32;
    for (int i = 0; i < 4; ++i) other.push_back(static_cast<std::uint8_t>(row >> (8 * i)));
    std::vector<std::uint8_t> marked(kPartPageBytes, 0xFF);
    marked[512 + 5] = 0x00;
    other.insert(other.end(), marked.begin(), marked.end());
    board->Sock(1).chip->LoadImage(other);
    const auto before = board->Sock(1).chip->SaveImage();

    const auto image = Image(4, 2 * kBlock);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(ChipPages().at(kPartBlock * 32u), ExpectedPage(0, {1, 2, 2048, 4095}));
    EXPECT_EQ(board->Sock(1).chip->SaveImage(), before);
    EXPECT_EQ(ShowBadBlocksNand367(), 1) << ui.LogText();
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("Bad Block count : 4"));
}

// The bus steps of a program: the spare read of the scan, the erase of the
// partition block (4094: rows C0h FFh 01h) and the program of page 1 of
// block 0 (byte address 200h: cycles 00h 01h 00h 00h), each with its chip
// select.
TEST_F(NandPartition, ProgramAndReadSteps) {
    UsePart("K9F1208U0C");
    Image(1, kBlock);
    StepView view;
    view.writes = {2, 3, 4, 5, 6};
    EXPECT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    auto has = [](const Steps& steps, const Steps& run) {
        return std::search(steps.begin(), steps.end(), run.begin(), run.end()) != steps.end();
    };
    {
        StepRecorder rec(*trace);
        ASSERT_EQ(CurAlgoOps.Program(), 1) << ui.LogText();
        const Steps steps = StepsOf(*trace, view);
        EXPECT_TRUE(has(steps, {"r3=0", "r4=17", "r2=1", "r6=80", "r2=0", "r2=2", "r6=0", "r6=0", "r6=0", "r6=0",
                                "r2=0", "r4=3", "r4=17"}));
        EXPECT_TRUE(has(steps, {"r4=3", "r4=17", "r2=1", "r6=255", "r2=0", "r3=1"}));
        EXPECT_TRUE(has(steps, {"r3=0", "r2=1", "r6=96", "r2=0", "r2=2", "r6=192", "r6=255", "r6=1", "r2=0", "r2=1",
                                "r6=208", "r2=0"}));
        EXPECT_TRUE(
            has(steps, {"r3=0", "r4=17", "r2=1", "r6=128", "r2=0", "r2=2", "r6=0", "r6=1", "r6=0", "r6=0", "r2=0"}));
        EXPECT_TRUE(has(steps, {"r2=1", "r6=16", "r2=0"}));
    }
}

// The template record: power-up as the partition record does, the template
// at the start of the buffer, -1 and power-down; its identifier read works.
TEST_F(NandPartition, TemplateRecordTrace) {
    UsePart("K9F1208U0C(TEMPLATE)");
    for (std::uint32_t a = 0; a < kPartTemplateBytes; ++a) SetBufByte(a, 0);
    SetBufPage(0);
    StepView view;
    view.writes = {2, 3, 4, 5};
    EXPECT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    Steps steps;
    {
        StepRecorder rec(*trace);
        EXPECT_EQ(CurAlgoOps.Program(), -1);
        steps = StepsOf(*trace, view);
    }
    const Steps expected = {"gnd+", "r2=8", "r3=255", "r4=19", "r5=0", "vcc+",
                            "r5=2", "r5=4", "r3=255", "vcc-",  "gnd-"};
    EXPECT_EQ(steps, expected);
    const auto tmpl = PartitionTemplate();
    EXPECT_EQ(Buffer(tmpl.size()), tmpl);
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("3216 c90"));
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("508 1fc"));
    EXPECT_FALSE(board->AnySupplyOn());

    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_EQ(CurAlgoOps.ReadId(), 1);
    EXPECT_EQ(IdRd, 0xEC);
    EXPECT_EQ(IdRd2, 0x76);
    EXPECT_EQ(CurAlgoOps.Option(), 1);
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("Bad Block count : 0"));
    EXPECT_FALSE(board->AnySupplyOn());
}

}  // namespace
}  // namespace fennick::test
