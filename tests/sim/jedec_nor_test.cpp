#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sim/board.h"

namespace fennick::sim {
namespace {

// The JEDEC NOR model driven pin by pin, as the programmer's bus engine would
// drive it: a 2 MB bottom-boot part in the 48-pin socket.
constexpr int kAddr[21] = {25, 24, 23, 22, 21, 20, 19, 18, 8, 7, 6, 5, 4, 3, 2, 1, 48, 17, 16, 9, 10};
constexpr int kData[16] = {29, 31, 33, 35, 38, 40, 42, 44, 30, 32, 34, 36, 39, 41, 43, 45};
constexpr int kWe = 11, kReset = 12, kRyBy = 15, kCe = 26, kOe = 28, kByte = 47, kVcc = 37, kA9 = 7;

class JedecNorModel : public ::testing::Test {
protected:
    void SetUp() override {
        board.InsertChip("MX29LV160BTC", MakeChipModel("MX29LV160BTC"), "");
        ASSERT_TRUE(board.Sock().chip);
        board.SetSupply(0, 3300);
        board.SetSupply(3, 3300);
        for (int p : {kWe, kReset, kCe, kOe, kByte}) Drive(p, 1);
        for (int p : kAddr) Drive(p, 0);
        board.SetSwitch(27, SwitchKind::Gnd, true);
        board.SetSwitch(46, SwitchKind::Gnd, true);
        board.SetSwitch(kVcc, SwitchKind::Vcc, true);
        Drive(kCe, 0);
    }
    void Drive(int pin, int level) {
        board.SetDriver(pin, true);
        board.SetLevel(pin, level);
    }
    void Address(std::uint32_t a) {
        for (int i = 0; i < 21; ++i) Drive(kAddr[i], static_cast<int>((a >> i) & 1));
    }
    void Write(std::uint32_t a, std::uint16_t d, int width = 16) {
        Address(a);
        Drive(kOe, 1);
        for (int i = 0; i < width; ++i) Drive(kData[i], (d >> i) & 1);
        Drive(kWe, 0);
        Drive(kWe, 1);
        for (int i = 0; i < width; ++i) board.SetDriver(kData[i], false);
    }
    std::uint16_t Read(std::uint32_t a, int width = 16) {
        Address(a);
        Drive(kOe, 0);
        std::uint16_t v = 0;
        for (int i = 0; i < width; ++i) v = static_cast<std::uint16_t>(v | (board.ReadLevel(kData[i]) << i));
        Drive(kOe, 1);
        return v;
    }
    void Unlock() {
        Write(0x555, 0xAA);
        Write(0x2AA, 0x55);
    }
    void Program(std::uint32_t a, std::uint16_t d) {
        Unlock();
        Write(0x555, 0xA0);
        Write(a, d);
    }
    void Wait(std::uint64_t us) {
        clock.Advance(us);
        board.TimePassed();
    }
    std::uint16_t Word(std::uint32_t a) {
        auto& m = board.Sock().chip->Array();
        return static_cast<std::uint16_t>(m[2 * a] | m[2 * a + 1] << 8);
    }
    // RESET# at 12 V from the programming supply.
    void HighVoltageReset(bool on) {
        board.SetSupply(2, 12000);
        board.SetDriver(kReset, !on);
        board.SetSwitch(kReset, SwitchKind::Vpp, on);
    }

