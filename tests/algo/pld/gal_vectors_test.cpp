// A JEDEC file's test vectors run on a simulated 16V8 programmed from the
// same file: as the last step of Auto and on their own, on a parallel-port
// and on USB programmers, with the failing line reported.
#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "algo/pld/gal_design.h"
#include "buffer/data_files.h"
#include "buffer/jedec.h"
#include "catalogue/current_file_device.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "hw/connection.h"
#include "hw/hw_func.h"
#include "hw/family_bench.h"
#include "hw/service/vector_runner.h"

namespace fennick::test {
namespace {

using ::testing::HasSubstr;

class GalVectors : public FamilyBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        VectorBuf.clear();
        const DeviceEntry* dev = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == "GAL16V8D") dev = &e;
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, GetParam())) << ui.LogText();
        svBlankBeforePgm.Set(0);
        svVectorVcc.Set(50);
        svVectorZ.Set(0);
        svVectorPull.Set(0);
        svVectorDelay.Set(0);
    }
    void TearDown() override {
        VectorBuf.clear();
        FamilyBench::TearDown();
    }

    std::string Jedec(const std::vector<std::string>& vectors) {
        const std::string path = dir.path() + "/design.jed";
        std::ofstream(path, std::ios::binary) << gal_design::Jedec(vectors);
        return path;
    }
    void Load(const std::vector<std::string>& vectors) {
        std::uint32_t sum = 0, blown = 0;
        ASSERT_EQ(LoadJedFile(Jedec(vectors), CurFileDevice(), sum, blown), 1) << ui.LogText();
    }
    // The vector test on its own, connected first as the vector editor does.
    int Test(int& failLine) {
        EXPECT_EQ(ConnectProgrammer(kConnectCheck), 1) << ui.LogText();
        return VectorTest(50, failLine);
    }
    static std::vector<std::string> Design() { return gal_design::Vectors(); }
};

TEST_P(GalVectors, AutoProgramsThePartAndItsVectorsPass) {
    Load(Design());
    ASSERT_EQ(VectorBuf.size(), 4u * 20u);
    AutoMask.Set(kAutoErase | kAutoProgram | kAutoVerify | kAutoVectorTest);
    EXPECT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    EXPECT_THAT(ui.LogText(), HasSubstr("Vector test pass. Vcc = 5.0V"));
}

TEST_P(GalVectors, TheFirstWrongLineFailsAndIsShown) {
    auto v = Design();
    v[2][2] = '1';  // pin 3 high: the AND on pin 19 reads high, L expected
    Load(v);
    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    int failLine = 0;
    EXPECT_EQ(Test(failLine), -1);
    EXPECT_EQ(failLine, 3);
    const std::string log = ui.LogText();
    EXPECT_THAT(log, HasSubstr("Vector test fail."));
    EXPECT_THAT(log, HasSubstr("Test  In:" + v[2]));
    EXPECT_THAT(log, HasSubstr("Fail location : 3"));
    EXPECT_FALSE(board->AnySupplyOn());
}

TEST_P(GalVectors, ZPinsGoUntestedWhenAskedAndAnErasedPartFails) {
    Load(Design());
    ASSERT_EQ(Run(kCmdErase), 1);
    int failLine = 0;
    EXPECT_EQ(Test(failLine), -1) << "an erased part does not do the design";
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Test(failLine), 1) << ui.LogText();
    // A Z where the part drives passes only while Z is not tested.
    VectorBuf[12] = 'Z';  // pin 13 -> still off: passes either way
    VectorBuf[15] = 'Z';  // pin 16 drives high
    EXPECT_EQ(Test(failLine), -1);
    svVectorZ.Set(1);
    EXPECT_EQ(Test(failLine), 1);
}

TEST_P(GalVectors, NoVectorsIsNoResult) {
    Load({});
    int failLine = 7;
    EXPECT_EQ(Test(failLine), 0);
    EXPECT_EQ(failLine, 0);
    EXPECT_FALSE(Svc().HasVectors());
    EXPECT_FALSE(board->AnySupplyOn());
}

TEST_P(GalVectors, EveryCPinIsPulsedBeforeEveryKPin) {
    Load(Design());
    // K on package pin 1 comes before C on pin 2 in pin order; the C pulse
    // still goes first. Package pin 1 of 20 is socket pin 15.
    VectorBuf = VectorBuf.substr(0, 20);
    VectorBuf[0] = 'K';
    VectorBuf[1] = 'C';
    ASSERT_EQ(ConnectProgrammer(kConnectCheck), 1) << ui.LogText();
    std::vector<std::pair<int, int>> edges;
    const auto setPin = HwFunc.SetPin;
    HwFunc.SetPin = [&](int pin, int level) {
        if (pin == 15 || pin == 16) edges.emplace_back(pin, level);
        setPin(pin, level);
    };
    int failLine = 0;
    VectorTest(50, failLine);
    HwFunc.SetPin = setPin;
    const std::vector<std::pair<int, int>> pulses = {{16, 1}, {16, 0}, {15, 0}, {15, 1}};
    EXPECT_NE(std::search(edges.begin(), edges.end(), pulses.begin(), pulses.end()), edges.end());
}

