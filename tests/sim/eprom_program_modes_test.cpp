#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

// The 27-series parts at the bottom of the socket: the address and data lines,
// CE# and OE# sit on the same socket pins in the 28- and 32-pin packages.
constexpr int kAddr[15] = {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36, 37};
constexpr int kA15 = 11, kA16 = 10;  // 32-pin parts; A15 of the 28-pin 512 Kbit part on 11 too
constexpr int kData[8] = {21, 22, 23, 25, 26, 27, 28, 29};
constexpr int kCe = 30, kOe = 32, kGnd = 24, kVcc32 = 40;
constexpr int kPinDriverMv = 5000, kVppMv = 12750, kVccMv = 6250;

// How one program pulse meets the part: which line strobes, and what sits on
// OE# and on the part's VPP pin meanwhile.
enum class Strobe { Ce, Pgm };
enum class OeDuring { LogicHigh, Vpp, ZeroVoltSupply };

struct ModeCase {
    const char* name;
    const char* part;
    int vcc, vpp, pgm;  // socket pins; vpp 0: the part shares it with OE#
    Strobe strobe;
    OeDuring oe;
    int vppMv;  // on the VPP pin
    bool programs;
    const char* damage = "";
};

class EpromProgramModes : public ::testing::TestWithParam<ModeCase> {
protected:
    void Drive(int pin, int level) {
        board.SetLevel(pin, level);
        board.SetDriver(pin, true);
    }
    // The 0.1 V supply channel of a socket pin's VPP switch.
    static int VppChannel(int pin) { return pin % 2 ? 1 : 2; }

    VirtualClock clock;
    Trace trace;
    Faults faults;
    Board board{clock, trace, faults};
};

// One pulse of value 5Ah at address 0 of a blank part: the cell takes it only
// in the part's own program combination.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

TEST_P(EpromProgramModes, OnlyThePartsOwnCombinationProgramsACell) {
    const ModeCase c = GetParam();
    auto model = MakeChipModel(c.part);
    ASSERT_NE(model, nullptr) << c.part;
    ChipModel* chip = model.get();
    board.InsertChip(c.part, std::move(model), "");

    board.SetSupply(0, kPinDriverMv);
    board.SetSupply(c.vcc % 2 ? 3 : 4, kVccMv);
    board.SetSwitch(kGnd, SwitchKind::Gnd, true);
    board.SetSwitch(c.vcc, SwitchKind::Vcc, true);
    for (int pin : kAddr) Drive(pin, 0);
    if (c.vcc == kVcc32 || !c.vpp) Drive(kA15, 0);
    if (c.vcc == kVcc32) Drive(kA16, 0);
    for (int i = 0; i < 8; ++i) Drive(kData[i], (0x5A >> i) & 1);
    Drive(kCe, c.strobe == Strobe::Ce ? 1 : 0);
    if (c.pgm) Drive(c.pgm, 1);
    Drive(kOe, 1);

    // The programming supply on the VPP pin, then OE# as the case has it.
    if (c.vpp) {
        board.SetSupply(VppChannel(c.vpp), c.vppMv);
        board.SetSwitch(c.vpp, SwitchKind::Vpp, true);
    }
    if (c.oe != OeDuring::LogicHigh) {
        board.SetDriver(kOe, false);
        board.SetSupply(VppChannel(kOe), c.oe == OeDuring::Vpp ? kVppMv : 0);
        board.SetSwitch(kOe, SwitchKind::Vpp, true);
    }
    const int strobe = c.strobe == Strobe::Ce ? kCe : c.pgm;
    Drive(strobe, 0);
    clock.Advance(100);
    Drive(strobe, 1);

    EXPECT_EQ(chip->Array()[0], c.programs ? 0x5A : 0xFF);
    const std::vector<std::string>& damage = board.Sock().damage;
    if (*c.damage)
        EXPECT_EQ(damage, (std::vector<std::string>{c.damage}));
    else
        EXPECT_TRUE(damage.empty()) << damage.front();
}

