#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "sim/board.h"
#include "sim/nand_bus_chip.h"

namespace fennick::sim {
namespace {

// The parallel NAND model driven cycle by cycle, as a NAND logic hands it
// command, address and data cycles, in the TSOP-48 socket.
const NandWiring kX8 = {9, 8, 18, 17, 16, {29, 30, 31, 32, 41, 42, 43, 44}, 1ull << 19};
const NandWiring kX16 = {
    9, 8, 18, 17, 16, {26, 28, 30, 32, 40, 42, 44, 46}, 1ull << 19, {27, 29, 31, 33, 41, 43, 45, 47}};
constexpr int kVcc = 37, kVss = 36;

class ParallelNandModel : public ::testing::Test {
protected:
    void Insert(const char* name, const NandWiring& w = kX8, int mv = 3300) {
        board.InsertChip(name, MakeChipModel(name), "");
        ASSERT_TRUE(board.Sock().chip);
        chip = dynamic_cast<NandBusChip*>(board.Sock().chip.get());
        ASSERT_NE(chip, nullptr);
        board.SetSupply(0, mv);
        board.SetSupply(3, mv);
        board.SetSwitch(kVss, SwitchKind::Gnd, true);
        board.SetSwitch(kVcc, SwitchKind::Vcc, true);
        ASSERT_TRUE(chip->Reached(board, w));
    }
    void Cmd(std::uint8_t c) { chip->CommandCycle(board, c); }
    void Addr(std::initializer_list<std::uint8_t> cycles) {
        for (auto c : cycles) chip->AddressCycle(board, c);
    }
    void Ready() { clock.Advance(chip->BusyUntilUs() - std::min(chip->BusyUntilUs(), clock.NowUs()) + 1); }
    std::vector<std::uint16_t> Out(std::size_t n) {
        std::vector<std::uint16_t> v;
        while (v.size() < n) {
            Ready();
            v.push_back(chip->DataOut(board));
        }
        return v;
    }
    std::uint8_t Status() {
        Ready();
        Cmd(0x70);
        return static_cast<std::uint8_t>(chip->DataOut(board));
    }
    // One page programmed from the pointer's column on.
    std::uint8_t Program(std::uint8_t pointer, std::initializer_list<std::uint8_t> address,
                         const std::vector<std::uint16_t>& data) {
        Cmd(pointer);
        Cmd(0x80);
        Addr(address);
        for (auto u : data) chip->DataIn(board, u);
        Cmd(0x10);
        return Status();
    }