TEST_P(GalVectors, AfterAZReadTheChosenPullComesBack) {
    Load(Design());
    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    // Pins 12 and 13 are off: the Z on pin 12 is read under both pulls,
    // then the H or L on pin 13 once, under the pull chosen for the test.
    struct Case {
        int pull;
        char pin13;
        int result;
    };
    for (const Case c : {Case{1, 'H', 1}, Case{0, 'L', 1}, Case{0, 'H', -1}, Case{1, 'L', -1}, Case{3, 'L', 1}}) {
        svVectorPull.Set(static_cast<std::uint8_t>(c.pull));
        VectorBuf = Design()[0];
        VectorBuf[12] = c.pin13;
        int failLine = 0;
        EXPECT_EQ(Test(failLine), c.result) << "pull " << c.pull << ", pin 13 " << c.pin13;
    }
}

TEST_P(GalVectors, APositionWithoutASymbolIsNeverDriven) {
    Load(Design());
    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    // Pin 19 (socket pin 33) is the AND output; the vector before drives
    // it, as a wrong file might.
    VectorBuf = Design()[0] + Design()[0];
    VectorBuf[18] = '1';
    VectorBuf[20 + 18] = '\0';
    ASSERT_EQ(ConnectProgrammer(kConnectCheck), 1) << ui.LogText();
    int level = 2;
    std::vector<int> atReads;
    const auto setPin = HwFunc.SetPin;
    const auto rdPin = HwFunc.RdPin;
    HwFunc.SetPin = [&](int pin, int l) {
        if (pin == 33) level = l;
        setPin(pin, l);
    };
    HwFunc.RdPin = [&](int pin) {
        atReads.push_back(level);
        return rdPin(pin);
    };
    int failLine = 0;
    const int r = VectorTest(50, failLine);
    HwFunc.SetPin = setPin;
    HwFunc.RdPin = rdPin;
    EXPECT_EQ(r, 1) << ui.LogText();
    // Driven high while the first vector is read, floated for the second.
    ASSERT_FALSE(atReads.empty());
    EXPECT_EQ(atReads.front(), 1);
    EXPECT_EQ(atReads.back(), 2) << "the chip's output was driven against";
}

TEST_P(GalVectors, ASupplyPinMarkedInLowerCaseIsNotDriven) {
    Load(Design());
    VectorBuf = Design()[0];
    VectorBuf[19] = 'v';  // VCC on pin 20, socket pin 34
    VectorBuf[9] = 'g';   // ground on pin 10, socket pin 24
    ASSERT_EQ(ConnectProgrammer(kConnectCheck), 1) << ui.LogText();
    std::vector<int> driven;
    const auto setPin = HwFunc.SetPin;
    HwFunc.SetPin = [&](int pin, int level) {
        if ((pin == 34 || pin == 24) && level != 2) driven.push_back(pin);
        setPin(pin, level);
    };
    int failLine = 0;
    VectorTest(50, failLine);
    HwFunc.SetPin = setPin;
    EXPECT_TRUE(driven.empty());
}

// Register 12 latches the pin drivers' new state: on the parallel-port
// models once at the start (1), after a line's presets (1) and after its
// values (2); on every model after each clock edge (2), each write followed
// by 0. Seen on the programmer with a C pin on package pin 2 (socket pin 16)
// and a K pin on package pin 1 (socket pin 15).
TEST_P(GalVectors, RegisterTwelveLatchesThePresetsTheValuesAndEveryClockEdge) {
    Load(Design());
    VectorBuf = VectorBuf.substr(0, 20);
    VectorBuf[0] = 'K';
    VectorBuf[1] = 'C';
    ASSERT_EQ(ConnectProgrammer(kConnectCheck), 1) << ui.LogText();
    trace->Clear();
    int failLine = 0;
    VectorTest(50, failLine);
    std::string strobes, edges;
    int level[2] = {-1, -1};
    for (const auto& e : trace->Events()) {
        if (e.kind == sim::TraceKind::Register && e.a == 12) {
            strobes += " " + std::to_string(e.b);
            edges += " R" + std::to_string(e.b);
        }
        if (e.kind == sim::TraceKind::Pin && (e.a == 15 || e.a == 16) && level[e.a - 15] != e.b) {
            level[e.a - 15] = e.b;
            edges += std::string(" ") + (e.a == 15 ? 'K' : 'C') + std::to_string(e.b);
        }
    }
    const bool parallel = IsParallelModel(GetParam());
    EXPECT_EQ(strobes, std::string(parallel ? " 1 0 1 0 2 0" : "") + " 2 0 2 0 2 0 2 0");
    EXPECT_THAT(edges, HasSubstr(" C1 R2 R0 C0 R2 R0 K0 R2 R0 K1 R2 R0"));
}

INSTANTIATE_TEST_SUITE_P(Models, GalVectors, ::testing::Values(0, 4, 8));

