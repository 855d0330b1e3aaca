#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <random>

#include "buffer/buffer_fixture.h"
#include "core/sv_fields.h"
#include "platform/file_io.h"

namespace fennick::test {
namespace {

// Bytes this process has written through write calls so far.
std::uint64_t BytesWritten() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "wchar:") return value;
    return 0;
}

using DeviceBuffer = BufferTest;

TEST_F(DeviceBuffer, StartsBlankOnOnePageInTheProgramFolder) {
    EXPECT_EQ(SwapFileName, dir.File("FQSWAP00.$$$"));
    EXPECT_EQ(BufPageCnt, 1);
    EXPECT_EQ(Buffer8[0], 0xFF);
    EXPECT_EQ(Buffer8[kBufWindowSize - 1], 0xFF);
    EXPECT_EQ(EncTable[127], 0xFF);
    EXPECT_EQ(FileSize(SwapFileName).value_or(0), kBufWindowSize);

    // An old, longer swap file: its pages are not part of the new image.
    FreeBuffers();
    WriteFile(SwapFileName, std::vector<std::uint8_t>(300'000, 0x11));
    ASSERT_EQ(AllocBuffers(), 1);
    EXPECT_EQ(FileSize(SwapFileName).value_or(0), kBufWindowSize);
    EXPECT_EQ(GetBufByte(0x2'0000), 0xFF);
    EXPECT_EQ(GetBufByte(0x1'0000), 0xFF);
}

TEST_F(DeviceBuffer, SelectingAPageFarPastTheEndAddsBlankPagesUpToIt) {
    SetBufByte(0x10, 0x5A);
    ASSERT_EQ(SetBufPage(0x3'0005), 1);
    EXPECT_EQ(BufPageCnt, 4);
    EXPECT_EQ(BufPage, 3);
    EXPECT_EQ(Buffer8[0xFFFF], 0xFF);
    EXPECT_EQ(GetBufByte(0x2'1234), 0xFF);
    EXPECT_EQ(GetBufByte(0x10), 0x5A);

    // A read-only sweep's page move keeps what the window held.
    Buffer8[0x11] = 0x6B;
    ASSERT_EQ(SetBufPageNoSave(0x1'0000), 1);
    EXPECT_EQ(GetBufByte(0x11), 0x6B);
}

TEST_F(DeviceBuffer, OverhangWritesReachTheNextPageAndSurvivePageGrowth) {
    // Page 1 does not exist yet: adding it must keep what the overhang stored.
    Buffer8[kBufPageSize + 5] = 0x12;
    Buffer8[kBufWindowSize - 1] = 0x34;
    ASSERT_EQ(SetBufPage(0x2'0000), 1);
    EXPECT_EQ(BufPageCnt, 3);
    EXPECT_EQ(GetBufByte(0x1'0005), 0x12);
    EXPECT_EQ(GetBufByte(0x1'3FFF), 0x34);
    EXPECT_EQ(GetBufByte(0x1'4000), 0xFF);

    // And on an existing page the write-back lands in the next page.
    ASSERT_EQ(SetBufPage(0x0), 1);
    Buffer32[(kBufPageSize + 8) / 4] = 0xA1B2C3D4;
    ASSERT_EQ(SetBufPage(0x1'0000), 1);
    EXPECT_EQ(Buffer8[8], 0xD4);
    EXPECT_EQ(Buffer16[5], 0xA1B2);
}

TEST_F(DeviceBuffer, APageSelectionThatChangesNothingWritesNothing) {
    ASSERT_EQ(SetBufPage(0x2'0000), 1);
    ASSERT_EQ(SetBufPage(0x0), 1);
    std::uint64_t before = BytesWritten();
    SetBufPage(0x1234);
    SetBufPageNoSave(0x10);
    SetBufPage(0x1'0000);  // leaving a page that was only read
    SetBufPage(0x0);
    // (Other writes of the process, such as a sanitizer's, are far smaller than a window.)
    EXPECT_LT(BytesWritten() - before, kBufWindowSize);
    before = BytesWritten();
    Buffer8[3] = 1;
    SetBufPage(0x0);
    EXPECT_GE(BytesWritten() - before, kBufWindowSize);
    EXPECT_EQ(Stored(3, 1)[0], 1);
}

TEST_F(DeviceBuffer, FillKeepsUnsavedWindowEditsOutsideItsRange) {
    ASSERT_EQ(SetBufPage(0x1'0000), 1);
    Buffer8[0x20] = 0x55;  // page 1, not yet written back
    Buffer8[0x90] = 0x66;  // inside the fill: the fill wins
    ASSERT_EQ(FillBuf(0x1'0080, 0x2'00FF, 0x00), 1);
    EXPECT_EQ(BufPage, 0);
    EXPECT_EQ(BufPageCnt, 3);
    EXPECT_EQ(GetBufByte(0x1'0020), 0x55);
    EXPECT_EQ(GetBufByte(0x1'0090), 0x00);
    EXPECT_EQ(GetBufByte(0x2'00FF), 0x00);
    EXPECT_EQ(GetBufByte(0x2'0100), 0xFF);
    EXPECT_TRUE(ui.LogHas("Filling buffer."));
    EXPECT_EQ(ui.log.back(), "-Done.");

    // An empty range fills nothing but still moves the window to page 0.
    ASSERT_EQ(SetBufPage(0x2'0000), 1);
    Buffer8[1] = 0x44;
    ASSERT_EQ(FillBuf(5, 4, 0x00), 1);
    EXPECT_EQ(BufPage, 0);
    EXPECT_EQ(GetBufByte(0x2'0001), 0x44);
}

TEST_F(DeviceBuffer, SavesAndBlockCopiesSeeTheWindow) {
    SetBufByte(0x1'0001, 0xAB);  // unsaved in the window of page 1
    std::string out = dir.File("out.bin");
    ASSERT_EQ(SaveBinFile(out, 0x1'0000, 0x1'0003), 1);
    EXPECT_EQ(ReadFile(out), (std::vector<std::uint8_t>{0xFF, 0xAB, 0xFF, 0xFF}));

    Buffer8[2] = 0xCD;
    ASSERT_EQ(SwapFile->CopyToFile(0x1'0000, 3, out), 1);
    EXPECT_EQ(ReadFile(out), (std::vector<std::uint8_t>{0xFF, 0xAB, 0xCD}));

    // A block write through the swap file shows in the window at once.
    const std::uint8_t block[] = {1, 2};
    ASSERT_EQ(SwapFile->WriteAt(block, 0x1'0004, 2), 1);
    EXPECT_EQ(Buffer8[4], 1);
    EXPECT_EQ(Buffer8[2], 0xCD);
}

TEST_F(DeviceBuffer, SaveAddsTheAlgorithmsTrailingAreasAndRefusesStartAboveEnd) {
    FileDevice dev;
    BufHooks().CurrentDevice = [&] { return dev; };
    struct Case {
        std::uint32_t algo, option;
        std::uint8_t subAlgo1;
        std::size_t size;
    } cases[] = {
        {456, 0, 2, 16 + 512}, {121, 0, 20, 16 + 768}, {105, 0x100, 0, 16 + 2048}, {105, 0, 0, 16}, {454, 0, 5, 16},
    };
    for (const auto& c : cases) {
        dev.algo = c.algo;
        dev.option = c.option;
        dev.subAlgo1 = c.subAlgo1;
        ASSERT_EQ(SaveBinFile(dir.File("t.bin"), 0, 15), 1);
        EXPECT_EQ(FileSize(dir.File("t.bin")).value_or(0), c.size) << c.algo;
    }
    dev = {};
    EXPECT_EQ(SaveBinFile(dir.File("none.bin"), 0x11, 0x10), -1);
    EXPECT_FALSE(FileExists(dir.File("none.bin")));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Error! Buffer start is begger then buffer end.");
}

TEST_F(DeviceBuffer, BinaryLoadGrowsThePagesAndLogsTheCount) {
    std::vector<std::uint8_t> data(100);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
    WriteFile(dir.File("in.bin"), data);
    SetBufByte(0x10, 0x77);
    ASSERT_EQ(LoadBinFile(dir.File("in.bin"), 0, 0x1'FFF0), 1);
    EXPECT_EQ(BufPageCnt, 3);
    EXPECT_EQ(BufPage, 0);
    EXPECT_EQ(ui.log.back(), "-100 (0x64) Bytes loaded.");
    EXPECT_EQ(GetBufByte(0x1'FFF0), 0);
    EXPECT_EQ(GetBufByte(0x2'0000), 16);
    EXPECT_EQ(GetBufByte(0x2'0053), 99);
    EXPECT_EQ(GetBufByte(0x2'0054), 0xFF);
    EXPECT_EQ(GetBufByte(0x10), 0x77);

    ASSERT_EQ(LoadBinFile(dir.File("in.bin"), 98, 0x0), 1);
    EXPECT_EQ(GetBufByte(0x0), 98);
    EXPECT_EQ(GetBufByte(0x1), 99);
}

TEST_F(DeviceBuffer, RefusedLoadsLeaveTheBufferAsItWas) {
    WriteFile(dir.File("in.bin"), {1, 2, 3});
    WriteFile(dir.File("empty.bin"), {});
    CurFileName = dir.File("last.hex");
    SetBufByte(0, 0x42);
    struct Case {
        std::string file;
        std::uint64_t offset;
        std::uint32_t address;
        std::string box;
    } cases[] = {
        {dir.File("missing.bin"), 0, 0, "Unable to open file.\n" + dir.File("missing.bin")},
        {dir.path(), 0, 0, "Unable to open file.\n" + dir.path()},
        {dir.File("empty.bin"), 0, 0, "File not found."},
        {dir.File("in.bin"), 3, 0, "Error! File offset is begger then file size."},
        {dir.File("in.bin"), 0, 0x7FFF'FFFE, dir.File("in.bin") + "\nThe data does not fit the 2 GB buffer."},
    };
    for (const auto& c : cases) {
        ui.boxes.clear();
        EXPECT_EQ(LoadBinFile(c.file, c.offset, c.address), -1);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, c.box);
        EXPECT_EQ(BufPageCnt, 1);
        EXPECT_EQ(GetBufByte(0), 0x42);
    }
    EXPECT_EQ(CurFileName, "");  // emptied by the empty file only
}

TEST_F(DeviceBuffer, AddressesAtOrAbove2GbAreRefused) {
    EXPECT_EQ(SetBufPage(0x8000'0000), -1);
    EXPECT_EQ(BufPage, 0);
    EXPECT_EQ(BufPageCnt, 1);
    EXPECT_EQ(FillBuf(0, 0x8000'0000, 0), -1);
    EXPECT_EQ(SaveBinFile(dir.File("x.bin"), 0x7FFF'FFFF, 0x8000'0000), -1);
    EXPECT_FALSE(FileExists(dir.File("x.bin")));
    EXPECT_EQ(GetBufByte(0xFFFF'FFFF), 0xFF);
}

TEST_F(DeviceBuffer, FindsPatternsForwardAndBackward) {
    const std::uint8_t bytes[] = {0x41, 0x41, 0x41, 0x42};
    for (int i = 0; i < 4; ++i) SetBufByte(0x10 + i, bytes[i]);
    // A pattern across a page boundary, and one at the very end of the image.
    SetBufByte(0xFFFF, 0xDE);
    SetBufByte(0x1'0000, 0xAD);
    SetBufByte(0x1'FFFE, 0xBE);
    SetBufByte(0x1'FFFF, 0xEF);
    ASSERT_EQ(BufPageCnt, 2);
    struct Case {
        std::uint32_t from;
        int backward;
        const char* hex;
        long long found;
    } cases[] = {
        {0, 0, "414142", 0x11},
        {0x12, 0, "414142", -1},
        {0x20, 1, "414142", 0x11},
        {0, 0, "dEaD", 0xFFFF},
        {0x1'FFFF, 1, "DEAD", 0xFFFF},
        {0, 0, "BEEF", 0x1'FFFE},
        {0x9'0000, 1, "BEEF", 0x1'FFFE},
        {0, 0, "EF00", -1},
        {0, 1, "4141", -1},
        {0, 0, "4G", -1},
        {0, 0, "", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindBufPattern(c.from, c.backward, c.hex), c.found) << c.hex << " from " << c.from;
    EXPECT_EQ(BufPageCnt, 2);
}

TEST_F(DeviceBuffer, TheFuseMapIsTheWindowLeastSignificantBitFirst) {
    SetBufBit(3, 0);
    EXPECT_EQ(GetBufBit(3), 0);
    EXPECT_EQ(GetBufBit(2), 1);
    EXPECT_EQ(Buffer8[0], 0xF7);
    SetBufBit(3, 3);  // bit 0 of the value counts
    EXPECT_EQ(Buffer8[0], 0xFF);
    SetBufBit(3, 2);
    EXPECT_EQ(Buffer8[0], 0xF7);

    // Fuses in the overhang stay in the window: the page does not move, and
    // the bit lands at the start of the next page once written back.
    SetBufBit(600'001, 0);  // byte 75,000 = 0x1'24F8, bit 1
    EXPECT_EQ(BufPage, 0);
    EXPECT_EQ(Buffer8[75'000], 0xFD);
    EXPECT_EQ(GetBufBit(600'001), 0);
    EXPECT_EQ(GetBufByte(0x1'24F8), 0xFD);

    // The last fuse of the window, and one past it, which is neither stored
    // nor read.
    ASSERT_EQ(SetBufPage(0), 1);
    SetBufBit(kBufWindowFuses - 1, 0);
    EXPECT_EQ(Buffer8[kBufWindowSize - 1], 0x7F);
    SetBufBit(kBufWindowFuses, 1);
    EXPECT_EQ(GetBufBit(kBufWindowFuses), 0);
    EXPECT_EQ(BufPage, 0);
}

TEST_F(DeviceBuffer, NextBufPageMovesTheWindowAndTellsTheLoop) {
    int calls = 0;
    BufHooks().OnNextBufPage = [&] { ++calls; };
    Buffer8[0x10] = 0x01;
    EXPECT_EQ(NextBufPageIf(0), 1);
    EXPECT_EQ(BufPage, 0);
    EXPECT_EQ(NextBufPage(), 1);
    EXPECT_EQ(NextBufPageIf(1), 1);
    EXPECT_EQ(BufPage, 2);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(GetBufByte(0x10), 0x01);
}

TEST_F(DeviceBuffer, RandomFillCoversEveryPage) {
    SetBufPage(0x1'0000);
    FillBufRandom();
    EXPECT_EQ(BufPage, 0);
    int same = 0;
    for (std::uint32_t a = 0; a < 0x2'0000; a += 0x1000) same += GetBufByte(a) == 0xFF;
    EXPECT_LT(same, 4);
    EXPECT_EQ(RandomBelow(0), 0u);
    for (int i = 0; i < 100; ++i) EXPECT_LT(RandomBelow(7), 7u);
}

TEST_F(DeviceBuffer, ProgressIsReportedOnlyWhenThePercentageChanges) {
    // Three chunks a transfer: 0, 33 and 66 %. The last percentage carries
    // over, so the second transfer starts by showing 0 again.
    std::vector<int> shown;
    SwapFile->SetProgressFunc([&](int percent) { shown.push_back(percent); });
    ASSERT_EQ(SwapFile->Fill(0, 3 * kBufPageSize, 0x00), 1);
    ASSERT_EQ(SwapFile->Fill(0, 3 * kBufPageSize, 0xFF), 1);
    EXPECT_EQ(shown, (std::vector<int>{33, 66, 0, 33, 66}));
    // Under 100 bytes there is no percentage.
    shown.clear();
    SwapFile->Sum(0, 99);
    EXPECT_TRUE(shown.empty());
}

TEST_F(DeviceBuffer, SumReadsThroughTheWindowAndAddsBlankPages) {
    SetBufByte(0x1, 0x01);
    SetBufByte(0x2, 0x02);
    EXPECT_EQ(SumBuf(0, 4), 0xFF + 1 + 2 + 0xFF);
    EXPECT_EQ(SumBuf(0x1'FFFF, 2), 2 * 0xFF);
    EXPECT_EQ(BufPageCnt, 3);
    EXPECT_EQ(SumBuf(0, 0), 0);

    // Random bytes, starts and lengths that are no multiples of a word or a
    // chunk, and a long run of 0xFF that fills the sum's lanes to the top.
    std::mt19937 rng(7);
    std::vector<std::uint8_t> bytes(3 * kBufPageSize + 77);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    std::fill_n(bytes.begin() + 1000, 70'000, std::uint8_t{0xFF});
    WriteFile(dir.File("sum.bin"), bytes);
    ASSERT_EQ(LoadBinFile(dir.File("sum.bin"), 0, 0), 1);
    for (auto [start, count] : {std::pair<std::uint32_t, std::uint32_t>{0, 7},
                                {3, 1029},
                                {5, 70'001},
                                {1001, 65'536 + 13},
                                {0, static_cast<std::uint32_t>(bytes.size())}}) {
        std::uint32_t expected = 0;
        for (std::uint32_t i = 0; i < count; ++i) expected += bytes[start + i];
        EXPECT_EQ(static_cast<std::uint32_t>(SumBuf(start, count)), expected) << start << " " << count;
    }
}

TEST_F(DeviceBuffer, AFullDiskIsReportedAndKeepsWhatWasThere) {
    std::string out = dir.File("out.bin");
    WriteFile(out, {9, 9, 9});
    std::vector<std::uint8_t> big(300'000, 0x11);
    WriteFile(dir.File("big.bin"), big);
    {
        FileSizeLimit limit(200'000);
        EXPECT_EQ(SetBufPage(0x5'0000), -1);
        EXPECT_LE(BufPageCnt, 3);
        EXPECT_EQ(BufPage, 0);
        EXPECT_EQ(NextBufPage(), 1);
        EXPECT_EQ(NextBufPage(), -1);
        EXPECT_TRUE(ui.LogHas("Cannot create swap file."));

        ui.boxes.clear();
        EXPECT_EQ(LoadBinFile(dir.File("big.bin"), 0, 0), -1);
        EXPECT_EQ(ui.boxes.size(), 1u);

        EXPECT_EQ(FillBuf(0, 0x4'0000, 0), -1);
    }
    ASSERT_EQ(SetBufPage(0x2'0000), 1);
    {
        // The swap file now holds the pages; only the saved file runs full.
        FileSizeLimit limit(100'000);
        ui.boxes.clear();
        EXPECT_EQ(SaveBinFile(out, 0, 0x2'FFFF), -1);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, out + ": File too large");
    }
    EXPECT_EQ(ReadFile(out), (std::vector<std::uint8_t>{9, 9, 9}));
    EXPECT_FALSE(FileExists(out + ".new~"));

    // The window of page 2 lies past the limit, so its write-back fails: the
    // fills report it and the edit stays in the window for a later try.
    ASSERT_EQ(SetBufPage(0x2'0000), 1);
    Buffer8[0x30] = 0x5C;
    {
        FileSizeLimit limit(100'000);
        EXPECT_EQ(FillBuf(0, 0x10, 0x00), -1);
        FillBufRandom();
        EXPECT_EQ(BufPage, 2);
        EXPECT_EQ(Buffer8[0x30], 0x5C);
    }
    ASSERT_EQ(SetBufPage(0x0), 1);
    EXPECT_EQ(GetBufByte(0x2'0030), 0x5C);
    EXPECT_EQ(GetBufByte(0x0), 0xFF);
    ui.boxes.clear();
    EXPECT_EQ(SaveBinFile(dir.File("no-such-folder/x.bin"), 0, 1), -1);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text.rfind("Unable to open file.\n" + dir.File("no-such-folder/x.bin") + ": ", 0), 0u);
}

TEST_F(DeviceBuffer, ASwapFileThatCannotBeOpenedStopsStartUp) {
    FreeBuffers();
    LibraryPath = dir.File("no-such-folder");
    EXPECT_EQ(AllocBuffers(), -1);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Can not create SWAP FILE!\nThis operation must be run in administration mode.");
    EXPECT_EQ(ui.boxes[0].caption, "Fennick Error");
}

TEST_F(DeviceBuffer, AGangChildSeesTheParentsImageAndNeverWritesIt) {
    SetBufByte(0x1'0007, 0x3C);  // parent's window, not yet written back
    ASSERT_EQ(FlushBufWindow(), 1);
    ASSERT_EQ(BufPageCnt, 2);

    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child process: a fresh instance of the buffer on the same file.
        AutoMode = 1;
        FreeBuffers();  // only this process's view: a child leaves the file
        int code = 0;
        if (AllocBuffers() != 1) code |= 1;
        if (BufPageCnt != 2) code |= 2;
        if (GetBufByte(0x1'0007) != 0x3C) code |= 4;
        SetBufByte(0x1'0007, 0x00);
        SetBufPage(0);  // the write-back has no effect
        if (GetBufByte(0x1'0007) != 0x3C) code |= 8;
        if (GetBufByte(0x5'0000) != 0xFF || BufPageCnt != 2) code |= 16;
        // Between runs the parent changes page 0, the child's window page,
        // and loads more pages.
        SetBufPage(0);
        char c = 0;
        if (write(toParent[1], &c, 1) != 1 || read(toChild[0], &c, 1) != 1) code |= 32;
        SetBufPage(0);
        if (Buffer8[0x20] != 0x99) code |= 64;
        if (GetBufByte(0x3'0010) != 0x77 || BufPageCnt != 4) code |= 128;
        _exit(code);
    }
    char c = 0;
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    usleep(20'000);  // past the file system's time stamp granularity
    SetBufByte(0x3'0010, 0x77);
    SetBufPage(0);
    Buffer8[0x20] = 0x99;
    ASSERT_EQ(FlushBufWindow(), 1);
    ASSERT_EQ(write(toChild[1], &c, 1), 1);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Stored(0x1'0007, 1)[0], 0x3C);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);
}

}  // namespace
}  // namespace fennick::test