    VirtualClock clock;
    Trace trace;
    Faults faults;
    Board board{clock, trace, faults};
    NandBusChip* chip = nullptr;
};

// Small pages: the pointer commands pick the half or the spare area, a read
// needs no confirm and runs on into the next page, and factory-bad blocks
// carry their mark in the sixth spare byte of their first two pages.
TEST_F(ParallelNandModel, SmallPagePointersAndSequentialRead) {
    Insert("K9F5608U0D");
    EXPECT_EQ(chip->PageSpareBytes(), 528);
    Cmd(0x90);
    Addr({0x00});
    EXPECT_THAT(Out(2), ::testing::ElementsAre(0xEC, 0x75));

    std::vector<std::uint16_t> page(528);
    for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint16_t>(i * 7 & 0xFF);
    // Row 0x0140 = block 10, page 0; three address cycles.
    EXPECT_EQ(Program(0x00, {0x00, 0x40, 0x01}, page), 0xC0);
    Cmd(0x00);
    Addr({0x00, 0x40, 0x01});
    EXPECT_EQ(Out(528), page);
    Cmd(0x01);  // second half, column 16
    Addr({0x10, 0x40, 0x01});
    EXPECT_EQ(Out(4), std::vector<std::uint16_t>(page.begin() + 272, page.begin() + 276));
    Cmd(0x50);  // spare area of this page and then of the next (still blank)
    Addr({0x00, 0x40, 0x01});
    auto spare = Out(32);
    EXPECT_EQ(std::vector<std::uint16_t>(spare.begin(), spare.begin() + 16),
              std::vector<std::uint16_t>(page.begin() + 512, page.end()));
    EXPECT_EQ(std::vector<std::uint16_t>(spare.begin() + 16, spare.end()), std::vector<std::uint16_t>(16, 0xFF));

    // Block 1 is factory-bad: the sixth spare byte of pages 0 and 1, not of page 2.
    for (std::uint8_t p : {0x20, 0x21, 0x22}) {
        Cmd(0x50);
        Addr({0x00, p, 0x00});
        auto s = Out(16);
        EXPECT_EQ(s[5], p == 0x22 ? 0xFF : 0x00) << int(p);
        EXPECT_EQ(s[0], 0xFF);
    }
}

// The read command once: while the chip stays in the read mode an address
// alone starts the next page's read, in the spare area after 0x50 as well;
// after a status read (or a program) it takes a read command again. Large
// pages always need theirs.
TEST_F(ParallelNandModel, AnAddressAloneReadsOnInTheReadMode) {
    Insert("K9F5608U0D");
    std::vector<std::uint16_t> a(528, 0x11), b(528, 0x22);
    ASSERT_EQ(Program(0x00, {0x00, 0x40, 0x01}, a), 0xC0);
    ASSERT_EQ(Program(0x00, {0x00, 0x47, 0x01}, b), 0xC0);
    Addr({0x00, 0x40, 0x01});  // in the status mode: no read
    EXPECT_EQ(Out(1)[0], 0xC0);
    Cmd(0x00);
    Addr({0x00, 0x40, 0x01});
    EXPECT_EQ(Out(3), std::vector<std::uint16_t>(3, 0x11));
    Addr({0x00, 0x47, 0x01});
    EXPECT_EQ(Out(3), std::vector<std::uint16_t>(3, 0x22));
    Cmd(0x50);
    Addr({0x00, 0x40, 0x01});
    Addr({0x02, 0x47, 0x01});  // the spare area still, from its column 2
    EXPECT_EQ(Out(14), std::vector<std::uint16_t>(14, 0x22));
    EXPECT_EQ(Out(1)[0], 0xFF);  // on into the next page's spare area

    Insert("K9F1G08U0D");
    ASSERT_EQ(Program(0x00, {0x00, 0x00, 0x80, 0x00}, std::vector<std::uint16_t>(8, 0x33)), 0xC0);
    Cmd(0x00);
    Addr({0x00, 0x00, 0x80, 0x00});
    Cmd(0x30);
    EXPECT_EQ(Out(2), std::vector<std::uint16_t>(2, 0x33));
    Addr({0x00, 0x00, 0x00, 0x00});  // no command: the page register is read on
    EXPECT_EQ(Out(2), std::vector<std::uint16_t>(2, 0x33));
}

// A 0x01 program writes the second half and the pointer falls back to the first.
TEST_F(ParallelNandModel, SecondHalfPointerHoldsForOneOperation) {
    Insert("K9F5608U0D");
    EXPECT_EQ(Program(0x01, {0x00, 0x05, 0x00}, {0x12, 0x34}), 0xC0);
    Cmd(0x80);  // no pointer command: the first half again
    Addr({0x00, 0x05, 0x00});
    chip->DataIn(board, 0x56);
    Cmd(0x10);
    Ready();
    Cmd(0x00);
    Addr({0x00, 0x05, 0x00});
    auto v = Out(258);
    EXPECT_EQ(v[0], 0x56);
    EXPECT_EQ(v[256], 0x12);
    EXPECT_EQ(v[257], 0x34);
}

// x16: columns and data cycles count words; the mark is the first spare word.
TEST_F(ParallelNandModel, WidePartsMoveWords) {
    Insert("K9F5616U0D", kX16);
    std::vector<std::uint16_t> page(264, 0xFFFF);
    page[0] = 0x1234;
    page[255] = 0xBEEF;
    EXPECT_EQ(Program(0x00, {0x00, 0x40, 0x01}, page), 0xC0);
    Cmd(0x00);
    Addr({0x00, 0x40, 0x01});
    EXPECT_EQ(Out(264), page);
    Cmd(0x50);
    Addr({0x00, 0x20, 0x00});
    EXPECT_EQ(Out(1)[0], 0x0000);
    // The x16 part does not answer on the x8 pinout, nor where its upper
    // data lines are not led.
    EXPECT_FALSE(chip->Reached(board, kX8));
    NandWiring lowOnly = kX16;
    lowOnly.ioHigh = {};
    EXPECT_FALSE(chip->Reached(board, lowOnly));
}

// Four address cycles reach rows above 65535; the tiny 32-byte page takes
// its column from the low five bits of the first cycle.
TEST_F(ParallelNandModel, AddressCyclesByGeometry) {
    Insert("K9F1208U0C");
    EXPECT_EQ(Program(0x00, {0x03, 0x20, 0x00, 0x01}, {0xA5}), 0xC0);  // row 0x10020, column 3
    Cmd(0x00);
    Addr({0x00, 0x20, 0x00, 0x01});
    EXPECT_THAT(Out(4), ::testing::ElementsAre(0xFF, 0xFF, 0xFF, 0xA5));

    Insert("KM29N040", kX8, 5000);
    EXPECT_EQ(chip->PageSpareBytes(), 33);
    // Byte address 0x8234 = row 0x411, column 0x14.
    EXPECT_EQ(Program(0x00, {0x34, 0x82, 0x00}, {0x5A}), 0xC0);
    Cmd(0x00);
    Addr({0x20, 0x82, 0x00});
    auto v = Out(21);
    EXPECT_EQ(v[20], 0x5A);
    EXPECT_EQ(v[0], 0xFF);
}

// A worn block fails program and erase in its status and keeps its data; a
// factory-bad block fails too, and the chip records the harm.
TEST_F(ParallelNandModel, StatusFailures) {
    Insert("K9F5608U0D");
    faults.failStatusBlock = 10;
    EXPECT_EQ(Program(0x00, {0x00, 0x40, 0x01}, {0x00}), 0xC1);
    EXPECT_EQ(Program(0x00, {0x00, 0x60, 0x01}, {0x00}), 0xC0);  // block 11
    Cmd(0x60);
    Addr({0x40, 0x01});
    Cmd(0xD0);
    EXPECT_EQ(Status(), 0xC1);
    Cmd(0x60);
    Addr({0x60, 0x01});
    Cmd(0xD0);
    EXPECT_EQ(Status(), 0xC0);
    EXPECT_TRUE(board.Sock().damage.empty());
    Cmd(0x60);
    Addr({0x20, 0x00});  // block 1, factory-bad
    Cmd(0xD0);
    EXPECT_EQ(Status(), 0xC1);
    EXPECT_THAT(board.Sock().damage, ::testing::Contains(::testing::HasSubstr("block 1")));
}

// Large pages read from the column given (the spare area holds the mark),
// and a 4 Gbit part keeps only the pages written.
TEST_F(ParallelNandModel, LargePageColumnAndSparseImage) {
    Insert("MX30LF4G18AC");
    Cmd(0x00);
    Addr({0x00, 0x08, 0xC0, 0x00, 0x00});  // column 2048, row 0xC0 = block 3 page 0
    Cmd(0x30);
    EXPECT_EQ(Out(1)[0], 0x00);
    Cmd(0x80);
    Addr({0x00, 0x00, 0x00, 0x00, 0x01});  // row 0x10000
    chip->DataIn(board, 0x42);
    Cmd(0x10);
    EXPECT_EQ(Status(), 0xC0);
    auto* model = board.Sock().chip.get();
    EXPECT_EQ(model->SaveImage().size(), 8u + 4 + 2112);
}

}  // namespace
}  // namespace fennick::sim
