// A JEDEC file's test vectors run on a simulated 16L8-type part or PAL22V10
// programmed from the same file, on a parallel-port and a USB programmer.
#include <gmock/gmock.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "algo/pld/gal_design.h"
#include "buffer/data_files.h"
#include "buffer/jedec.h"
#include "catalogue/current_file_device.h"
#include "core/sv_fields.h"
#include "hw/connection.h"
#include "hw/family_bench.h"
#include "hw/service/vector_runner.h"

namespace fennick::test {
namespace {

using ::testing::HasSubstr;

constexpr int kFuses = 2048, kLines = 32;

// Pin 19 = NOT (pin 2 AND pin 3), pin 18 = NOT (pin 4 OR pin 5); the other
// outputs off (their enable terms never hold).
std::vector<int> DesignFuses() {
    std::vector<int> f(kFuses, 0);  // every line connected: a term that never holds
    auto term = [&](int t, std::vector<int> lines) {
        for (int c = 0; c < kLines; ++c) f[static_cast<std::size_t>(t * kLines + c)] = 1;
        for (int c : lines) f[static_cast<std::size_t>(t * kLines + c)] = 0;
    };
    term(0, {});      // pin 19 always on
    term(1, {0, 4});  // pin 2 and pin 3
    term(8, {});      // pin 18 always on
    term(9, {8});     // pin 4
    term(10, {12});   // pin 5
    return f;
}

// Pins 1..20: 0 a b c d 0 0 0 0 G 0 Z Z Z Z Z Z nor nand V.
std::string Vector(const char* in) {
    auto b = [&](int k) { return in[k] == '1'; };
    std::string v = std::string("0") + in + "0000G0ZZZZZZ";
    v += b(2) || b(3) ? 'L' : 'H';
    v += b(0) && b(1) ? 'L' : 'H';
    return v + "V";
}

std::vector<std::string> Vectors() { return {Vector("0000"), Vector("1100"), Vector("0110"), Vector("1011")}; }

std::string Jedec(const std::vector<std::string>& vectors) {
    const auto f = DesignFuses();
    std::ostringstream t;
    t << "\x02\nQP20*\nQF" << kFuses << "*\nQV" << vectors.size() << "*\nF0*\n";
    for (int row = 0; row < kFuses; row += kLines) {
        t << "L" << row << " ";
        for (int k = row; k < row + kLines; ++k) t << f[static_cast<std::size_t>(k)];
        t << "*\n";
    }
    for (std::size_t i = 0; i < vectors.size(); ++i) t << "V" << (i + 1) << " " << vectors[i] << "*\n";
    t << "\x03";
    return t.str();
}

struct VectorPart {
    const char* device;
    int model;
};
void PrintTo(const VectorPart& p, std::ostream* os) { *os << p.device << " on model " << p.model; }

class PalVectorBench : public FamilyBench {
protected:
    void Attach(const char* device, int model) {
        VectorBuf.clear();
        const DeviceEntry* dev = FindDevice(device);
        ASSERT_NE(dev, nullptr) << device;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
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
    void Load(const std::vector<std::string>& vectors) {
        const std::string path = dir.path() + "/design.jed";
        std::ofstream(path, std::ios::binary) << Jedec(vectors);
        std::uint32_t sum = 0, blown = 0;
        ASSERT_EQ(LoadJedFile(path, CurFileDevice(), sum, blown), 1) << ui.LogText();
    }
    int Test(int& failLine) {
        EXPECT_EQ(ConnectProgrammer(kConnectCheck), 1) << ui.LogText();
        return VectorTest(50, failLine);
    }
};

// Every one-time 16L8-type part, whatever its programming protocol, works as
// the 16L8 logic programmed into it.
class PalVectors : public PalVectorBench, public ::testing::WithParamInterface<VectorPart> {
protected:
    void SetUp() override {
        PalVectorBench::SetUp();
        Attach(GetParam().device, GetParam().model);
    }
};

TEST_P(PalVectors, TheProgrammedPartPassesItsVectorsAndAWrongLineFails) {
    auto v = Vectors();
    Load(v);
    int failLine = 0;
    EXPECT_EQ(Test(failLine), -1) << "a blank part does not do the design";
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Test(failLine), 1) << ui.LogText();
    EXPECT_THAT(ui.LogText(), HasSubstr("Vector test pass."));

    VectorBuf[1 * 20 + 2] = '0';  // line 2, pin 3 low: pin 19 reads high, L expected
    EXPECT_EQ(Test(failLine), -1);
    EXPECT_EQ(failLine, 2);
    EXPECT_FALSE(board->AnySupplyOn());
}

INSTANTIATE_TEST_SUITE_P(Parts, PalVectors,
                         ::testing::Values(VectorPart{"PAL16L8", 0}, VectorPart{"PAL16L8", 8},
                                           VectorPart{"TIBPAL16L8", 0}, VectorPart{"TIBPAL16L8", 8},
                                           VectorPart{"DMPAL16L8", 0}, VectorPart{"DMPAL16L8", 8},
                                           VectorPart{"AMPAL16L8", 0}, VectorPart{"AMPAL16L8", 8},
                                           VectorPart{"PAL16L8B", 0}, VectorPart{"PAL16L8B", 8},
                                           VectorPart{"PALC16L8", 0}, VectorPart{"PALC16L8", 8}));

// The PAL22V10 runs the registered design: a blank part fails, the
// programmed one passes, and a register that should have held (line 5 does
// not clock) fails on its line.
class Pal22V10Vectors : public PalVectorBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        PalVectorBench::SetUp();
        Attach("PAL22V10", GetParam());
        design = gal_design::RegisteredDesign(gal_design::Cells::V22V10, 5828);  // the device row's map
    }
    void LoadDesign(const std::vector<std::string>& vectors) {
        const std::string path = dir.path() + "/design.jed";
        std::ofstream(path, std::ios::binary) << gal_design::JedecOf(design, vectors);
        std::uint32_t sum = 0, blown = 0;
        ASSERT_EQ(LoadJedFile(path, CurFileDevice(), sum, blown), 1) << ui.LogText();
    }
    gal_design::Design design;
};

TEST_P(Pal22V10Vectors, TheProgrammedPartRunsTheRegisteredDesign) {
    LoadDesign(design.vectors);
    int failLine = 0;
    EXPECT_EQ(Test(failLine), -1) << "a blank part does not do the design";
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Test(failLine), 1) << ui.LogText();
    EXPECT_THAT(ui.LogText(), HasSubstr("Vector test pass."));

    VectorBuf[4 * 24 + 22] = 'H';  // line 5, pin 23: the register held its low
    EXPECT_EQ(Test(failLine), -1);
    EXPECT_EQ(failLine, 5);
    EXPECT_FALSE(board->AnySupplyOn());
}

INSTANTIATE_TEST_SUITE_P(Models, Pal22V10Vectors, ::testing::Values(0, 8));

}  // namespace
}  // namespace fennick::test
