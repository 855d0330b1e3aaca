// Generic NAND on the parallel-port programmers: the small-page parts carry
// factory-bad blocks 1 and 2 (a run at the start), the middle block and the
// last one; the large-page part 1, 2, 512 and 1023. Every run must leave the
// marked blocks as they were (the chip records harm otherwise, which Run
// checks).
#include "algo/nand/nand_generic_latch.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "algo/parallel/bus_steps.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/presets.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>((a * 131 + (a >> 9)) ^ 0x5A); }
constexpr char kTag[8] = {'F', 'N', 'K', 'N', 'A', 'N', 'D', '1'};  // the chip model's image

struct Part {
    const char* name;
    std::uint32_t blockImage;  // buffer bytes a good block takes
    int rangeBlocks;           // blocks 0 .. n - 1 of the range (bad: 1 and 2)
    bool wide = false;         // 16-bit: the range counts words
};
// The 16-bit parts last.
constexpr Part kParts[] = {
    {"NAND256W3A2B", 16384, 6},
    {"NAND256W3A2B(+SPARE)", 16896, 6},
    {"NAND01GW3B2B", 131072, 5},
    {"NAND01GW3A2B", 16384, 4},
    {"NAND256W4A2B", 16384, 6, true},
    {"NAND256W4A2B(+SPARE)", 16896, 6, true},
};
constexpr const Part& kWideSpare = kParts[5];

class NandGenericLatch : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
    }
    void UsePart(const Part& p) {
        const DeviceEntry* dev = FindDeviceOn(p.name, 0);
        ASSERT_NE(dev, nullptr) << p.name;
        ASSERT_TRUE(Use(*dev, 0)) << ui.LogText();
        NandValues.ReadMode[0] = 0;
    }
    // The range over n blocks of data (image bytes), the first `data` bytes
    // of the pattern and the rest blank.
    std::vector<std::uint8_t> Image(const Part& p, std::uint32_t data) {
        const std::uint32_t blockData = p.blockImage == 16896 ? 16384 : p.blockImage;
        ChipStart = 0;
        ChipEnd = static_cast<std::uint32_t>(p.rangeBlocks) * blockData / (p.wide ? 2 : 1) - 1;
        const std::uint32_t bytes = static_cast<std::uint32_t>(p.rangeBlocks) * p.blockImage;
        BufStart = 0;
        BufEnd = bytes - 1;
        std::vector<std::uint8_t> image(bytes, 0xFF);
        for (std::uint32_t a = 0; a < data; ++a) image[a] = Pattern(a);
        // The spare bytes of each page's first 6 stay blank in a spare image,
        // so that no block's mark column reads as a mark.
        if (p.blockImage == 16896)
            for (std::uint32_t a = 0; a < data; a += 528)
                for (int i = 0; i < 16; ++i) image[a + 512 + i] = 0xFF;
        for (std::uint32_t a = 0; a < bytes; ++a) SetBufByte(a, image[a]);
        SetBufPage(0);
        return image;
    }
    std::vector<std::uint8_t> Buffer(std::size_t n) {
        std::vector<std::uint8_t> out(n);
        for (std::uint32_t a = 0; a < n; ++a) out[a] = GetBufByte(a);
        SetBufPage(0);
        return out;
    }
    // The logic's complaints, but those of the programmer's reset after an
    // operation, which writes 0 into every register.
    std::vector<std::string> LogicErrors() const {
        std::vector<std::string> out;
        for (const auto& e : trace->Errors())
            if (e != "nand latch: register 4 value 0" && e != "nand latch: data cycle in transfer mode 0")
                out.push_back(e);
        return out;
    }
    void ClearBuffer(std::size_t n) {
        for (std::uint32_t a = 0; a < n; ++a) SetBufByte(a, 0);
        SetBufPage(0);
    }
};

// Erase, blank check, program, verify and a read into a cleared buffer give
// the image back: the good blocks hold it back to back, the bad run at the
// start (and the bad last block of the small part) take none of it. The
// 16-bit parts give back the high bytes of their words too.
TEST_F(NandGenericLatch, RoundTripSkipsTheBadBlocks) {
    for (const Part& p : kParts) {
        SCOPED_TRACE(p.name);
        UsePart(p);
        const std::uint32_t good = static_cast<std::uint32_t>(p.rangeBlocks - 2) * p.blockImage;
        const auto image = Image(p, good);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        ClearBuffer(image.size());
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(Buffer(good), std::vector<std::uint8_t>(image.begin(), image.begin() + good));
        EXPECT_THAT(LogicErrors(), ::testing::IsEmpty());
    }
}

// Data that the skipped blocks push past the range fail the program and the
// verify; a changed byte is found by the verify.
TEST_F(NandGenericLatch, DroppedDataAndMismatchesFail) {
    const Part& p = kParts[0];
    UsePart(p);
    auto image = Image(p, static_cast<std::uint32_t>(p.rangeBlocks) * p.blockImage);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("were not programmed"));
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("were not verified"));

    image = Image(p, 2 * p.blockImage);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    SetBufByte(0x1234, static_cast<std::uint8_t>(image[0x1234] ^ 0x10));
    EXPECT_EQ(Run(kCmdVerify), -1);
}

