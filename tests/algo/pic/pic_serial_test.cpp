// The classic PIC serial link on recorded pins: the pins each module takes
// by package, 14-bit and parity frames least significant bit first, and the
// two-step programming-voltage rise of the PIC12C5xx module.
#include "algo/pic/pic_serial.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/current_device.h"
#include "engine/op_state.h"
#include "engine/wire_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

// The data-pin level at each falling clock edge.
std::vector<int> BitsAtFall(const std::vector<PinRecorder::Change>& changes, int clk, int dat) {
    std::vector<int> bits;
    int c = 0, d = 0;
    for (const auto& ch : changes) {
        if (ch.pin == dat) d = ch.level == 1;
        if (ch.pin != clk) continue;
        if (c == 1 && ch.level == 0) bits.push_back(d);
        c = ch.level;
    }
    return bits;
}

class PicSerial : public ::testing::Test {
protected:
    void TearDown() override {
        ResetCurrentDevice();
        ResetOpState();
    }
    PinRecorder rec;
};

TEST_F(PicSerial, PinsComeFromThePackageRow) {
    struct Case {
        int algo;
        std::int32_t pinStyle;
        std::uint8_t subAlgo, subAlgo1;
        int clk, dat;  // 0: refused
    } cases[] = {
        {460, 91, 0, 0, 37, 38},  {460, 22, 0, 0, 43, 44},  {460, 3, 0, 0, 0, 0},     {114, 110, 7, 0, 24, 25},
        {114, 110, 0, 0, 26, 27}, {121, 110, 0, 0, 26, 27}, {470, 125, 0, 0, 29, 30}, {465, 3, 0, 0, 0, 0},
        {115, 3, 0, 0, 26, 27},   {116, 91, 0, 0, 22, 21},
    };
    for (const auto& c : cases) {
        CurDev.PinStyle = c.pinStyle;
        SubAlgo = c.subAlgo;
        SubAlgo1 = c.subAlgo1;
        PicLink link(*PicLinkRowOf(c.algo));
        const int r = link.Init(kPicOpRead);
        EXPECT_EQ(r, c.clk ? 1 : -1) << c.algo << " " << c.pinStyle;
        if (c.clk) {
            EXPECT_EQ(link.clk(), c.clk) << c.algo;
            EXPECT_EQ(link.dat(), c.dat) << c.algo;
        }
        link.PowerOff();
    }
}

TEST_F(PicSerial, FramesAreLeastSignificantBitFirst) {
    CurDev.PinStyle = 91;
    CurDev.Algo = 460;
    PicLink link(*PicLinkRowOf(460));
    ASSERT_EQ(link.Init(kPicOpRead), 1);
    rec.changes.clear();
    link.Load(kPicLoadProgram, 0x2A5A);
    const auto bits = BitsAtFall(rec.changes, link.clk(), link.dat());
    ASSERT_EQ(bits.size(), 22u);  // 6 command bits, start, 14 data, stop
    const std::vector<int> cmd(bits.begin(), bits.begin() + 6);
    EXPECT_EQ(cmd, (std::vector<int>{0, 1, 0, 0, 0, 0}));
    std::uint32_t w = 0;
    for (int i = 0; i < 14; ++i) w |= static_cast<std::uint32_t>(bits[7 + static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(w, 0x2A5Au);
    EXPECT_EQ(bits[6] + bits[21], 0);

    rec.script.clear();
    for (int i = 0; i < 14; ++i) rec.script.push_back((0x2A5A >> i) & 1);
    rec.next = 0;
    link.Read(kPicReadProgram);
    EXPECT_EQ(OpState.read_d, 0x2A5Au);
}

// Module 111 with SubAlgo 5: 16-bit frames, the parities of the even and of
// the odd bits below the word.
TEST_F(PicSerial, ParityFramesOfTheSixteenBitVariant) {
    CurDev.PinStyle = 3;
    CurDev.Algo = 111;
    SubAlgo = 5;
    PicLink link(*PicLinkRowOf(111));
    ASSERT_EQ(link.Init(kPicOpRead), 1);
    rec.changes.clear();
    link.Load(kPicLoadProgram, 0x0007);  // even bits 0, 2 set: parity 0; odd bit 1: parity 1
    const auto bits = BitsAtFall(rec.changes, link.clk(), link.dat());
    ASSERT_EQ(bits.size(), 24u);
    std::uint32_t frame = 0;
    for (int i = 0; i < 16; ++i) frame |= static_cast<std::uint32_t>(bits[7 + static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(frame, (0x0007u << 2) | 0x2);

    rec.script.clear();
    for (int i = 0; i < 16; ++i) rec.script.push_back(((0x1234u << 2 | 1) >> i) & 1);
    rec.next = 0;
    link.Read(kPicReadProgram);
    EXPECT_EQ(OpState.read_d, 0x1234u);
    SubAlgo = 0;
}

TEST_F(PicSerial, Pic12C5xxRaisesVppInTwoSteps) {
    CurDev.PinStyle = 110;
    pg.Vpp = 1300;
    std::vector<int> levels;
    HwFunc.VppOnOff = [&](int on, int level) {
        if (on) levels.push_back(level);
    };
    PicLink link(*PicLinkRowOf(114));
    ASSERT_EQ(link.Init(kPicOpProgram), 1);
    EXPECT_EQ(levels, (std::vector<int>{110, 130}));
    EXPECT_EQ(OpState.blankcharxx, 0xFFF);
    pg.Vpp = 0;
}

// Which supply each module raises first (and that VPP always goes first on
// the way down), at the programming levels of the device row.
TEST_F(PicSerial, SupplyOrderAndLevelsOfEveryModule) {
    struct Case {
        int algo;
        std::int16_t pinStyle;
        std::uint32_t flags;
        bool vppFirst;
    } cases[] = {{111, 3, 0, false}, {112, 3, 0, false},   {114, 110, 0, false},    {115, 3, 0, false},
                 {116, 3, 0, false}, {121, 110, 0, false}, {121, 110, 0x200, true}, {336, 3, 0, true},
                 {395, 3, 0, false}, {403, 3, 0, false},   {404, 3, 0, false},      {406, 110, 0, false},
                 {460, 91, 0, true}, {463, 91, 0, false},  {465, 91, 0, true},      {470, 3, 0, true}};
    const auto saved = HwFunc;
    pg.Vccp = 500;
    pg.Vpp = 1200;
    for (const auto& c : cases) {
        CurDev.PinStyle = c.pinStyle;
        CurDev.DevFlags = c.flags;
        std::vector<std::string> steps;
        HwFunc.VccOnOff = [&](int on, int level) {
            steps.push_back((on ? "vcc " : "vcc off") + (on ? std::to_string(level) : ""));
        };
        HwFunc.VppOnOff = [&](int on, int level) {
            if (on)
                steps.push_back("vpp " + std::to_string(level));
            else
                steps.push_back("vpp off");
        };
        PicLink link(*PicLinkRowOf(c.algo));
        ASSERT_EQ(link.Init(kPicOpProgram), 1) << c.algo;
        link.PowerOff();
        std::vector<std::string> want =
            c.vppFirst ? std::vector<std::string>{"vpp 120", "vcc 50"} : std::vector<std::string>{"vcc 50", "vpp 120"};
        if (c.algo == 114) want.insert(want.begin() + 1, "vpp 110");
        want.push_back("vpp off");
        want.push_back("vcc off");
        EXPECT_EQ(steps, want) << c.algo << " flags " << c.flags;
    }
    pg.Vccp = 0;
    pg.Vpp = 0;
    HwFunc = saved;
}

}  // namespace
}  // namespace fennick::test