// Each part that works as logic once programmed runs a registered design:
// Auto programs it and its vectors pass, and a wrong expectation on a
// registered output fails on its line.
struct LogicPart {
    const char* device;
    gal_design::Cells cells;
    int fuses;
    int model;
};

void PrintTo(const LogicPart& p, std::ostream* os) { *os << p.device << " on model " << p.model; }

class LogicPartVectors : public FamilyBench, public ::testing::WithParamInterface<LogicPart> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        VectorBuf.clear();
        const DeviceEntry* dev = FindDeviceOn(GetParam().device, GetParam().model);
        ASSERT_NE(dev, nullptr) << GetParam().device;
        ASSERT_TRUE(Use(*dev, GetParam().model)) << ui.LogText();
        svBlankBeforePgm.Set(0);
        svVectorVcc.Set(50);
        svVectorZ.Set(0);
        svVectorPull.Set(0);
        svVectorDelay.Set(0);
        design = gal_design::RegisteredDesign(GetParam().cells, GetParam().fuses);
    }
    void TearDown() override {
        VectorBuf.clear();
        FamilyBench::TearDown();
    }
    void Load(const std::vector<std::string>& vectors) {
        const std::string path = dir.path() + "/design.jed";
        std::ofstream(path, std::ios::binary) << gal_design::JedecOf(design, vectors);
        std::uint32_t sum = 0, blown = 0;
        ASSERT_EQ(LoadJedFile(path, CurFileDevice(), sum, blown), 1) << ui.LogText();
    }
    gal_design::Design design;
};

TEST_P(LogicPartVectors, AutoProgramsThePartAndItsVectorsPass) {
    Load(design.vectors);
    ASSERT_EQ(VectorBuf.size(), design.vectors.size() * static_cast<std::size_t>(design.pins));
    AutoMask.Set(kAutoErase | kAutoProgram | kAutoVerify | kAutoVectorTest);
    EXPECT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    EXPECT_THAT(ui.LogText(), HasSubstr("Vector test pass. Vcc = 5.0V"));
    EXPECT_FALSE(board->AnySupplyOn());
}

TEST_P(LogicPartVectors, AWrongRegisteredOutputFailsOnItsLine) {
    // Line 5 does not clock: the first register still shows line 4's low,
    // where a part that clocked on every change would show high.
    auto v = design.vectors;
    const int first = gal_design::FirstOutput(GetParam().cells);
    v[4][static_cast<std::size_t>(first - 1)] = 'H';
    Load(v);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(ConnectProgrammer(kConnectCheck), 1) << ui.LogText();
    int failLine = 0;
    EXPECT_EQ(VectorTest(50, failLine), -1);
    EXPECT_EQ(failLine, 5);
    EXPECT_THAT(ui.LogText(), HasSubstr("Test  In:" + v[4]));
    EXPECT_FALSE(board->AnySupplyOn());
}

using gal_design::Cells;
INSTANTIATE_TEST_SUITE_P(Parts, LogicPartVectors,
                         ::testing::Values(LogicPart{"GAL16V8D", Cells::V16, 2194, 0},
                                           LogicPart{"GAL16V8D", Cells::V16, 2194, 8},
                                           LogicPart{"ATF16V8B", Cells::V16, 2194, 0},
                                           LogicPart{"ATF16V8B", Cells::V16, 2194, 4},
                                           LogicPart{"GAL20V8B", Cells::V20, 2706, 0},
                                           LogicPart{"GAL20V8", Cells::V20, 2706, 8},
                                           LogicPart{"GAL22V10D", Cells::V22V10, 5892, 0},
                                           LogicPart{"GAL22V10D", Cells::V22V10, 5892, 4},
                                           LogicPart{"ATF22V10C", Cells::V22V10, 5893, 0},
                                           LogicPart{"ATF22V10C", Cells::V22V10, 5893, 8},
                                           LogicPart{"PALCE16V8", Cells::V16, 2194, 0},
                                           LogicPart{"PALCE16V8", Cells::V16, 2194, 8},
                                           LogicPart{"PALCE20V8", Cells::V20, 2706, 0},
                                           LogicPart{"PALCE20V8", Cells::V20, 2706, 8},
                                           LogicPart{"PALCE22V10", Cells::V22V10, 5892, 0},
                                           LogicPart{"PALCE22V10", Cells::V22V10, 5892, 8},
                                           LogicPart{"PALCE26V12", Cells::V26V12, 7912, 0},
                                           LogicPart{"PALCE26V12", Cells::V26V12, 7912, 8},
                                           LogicPart{"GAL26V12", Cells::V26V12, 7912, 0},
                                           LogicPart{"GAL26V12", Cells::V26V12, 7912, 8},
                                           LogicPart{"GAL26CV12", Cells::V26CV12, 6432, 0},
                                           LogicPart{"GAL26CV12", Cells::V26CV12, 6432, 5},
                                           LogicPart{"GAL26CLV12", Cells::V26CV12, 6432, 0},
                                           LogicPart{"GAL26CLV12", Cells::V26CV12, 6432, 8}));

}  // namespace
}  // namespace fennick::test