// The physical read takes the bad blocks too (their marks show in the spare
// bytes of a spare image); the list shows the marked blocks, and nothing in
// physical mode.
TEST_F(NandGenericLatch, PhysicalReadAndTheList) {
    const Part& p = kParts[1];
    UsePart(p);
    Image(p, 0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    NandValues.ReadMode[0] = 1;
    ClearBuffer(static_cast<std::size_t>(p.rangeBlocks) * p.blockImage);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_NE(GetBufByte(p.blockImage + 512 + 5), 0xFF) << "the mark of block 1";
    EXPECT_EQ(GetBufByte(512 + 5), 0xFF);
    EXPECT_EQ(ShowBadBlocksNand411(), 1);
    EXPECT_THAT(ui.LogText(), ::testing::Not(::testing::HasSubstr("Bad block found!")));
    NandValues.ReadMode[0] = 0;
    EXPECT_EQ(ShowBadBlocksNand411(), 1);
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("Bad block found! Block No.:   2 Address:8000"));
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("Bad block found! Block No.:2047 Address:1FFC000"));
    EXPECT_FALSE(board->AnySupplyOn());
}

// The bad-block limit: a chip with 39 bad blocks (its four factory-bad ones
// and 35 more marked in a spare byte) is taken, with 40 it is refused before
// anything is written.
TEST_F(NandGenericLatch, ThirtyNineBadBlocksAreTakenFortyAreNot) {
    const Part& p = kParts[0];
    for (int extra : {35, 36}) {
        SCOPED_TRACE(extra);
        UsePart(p);
        std::vector<std::uint8_t> chip(kTag, kTag + 8);
        for (int b = 0; b < extra; ++b) {
            const std::uint32_t row = static_cast<std::uint32_t>(100 + 3 * b) * 32u;
            for (int i = 0; i < 4; ++i) chip.push_back(static_cast<std::uint8_t>(row >> (8 * i)));
            std::vector<std::uint8_t> page(528, 0xFF);
            page[512 + 9] = 0x00;  // any spare byte other than 0xFF marks the block
            chip.insert(chip.end(), page.begin(), page.end());
        }
        board->Sock().chip->LoadImage(chip);
        Image(p, 0);
        InitOpState();
        const std::size_t mark = ui.log.size();
        const int r = ShowBadBlocksNand411();
        int listed = 0;
        for (std::size_t i = mark; i < ui.log.size(); ++i)
            listed += ui.log[i].find("Bad block found!") != std::string::npos;
        if (extra == 35) {
            EXPECT_EQ(r, 1) << ui.LogText();
            EXPECT_EQ(listed, 39) << ui.LogText();
            EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        } else {
            EXPECT_EQ(r, -1);
            EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("Too many bad block!"));
            const auto before = board->Sock().chip->SaveImage();
            Image(p, 2 * p.blockImage);
            EXPECT_EQ(Run(kCmdProgram), -1);
            EXPECT_EQ(board->Sock().chip->SaveImage(), before);
        }
        EXPECT_FALSE(board->AnySupplyOn());
    }
}

// A sub-algorithm without geometry is refused before any supply is on; a
// worn block fails the program at its status.
TEST_F(NandGenericLatch, RefusalsAndStatusFailure) {
    UsePart(kParts[0]);
    for (int sub : {3, 9}) {
        SubAlgo = sub;
        trace->Clear();
        EXPECT_EQ(CurAlgoOps.Program(), -1);
        EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("Wrong setting!"));
        for (const auto& e : trace->Events()) EXPECT_NE(e.kind, sim::TraceKind::Switch) << "a supply was switched";
    }
    UsePart(kParts[0]);
    Image(kParts[0], 2 * kParts[0].blockImage);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    faults->failStatusBlock = 3;
    EXPECT_EQ(Run(kCmdProgram), -1);
}

