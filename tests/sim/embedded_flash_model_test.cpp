#include <gtest/gtest.h>

#include <algorithm>

#include "sim/board.h"

namespace fennick::sim {
namespace {

// The 12 V flash with embedded algorithms (AM28F020A) driven pin by pin in
// the 40-pin socket: 30h 30h erases the array, 40h and a byte program it,
// DQ7 and DQ6 show the busy part, and nothing happens without 12 V on VPP.
constexpr int kAddr[18] = {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36, 37, 11, 10, 38};
constexpr int kData[8] = {21, 22, 23, 25, 26, 27, 28, 29};
constexpr int kCe = 30, kOe = 32, kWe = 39, kVpp = 9, kVcc = 40, kGnd = 24;

class EmbeddedFlashModel : public ::testing::Test {
protected:
    void SetUp() override {
        board.InsertChip("AM28F020A", MakeChipModel("AM28F020A"), "");
        ASSERT_TRUE(board.Sock().chip);
        board.SetSupply(0, 5000);   // logic levels
        board.SetSupply(4, 5000);   // VCC on pin 40
        board.SetSupply(1, 12000);  // VPP on pin 9
        for (int p : {kWe, kOe}) Drive(p, 1);
        for (int p : kAddr) Drive(p, 0);
        board.SetSwitch(kGnd, SwitchKind::Gnd, true);
        board.SetSwitch(kVcc, SwitchKind::Vcc, true);
        Drive(kCe, 0);
        std::fill(Array().begin(), Array().end(), 0x00);
    }
    std::vector<std::uint8_t>& Array() { return board.Sock().chip->Array(); }
    void Drive(int pin, int level) {
        board.SetDriver(pin, true);
        board.SetLevel(pin, level);
    }
    void Address(std::uint32_t a) {
        for (int i = 0; i < 18; ++i) Drive(kAddr[i], static_cast<int>((a >> i) & 1));
    }
    void Write(std::uint32_t a, std::uint8_t d) {
        Address(a);
        Drive(kOe, 1);
        for (int i = 0; i < 8; ++i) Drive(kData[i], (d >> i) & 1);
        Drive(kWe, 0);
        Drive(kWe, 1);
        for (int p : kData) board.SetDriver(p, false);
    }
    int Read(std::uint32_t a) {
        Address(a);
        Drive(kOe, 0);
        int v = 0;
        for (int i = 0; i < 8; ++i) v |= board.ReadLevel(kData[i]) << i;
        Drive(kOe, 1);
        return v;
    }
    void Wait(std::uint64_t us) {
        clock.Advance(us);
        board.TimePassed();
    }

    VirtualClock clock;
    Trace trace;
    Faults faults;
    Board board{clock, trace, faults};
};

TEST_F(EmbeddedFlashModel, EraseAndProgramRunByThemselvesWith12VOnly) {
    board.SetSwitch(kVpp, SwitchKind::Vpp, false);
    Write(0, 0x30);
    Write(0, 0x30);
    Wait(1000000);
    EXPECT_EQ(Read(5), 0x00) << "no erase without 12 V";

    board.SetSwitch(kVpp, SwitchKind::Vpp, true);
    Write(0, 0x30);
    Write(0, 0x30);
    const int first = Read(5), second = Read(5);
    EXPECT_EQ(first & 0x80, 0) << "DQ7 low while erasing";
    EXPECT_NE(first & 0x40, second & 0x40) << "DQ6 toggles";
    Write(0, 0x40);  // ignored while busy
    Wait(1000000);
    EXPECT_EQ(Read(5), 0xFF);
    EXPECT_TRUE(std::all_of(Array().begin(), Array().end(), [](std::uint8_t b) { return b == 0xFF; }));

    Write(0, 0x40);
    Write(0x1234, 0x5A);
    EXPECT_EQ(Read(0x1234) & 0x80, 0x80) << "DQ7 the complement of bit 7 of 5Ah";
    Wait(100);
    EXPECT_EQ(Read(0x1234), 0x5A);
    Write(0, 0x90);
    EXPECT_EQ(Read(0), 0x01);
    EXPECT_EQ(Read(1), 0x29);
}

}  // namespace
}  // namespace fennick::sim
