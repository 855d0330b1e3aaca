// The multi-die word-wide flash packages of the USB models: the die register
// by layout and maker, the erase of each die in turn, a range inside the
// second die, and a layout that the table does not have.
#include "algo/parallel/multi_die_usb.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "algo/parallel/intel_usb_bench.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

using MultiDieUsb = IntelUsbBench;

// Register 3 by SubAlgo and address: one-hot enables, except the four-die
// layout, which writes the die number into F0h; the Toshiba two-die kinds
// swap the enables or use 3 and 6.
TEST_F(MultiDieUsb, TheDieRegisterFollowsTheLayoutTable) {
    Select("S71PL129J", 5);
    struct Case {
        int subAlgo, mfg, devId;
        std::vector<int> want;  // at 0, Size/4, Size/2, 3*Size/4, Size - 1
    };
    const Case cases[] = {
        {0, 0, 0x7E, {254, 254, 253, 253, 253}},
        {0, 59, 0x7E, {253, 253, 254, 254, 254}},
        {0, 59, 0x84, {3, 3, 6, 6, 6}},
        {1, 0, 0, {254, 254, 254, 254, 254}},
        {2, 0, 0, {0xF0, 0xF1, 0xF2, 0xF3, 0xF3}},
        {4, 0, 0, {254, 254, 253, 253, 253}},
    };
    const std::uint32_t size = CurDev.Size;
    for (const Case& c : cases) {
        SubAlgo = c.subAlgo;
        CurMfgNo = c.mfg;
        pg.DevId = c.devId;
        std::vector<int> got;
        for (std::uint32_t a : {0u, size / 4, size / 2, 3 * size / 4, size - 1})
            got.push_back(DieRegister345(a).value_or(-1));
        EXPECT_EQ(got, c.want) << "SubAlgo " << c.subAlgo << " maker " << c.mfg;
    }
    SubAlgo = 3;  // thirds
    EXPECT_EQ(DieRegister345(0), 254);
    EXPECT_EQ(DieRegister345(size / 3), 253);
    EXPECT_EQ(DieRegister345(size - 1), 251);
    SubAlgo = 5;
    EXPECT_FALSE(DieRegister345(0).has_value());
}

// Erase: each die in turn, its chip enable, then the six chip-erase cycles
// at 555h/2AAh and the DQ7 poll; the socket ends unpowered.
TEST_F(MultiDieUsb, EraseTakesEachDieInTurn) {
    Select("S71PL129J", 5);
    std::vector<std::string> steps;
    const auto saved = HwFunc.WrReg;
    HwFunc.WrReg = [&](int reg, int value) {
        if (reg == 3 && (value == 254 || value == 253)) steps.push_back("die " + std::to_string(value));
        if (reg == 13) steps.push_back("poll");
        saved(reg, value);
    };
    const AlgoRecord* r = FindAlgoRecord(AlgoTableId::Usb, kAlgoMultiDieUsb);
    ASSERT_NE(r, nullptr);
    InitOpState();
    EXPECT_EQ(r->Erase(), 1) << ui.LogText();
    HwFunc.WrReg = saved;
    // The power-up enables die 0 (254) before the erase selects it.
    const std::vector<std::string> dies(steps.begin(), steps.end());
    ASSERT_GE(dies.size(), 4u);
    EXPECT_EQ(std::count(dies.begin(), dies.end(), "die 253"), 1);
    const auto second = std::find(dies.begin(), dies.end(), "die 253");
    EXPECT_NE(std::find(dies.begin(), second, "poll"), second) << "die 0 erased first";
    EXPECT_NE(std::find(second, dies.end(), "poll"), dies.end()) << "then die 1";
    EXPECT_FALSE(board->AnySupplyOn());
}

// A confirmed abort during the first die's erase ends the erase with 3
// ("User break."): the second die is never selected, the socket unpowered.
TEST_F(MultiDieUsb, AConfirmedAbortStopsAtTheFirstDie) {
    Select("S71PL129J", 5);
    svIdCheck.Set(0);
    faults->chipNeverReady = true;
    int secondDie = 0;
    const auto saved = HwFunc.WrReg;
    HwFunc.WrReg = [&](int reg, int value) {
        if (reg == 3 && value == 253) ++secondDie;
        saved(reg, value);
    };
    EscOnProgress esc;
    const int r = Run(kCmdErase);
    HwFunc.WrReg = saved;
    SetFrontend(&ui);
    EXPECT_EQ(r, 3) << esc.LogText();
    EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    EXPECT_EQ(secondDie, 0);
}

// A range wholly inside the second die: the die is chosen at the range's
// first cell, not only at a 64 K-word boundary, and takes the bypass entry.
TEST_F(MultiDieUsb, ARangeInsideTheSecondDieReachesIt) {
    Select("S71PL129J", 5);
    const std::uint32_t first = CurDev.Size / 2 + 0x1234;
    Range(first, first + 0x3FF);
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(first), Pattern(first));
    EXPECT_EQ(ChipWord(first + 0x3FF), Pattern(first + 0x3FF));
    EXPECT_EQ(ChipWord(first - CurDev.Size / 2), 0xFFFF) << "die 0 untouched";
    for (std::uint32_t w = 0; w <= 0x3FF; ++w) Buffer16[w] = 0;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Buffer16[0], Pattern(first));
}

// A SubAlgo past the table is refused before any supply; its erase erases
// nothing.
TEST_F(MultiDieUsb, ALayoutPastTheTableIsRefused) {
    DeviceEntry dev = *FindDeviceOn("S71PL129J", 5);
    dev.SubAlgo = 5;
    SelectEntry(dev, 5);
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_FALSE(AnySupplySwitchedOn());
    EXPECT_NE(ui.LogText().find("no die layout"), std::string::npos) << ui.LogText();
}

}  // namespace
}  // namespace fennick::test