// 16-bit parts move whole words: a stuck bit in a high byte fails the
// verify at its word, the spare words of a spare image hold the factory
// mark, and each word goes as register 7 (high) then register 6 (low) both
// ways.
TEST_F(NandGenericLatch, SixteenBitPartsMoveWholeWords) {
    // Word 5 of block 0's first page: chip byte 11 (its high byte).
    const Part& p = kWideSpare;
    UsePart(p);
    const auto image = Image(p, 2 * p.blockImage);
    svVfyAfterPgm.Set(0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    faults->stuckBitAddr = 11;
    faults->stuckBitMask = static_cast<std::uint8_t>(~image[11] & (image[11] + 1));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("  Chip addr:0000005h"));
    faults->stuckBitMask = 0;
    // The physical read takes block 1 with its mark in the first spare word.
    NandValues.ReadMode[0] = 1;
    ClearBuffer(image.size());
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(p.blockImage + 512), 0x00);
    EXPECT_EQ(GetBufByte(p.blockImage + 513), 0x00);
    NandValues.ReadMode[0] = 0;

    StepView view;
    view.writes = {2, 6, 7};
    view.reads = {6, 7};
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    {
        StepRecorder rec(*trace);
        ASSERT_EQ(CurAlgoOps.Read(kRdBlank), -1) << "the image is programmed";
        const Steps steps = StepsOf(*trace, view);
        // The scan's spare read of block 0: 50h, its address, the spare words.
        const Steps spare = {"r2=1", "r6=80", "r2=0", "r2=2", "r6=0", "r6=0",
                             "r6=0", "r2=0",  "r7?",  "r6?",  "r7?",  "r6?"};
        EXPECT_NE(std::search(steps.begin(), steps.end(), spare.begin(), spare.end()), steps.end());
    }
    // The page program writes each word high byte first.
    Image(p, 2 * p.blockImage);
    ASSERT_EQ(CurAlgoOps.Erase(), 1) << ui.LogText();
    StepRecorder rec(*trace);
    ASSERT_EQ(CurAlgoOps.Program(), 1) << ui.LogText();
    const Steps words = StepsOf(*trace, view);
    const Steps first = {"r2=1", "r6=16", "r2=0"};
    EXPECT_NE(std::search(words.begin(), words.end(), first.begin(), first.end()), words.end());
    const std::string high = "r7=" + std::to_string(image[1]), low = "r6=" + std::to_string(image[0]);
    const auto at = std::find(words.begin(), words.end(), "r6=128");
    ASSERT_NE(at, words.end());
    const Steps word0 = {high, low};
    EXPECT_NE(std::search(at, words.end(), word0.begin(), word0.end()), words.end());
    EXPECT_FALSE(board->AnySupplyOn());
}

// Every row that reaches this record (algorithm 411 on a parallel-port
// model) carries one of its geometries; the large-page rows of the USB
// models' record of that number are not offered there.
TEST_F(NandGenericLatch, EveryRowOnTheParallelModelsHasAGeometry) {
    int rows = 0;
    for (const DeviceEntry& e : DeviceList) {
        if (e.Algo != 411) continue;
        for (int model : {0, 1, 3}) {
            if (!(e.Models & ModelBit(model)) || !IsDevSupportedOn(e, model)) continue;
            ++rows;
            EXPECT_TRUE(e.SubAlgo >= 4 && e.SubAlgo <= 8) << e.Name << " on model " << model;
        }
    }
    EXPECT_GT(rows, 0);
    EXPECT_EQ(FindDeviceOn("MX30LF1G08AA", 0), nullptr);
    EXPECT_NE(FindDeviceOn("MX30LF1G08AA", 4), nullptr);
}

// The steps of a page program and a block erase on the register protocol:
// command latch, the four address cycles of a 4,096-block part, the data
// phase, the confirm and the status.
TEST_F(NandGenericLatch, RegisterSteps) {
    const DeviceEntry* dev = FindDeviceOn("NAND512W3A2C", 0);
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, 0)) << ui.LogText();
    ChipStart = 0;
    ChipEnd = 16383;
    for (std::uint32_t a = 0; a < 16384; ++a) SetBufByte(a, a < 512 ? 0x00 : 0xFF);
    SetBufPage(0);
    StepView view;
    view.writes = {2, 3, 4, 5, 6};
    EXPECT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    {
        StepRecorder rec(*trace);
        EXPECT_EQ(CurAlgoOps.Program(), 1) << ui.LogText();
        const Steps steps = StepsOf(*trace, view);
        // The power-up: register 2 <- 0, none selected, 19, 0, then VCC and socket 0.
        EXPECT_THAT(steps, ::testing::IsSupersetOf({"r2=0", "r3=255", "r4=19", "r5=0", "vcc+", "r3=254", "r4=17"}));
        const Steps program = {"r4=17", "r2=1", "r6=128", "r2=0", "r2=2", "r6=0", "r6=0", "r6=0", "r6=0", "r2=0"};
        EXPECT_NE(std::search(steps.begin(), steps.end(), program.begin(), program.end()), steps.end());
        const Steps confirm = {"r2=1", "r6=16", "r2=0"};
        EXPECT_NE(std::search(steps.begin(), steps.end(), confirm.begin(), confirm.end()), steps.end());
        EXPECT_EQ(steps.back(), "gnd-");
    }
    {
        StepRecorder rec(*trace);
        EXPECT_EQ(CurAlgoOps.Erase(), 1) << ui.LogText();
        const Steps steps = StepsOf(*trace, view);
        // Block 4095 is bad: the last erase is of block 4094, rows 0xC0 0xFF 0x01 (A >> 9, >> 17, >> 25).
        const Steps erase = {"r5=6",   "r4=17", "r2=1", "r6=96", "r2=0",   "r2=2", "r6=192",
                             "r6=255", "r6=1",  "r2=0", "r2=1",  "r6=208", "r2=0"};
        const auto last = std::find_end(steps.begin(), steps.end(), erase.begin(), erase.end());
        EXPECT_NE(last, steps.end());
    }
    EXPECT_FALSE(board->AnySupplyOn());
}

}  // namespace
}  // namespace fennick::test
