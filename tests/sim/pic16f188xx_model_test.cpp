#include <gmock/gmock.h>

#include <cstdint>

#include "sim/board.h"
#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

// The PIC16F18855 model driven pin by pin in the socket (DIP28: MCLR 11,
// VSS 18 and 29, VDD 30, ICSPCLK 37, ICSPDAT 38).
class Pic16f18855Model : public ::testing::Test {
protected:
    static constexpr int kMclr = 11, kVdd = 30, kClk = 37, kDat = 38;

    void SetUp() override {
        auto model = MakeChipModel("PIC16F18855");
        ASSERT_NE(model, nullptr);
        board.InsertChip("PIC16F18855", std::move(model), "");
        board.SetSupply(0, 5000);
        board.SetSupply(1, 8500);
        board.SetSupply(4, 5000);
        board.SetSwitch(18, SwitchKind::Gnd, true);
        board.SetSwitch(29, SwitchKind::Gnd, true);
        for (int pin : {kClk, kDat}) {
            board.SetLevel(pin, 0);
            board.SetDriver(pin, true);
        }
        board.SetSwitch(kVdd, SwitchKind::Vcc, true);
        board.SetSwitch(kMclr, SwitchKind::Vpp, true);
    }
    void Clock(int data) {
        board.SetLevel(kDat, data);
        board.SetLevel(kClk, 1);
        board.SetLevel(kClk, 0);
    }
    void Command(int cmd) {
        for (int bit = 7; bit >= 0; --bit) Clock((cmd >> bit) & 1);
    }
    // Start bit, six pad bits, 16 value bits, stop bit.
    void Load(int cmd, std::uint32_t value) {
        Command(cmd);
        for (int i = 0; i < 7; ++i) Clock(0);
        for (int bit = 15; bit >= 0; --bit) Clock(static_cast<int>((value >> bit) & 1));
        Clock(0);
    }
    std::uint16_t Read(std::uint32_t address) {
        Load(0x80, address);
        Command(0xFC);
        board.SetDriver(kDat, false);
        std::uint16_t w = 0;
        for (int clock = 1; clock <= 24; ++clock) {
            board.SetLevel(kClk, 1);
            board.SetLevel(kClk, 0);
            if (clock >= 10 && clock <= 23) w = static_cast<std::uint16_t>(w << 1 | (board.ReadLevel(kDat) & 1));
        }
        board.SetDriver(kDat, true);
        return w;
    }
    void Write(std::uint32_t address, std::uint16_t value) {
        Load(0x80, address);
        Load(0x00, value);
        Command(0xE0);
        Wait(10000);
    }
    void BulkErase(std::uint32_t address) {
        Load(0x80, address);
        Command(0x18);
        Wait(10000);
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

// The bulk erase from 8000h clears CPD with the configuration words; the
// EEPROM that CPD protected must not become readable by it.
TEST_F(Pic16f18855Model, AnEraseThatLiftsCpdTakesTheProtectedEeprom) {
    Write(0xF000, 0x5A);
    ASSERT_EQ(Read(0xF000), 0x5A);
    BulkErase(0x8000);
    EXPECT_EQ(Read(0xF000), 0x5A) << "an unprotected EEPROM stays";

    Write(0x800B, 0x3FFD);  // CPD clear
    EXPECT_EQ(Read(0xF000), 0) << "a protected EEPROM reads 0";
    BulkErase(0x8000);
    EXPECT_EQ(Read(0x800B), 0x3FFF);
    EXPECT_EQ(Read(0xF000), 0xFF);
    EXPECT_TRUE(trace.Errors().empty());
}

// MCLR may go to VIHH's 9.0 V and no further.
TEST_F(Pic16f18855Model, MclrAboveNineVoltsIsDamage) {
    board.SetSupply(1, 9000);
    EXPECT_THAT(board.Sock().damage, ::testing::IsEmpty());
    board.SetSupply(1, 9200);
    EXPECT_THAT(board.Sock().damage, ::testing::Contains(::testing::HasSubstr("absolute maximum")));
}

}  // namespace
}  // namespace fennick::sim