    VirtualClock clock;
    Trace trace;
    Faults faults;
    Board board{clock, trace, faults};
};

TEST_F(JedecNorModel, AutoselectProgramAndStatusAsTheDataSheetSays) {
    Unlock();
    Write(0x555, 0x90);
    EXPECT_EQ(Read(0), 0xC2);
    EXPECT_EQ(Read(1), 0x2249);
    Write(0, 0xF0);
    EXPECT_EQ(Read(1), 0xFFFF);

    Program(0x1234, 0xA5A5);
    EXPECT_EQ(board.ReadLevel(kRyBy), 0) << "busy while programming";
    const std::uint16_t first = Read(0x1234), second = Read(0x1234);
    EXPECT_EQ(first & 0x80, 0x00) << "DQ7 is the complement of the data's bit 7";
    EXPECT_NE(first & 0x40, second & 0x40) << "DQ6 toggles";
    Wait(20);
    EXPECT_EQ(board.ReadLevel(kRyBy), 1);
    EXPECT_EQ(Read(0x1234), 0xA5A5);

    Program(0x1234, 0xFFF0);  // only clears bits: a 1 over a 0 fails
    Wait(1000);
    EXPECT_EQ(Read(0x1234) & 0x20, 0x20) << "DQ5: time limit exceeded, still busy";
    EXPECT_EQ(Word(0x1234), 0xA5A0);
    Write(0, 0xF0);
    EXPECT_EQ(Read(0x1234), 0xA5A0);
}

TEST_F(JedecNorModel, UnlockBypassProgramsWithTwoCycles) {
    Unlock();
    Write(0x555, 0x20);
    for (std::uint32_t a = 0; a < 4; ++a) {
        Write(0, 0xA0);
        Write(a, static_cast<std::uint16_t>(0x1000 + a));
        Wait(20);
    }
    Write(0, 0x90);
    Write(0, 0x00);
    for (std::uint32_t a = 0; a < 4; ++a) EXPECT_EQ(Read(a), 0x1000 + a);
}

TEST_F(JedecNorModel, EraseTakesItsTimeAndSparesProtectedGroups) {
    for (std::uint32_t a : {0x0000u, 0x2000u, 0x80000u}) {  // sectors 0 (16 KB), 1 (8 KB) and a 64 KB one
        Program(a, 0x0000);
        Wait(20);
    }

    // In-system protection of sector 1 with RESET# at 12 V.
    HighVoltageReset(true);
    Write(0, 0x60);
    Write(0x2000 | 0x02, 0x60);
    Wait(150);
    Write(0x2000 | 0x02, 0x40);
    EXPECT_EQ(Read(0x2000 | 0x02) & 1, 1);
    EXPECT_EQ(Read(0x0000 | 0x02) & 1, 0);
    HighVoltageReset(false);
    Drive(kReset, 1);

    Unlock();
    Write(0x555, 0x90);
    EXPECT_EQ(Read(0x2002), 1) << "autoselect shows the group protected";
    Write(0, 0xF0);

    Unlock();
    Write(0x555, 0x80);
    Unlock();
    Write(0x555, 0x10);
    EXPECT_EQ(Read(0) & 0x80, 0) << "DQ7 is 0 while erasing";
    EXPECT_EQ(board.ReadLevel(kRyBy), 0);
    Wait(10'000'000);
    EXPECT_EQ(Read(0), 0xFFFF);
    EXPECT_EQ(Read(0x80000), 0xFFFF);
    EXPECT_EQ(Read(0x2000), 0x0000) << "the protected sector keeps its data";

    Program(0x2001, 0x0000);
    Wait(20);
    EXPECT_EQ(Word(0x2001), 0xFFFF) << "nor is it programmed";

    // Unprotect: A6 and A1 set, every group at once.
    HighVoltageReset(true);
    Write(0, 0x60);
    Write(0x0000 | 0x42, 0x60);
    Wait(15000);
    Write(0x2000 | 0x42, 0x40);
    EXPECT_EQ(Read(0x2000 | 0x42) & 1, 0);
    HighVoltageReset(false);
    Drive(kReset, 1);
    Unlock();
    Write(0x555, 0x80);
    Unlock();
    Write(0x2000, 0x30);
    Wait(2'000'000);
    EXPECT_EQ(Read(0x2000), 0xFFFF);
    EXPECT_THAT(trace.Errors(), ::testing::IsEmpty());
}

TEST_F(JedecNorModel, ByteModeTakesDq15AsTheLowestAddressLine) {
    Drive(kByte, 0);
    Drive(kData[15], 0);
    Write(0xAAA >> 1, 0xAA, 8);  // A-1 on DQ15 stays low
    Drive(kData[15], 1);
    Write(0x555 >> 1, 0x55, 8);
    Drive(kData[15], 0);
    Write(0xAAA >> 1, 0xA0, 8);
    Drive(kData[15], 1);
    Write(0x10, 0x3C, 8);  // byte 0x21: the high byte of word 0x10
    Wait(20);
    EXPECT_EQ(Word(0x10), 0x3CFF);
    EXPECT_EQ(Read(0x10, 8), 0x3C);
    Drive(kData[15], 0);
    EXPECT_EQ(Read(0x10, 8), 0xFF);
}

TEST_F(JedecNorModel, A9AtTwelveVoltsGivesTheIdentifiersAndMoreIsDamage) {
    Address(0x0001);
    board.SetSupply(1, 12000);  // pin 7: the odd programming supply
    board.SetDriver(kA9, false);
    board.SetSwitch(kA9, SwitchKind::Vpp, true);
    Drive(kOe, 0);
    std::uint16_t v = 0;
    for (int i = 0; i < 16; ++i) v = static_cast<std::uint16_t>(v | (board.ReadLevel(kData[i]) << i));
    EXPECT_EQ(v, 0x2249) << "no command needed";
    EXPECT_THAT(trace.Errors(), ::testing::IsEmpty());
    board.SetSupply(1, 14000);
    EXPECT_THAT(board.Sock().damage, ::testing::Contains(::testing::HasSubstr("pin 7")));
}

TEST_F(JedecNorModel, ResetLowStopsAnErase) {
    Program(0x100, 0x0000);
    Wait(20);
    Unlock();
    Write(0x555, 0x80);
    Unlock();
    Write(0x555, 0x10);
    Drive(kReset, 0);
    Drive(kReset, 1);
    EXPECT_EQ(board.ReadLevel(kRyBy), 1);
    Unlock();
    Write(0x555, 0x90);
    EXPECT_EQ(Read(0), 0xC2) << "commands are taken again at once";
}

}  // namespace
}  // namespace fennick::sim
