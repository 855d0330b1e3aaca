#include <gtest/gtest.h>

#include <string>

#include "sim/board.h"
#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

// The 93C46 model driven pin by pin in the socket (CS 21, SK 22, DI 23,
// ORG 26, GND 25, VCC 28): what an ERASE instruction does to the array.
class MicrowireModel : public ::testing::Test {
protected:
    void SetUp() override {
        auto model = MakeChipModel("AT93C46");
        ASSERT_NE(model, nullptr);
        chip = model.get();
        board.InsertChip("AT93C46", std::move(model), "");
        for (auto& b : chip->Array()) b = 0x00;
        board.SetSupply(0, 5000);
        board.SetSupply(4, 5000);
        board.SetSwitch(25, SwitchKind::Gnd, true);
        board.SetSwitch(28, SwitchKind::Vcc, true);
        for (int pin : {21, 22, 23, 26}) {
            board.SetLevel(pin, 0);
            board.SetDriver(pin, true);
        }
    }
    void Organisation(int org) { board.SetLevel(26, org); }
    // One selection: the start bit and the bits given, then CS low and the
    // cycle's time.
    void Instruction(const std::string& bits) {
        board.SetLevel(21, 1);
        for (char c : "1" + bits) {
            board.SetLevel(23, c == '1');
            board.SetLevel(22, 1);
            board.SetLevel(22, 0);
        }
        board.SetLevel(23, 0);
        board.SetLevel(21, 0);
        clock.Advance(10000);
        board.TimePassed();
    }

    ChipModel* chip = nullptr;
    VirtualClock clock;
    Trace trace;
    Faults faults;
    Board board{clock, trace, faults};
};

TEST_F(MicrowireModel, EraseBlanksTheAddressedCellOnlyWhileEnabled) {
    auto& a = chip->Array();
    Organisation(1);
    Instruction("11" "000101");  // ERASE word 5 before any write enable
    EXPECT_EQ(a[10], 0x00);
    EXPECT_EQ(a[11], 0x00);
    Instruction("00" "110000");  // write enable
    Instruction("11" "000101");
    EXPECT_EQ(a[10], 0xFF);
    EXPECT_EQ(a[11], 0xFF);
    EXPECT_EQ(a[9], 0x00);
    EXPECT_EQ(a[12], 0x00);

    // 8-bit organisation: one byte, seven address bits.
    Organisation(0);
    Instruction("11" "0010011");  // byte 19
    EXPECT_EQ(a[19], 0xFF);
    EXPECT_EQ(a[18], 0x00);
    EXPECT_EQ(a[20], 0x00);

    Instruction("00" "0000000");  // write disable
    Instruction("11" "0010100");
    EXPECT_EQ(a[20], 0x00);
}

}  // namespace
}  // namespace fennick::sim