// Socket pins: VCC 38, VPP 11 (28-pin); VCC 40, VPP 9, PGM# 39 (32-pin).
INSTANTIATE_TEST_SUITE_P(
    Parts, EpromProgramModes,
    ::testing::Values(
        ModeCase{"ce_pulse_oe_high", "M27C256B", 38, 11, 0, Strobe::Ce, OeDuring::LogicHigh, kVppMv, true},
        ModeCase{"ce_pulse_low_vpp", "M27C256B", 38, 11, 0, Strobe::Ce, OeDuring::LogicHigh, 5000, false},
        ModeCase{"ce_pulse_oe_at_vpp", "M27C256B", 38, 11, 0, Strobe::Ce, OeDuring::Vpp, kVppMv, false,
                 "27C256: OE# above 7 V"},
        ModeCase{"ce_pulse_oe_on_a_dead_supply", "M27C256B", 38, 11, 0, Strobe::Ce, OeDuring::ZeroVoltSupply, kVppMv,
                 false},
        ModeCase{"shared_oe_at_vpp", "W27C512", 38, 0, 0, Strobe::Ce, OeDuring::Vpp, 0, true},
        ModeCase{"shared_oe_logic_high", "W27C512", 38, 0, 0, Strobe::Ce, OeDuring::LogicHigh, 0, false},
        ModeCase{"pgm_pulse", "27C010", 40, 9, 39, Strobe::Pgm, OeDuring::LogicHigh, kVppMv, true},
        ModeCase{"pgm_part_ce_pulse", "27C010", 40, 9, 39, Strobe::Ce, OeDuring::LogicHigh, kVppMv, false},
        ModeCase{"pgm_part_oe_at_vpp", "27C010", 40, 9, 39, Strobe::Pgm, OeDuring::Vpp, kVppMv, false,
                 "27C010: OE# above 7 V"}),
    [](const auto& info) { return std::string(info.param.name); });

// The 24-pin 4 KB stand-in (package pin n on socket pin n + 12): pin 18
// selects the part when high. With it high the rise of the programming
// supply on OE#/VPP writes the byte, and OE# low reads it at A10 (pin 21);
// with it low neither happens.
TEST(Eprom24Pin4K, PinEighteenHighSelectsThePartForProgramAndRead) {
    constexpr int kSelect = 30, kOe24 = 32, kVcc24 = 36, kA10 = 33;
    constexpr int kAddr24[] = {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31};  // A0..A9, A11
    for (int select : {1, 0}) {
        SCOPED_TRACE(select);
        VirtualClock clock;
        Trace trace;
        Faults faults;
        Board board{clock, trace, faults};
        auto model = MakeChipModel("EPROM-4K-24PIN");
        ASSERT_NE(model, nullptr);
        ChipModel* chip = model.get();
        board.InsertChip("EPROM-4K-24PIN", std::move(model), "");
        auto drive = [&](int pin, int level) {
            board.SetLevel(pin, level);
            board.SetDriver(pin, true);
        };
        board.SetSupply(0, kPinDriverMv);
        board.SetSupply(4, 5000);
        board.SetSwitch(kGnd, SwitchKind::Gnd, true);
        board.SetSwitch(kVcc24, SwitchKind::Vcc, true);
        for (int pin : kAddr24) drive(pin, 0);
        drive(kA10, 1);
        drive(kSelect, select);
        drive(kOe24, 1);
        for (int i = 0; i < 8; ++i) drive(kData[i], (0x5A >> i) & 1);
        board.SetSupply(2, 12500);
        board.SetSwitch(kOe24, SwitchKind::Vpp, true);
        clock.Advance(1000);
        board.SetSwitch(kOe24, SwitchKind::Vpp, false);
        EXPECT_EQ(chip->Array()[0x400], select ? 0x5A : 0xFF);
        EXPECT_EQ(chip->Array()[0x800], 0xFF);

        for (int pin : kData) board.SetDriver(pin, false);
        drive(kOe24, 0);
        int value = 0;
        for (int i = 0; i < 8; ++i) value |= (board.ReadLevel(kData[i]) == 1) << i;
        if (select)
            EXPECT_EQ(value, 0x5A);
        else
            for (int pin : kData) EXPECT_EQ(board.Sock().chipDrive[static_cast<std::size_t>(pin - 1)], -1) << pin;
        EXPECT_TRUE(board.Sock().damage.empty());
    }
}

}  // namespace
}  // namespace fennick::sim
