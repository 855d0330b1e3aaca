// A JEDEC file's test vectors run on a simulated 16L8-type part, a
// registered 16R4, 16R6 or 16R8 PAL or a PAL22V10 programmed from the same
// file, on a parallel-port and a USB programmer.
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

std::string Jedec(const std::vector<std::string>& vectors, const std::vector<int>& f = DesignFuses()) {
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
    void Load(const std::vector<std::string>& vectors, const std::vector<int>& fuses = DesignFuses()) {
        const std::string path = dir.path() + "/design.jed";
        std::ofstream(path, std::ios::binary) << Jedec(vectors, fuses);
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

// A design for the registered PALs, whose middle four cells every kind
// clocks: register 17 takes 2 AND 3, register 16 takes pin 17 as it shows
// (a shift), both shown inverted while pin 11 is low; pin 19 is NOT pin 4,
// combinational on the 16R4 and 16R6, through its register on the 16R8.
// The other registers hold 0 (their pins high), the other combinational
// cells are off.
struct RegisteredPal {
    std::vector<int> fuses;
    std::vector<std::string> vectors;
};
RegisteredPal RegisteredPalDesign(int registers) {
    RegisteredPal d;
    d.fuses.assign(kFuses, 0);
    // Array columns: pin 2 is column 0, pin 3 column 4, pin 4 column 8, pin 17 column 10.
    auto term = [&](int t, std::vector<int> lines) {
        for (int c = 0; c < kLines; ++c) d.fuses[static_cast<std::size_t>(t * kLines + c)] = 1;
        for (int c : lines) d.fuses[static_cast<std::size_t>(t * kLines + c)] = 0;
    };
    const bool r8 = registers == 8;
    if (r8) term(0, {8});
    else term(0, {}), term(1, {8});
    term(16, {0, 4});
    term(24, {10});
    auto registered = [&](int pin) { return pin >= 14 - (registers - 4) / 2 && pin <= 17 + (registers - 4) / 2; };

    struct Step {
        const char* in;  // pins 2, 3, 4
        bool clock;
    };
    int q17 = 0, q16 = 0, q19 = 0;
    for (const Step& st : {Step{"110", true}, Step{"110", true}, Step{"011", false}, Step{"000", true},
                           Step{"001", true}}) {
        auto in = [&](int k) { return st.in[k] == '1'; };
        if (st.clock) q16 = !q17, q17 = in(0) && in(1), q19 = in(2);
        std::string v = std::string(st.clock ? "C" : "0") + st.in + "00000G0";
        for (int pin = 12; pin <= 19; ++pin) v += registered(pin) ? 'H' : 'Z';
        v += "V";
        auto set = [&](int pin, bool high) { v[static_cast<std::size_t>(pin - 1)] = high ? 'H' : 'L'; };
        set(17, !q17);
        set(16, !q16);
        set(19, r8 ? !q19 : !in(2));
        d.vectors.push_back(v);
    }
    return d;
}

struct RegisteredPart {
    const char* device;
    int model, registers;
};
void PrintTo(const RegisteredPart& p, std::ostream* os) { *os << p.device << " on model " << p.model; }

class RegisteredPalVectors : public PalVectorBench, public ::testing::WithParamInterface<RegisteredPart> {
protected:
    void SetUp() override {
        PalVectorBench::SetUp();
        Attach(GetParam().device, GetParam().model);
    }
};

TEST_P(RegisteredPalVectors, TheProgrammedPartClocksItsRegistersAndAWrongLineFails) {
    const RegisteredPal d = RegisteredPalDesign(GetParam().registers);
    Load(d.vectors, d.fuses);
    int failLine = 0;
    EXPECT_EQ(Test(failLine), -1) << "a blank part does not do the design";
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Test(failLine), 1) << ui.LogText();
    EXPECT_THAT(ui.LogText(), HasSubstr("Vector test pass."));

    VectorBuf[1 * 20 + 15] = 'L';  // line 2, pin 16: the shift register kept its one
    EXPECT_EQ(Test(failLine), -1);
    EXPECT_EQ(failLine, 2);
    EXPECT_FALSE(board->AnySupplyOn());
}

INSTANTIATE_TEST_SUITE_P(Parts, RegisteredPalVectors,
                         ::testing::Values(RegisteredPart{"PAL16R4", 0, 4}, RegisteredPart{"PAL16R4", 8, 4},
                                           RegisteredPart{"PAL16R6", 0, 6}, RegisteredPart{"PAL16R6", 8, 6},
                                           RegisteredPart{"PAL16R8", 0, 8}, RegisteredPart{"PAL16R8", 8, 8},
                                           RegisteredPart{"PALC16R8", 0, 8}, RegisteredPart{"PALC16R8", 8, 8}));

// The 22V10-map parts (electrically erasable, EPROM-cell and bipolar) run
// the registered design: a blank part fails, the programmed one passes, and
// a register that should have held (line 5 does not clock) fails on its
// line.
class Pal22V10Vectors : public PalVectorBench, public ::testing::WithParamInterface<VectorPart> {
protected:
    void SetUp() override {
        PalVectorBench::SetUp();
        Attach(GetParam().device, GetParam().model);
        design = gal_design::RegisteredDesign(gal_design::Cells::V22V10, 5828);  // the device rows' map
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

INSTANTIATE_TEST_SUITE_P(Parts, Pal22V10Vectors,
                         ::testing::Values(VectorPart{"PAL22V10", 0}, VectorPart{"PAL22V10", 8},
                                           VectorPart{"PEEL22CV10", 0}, VectorPart{"PEEL22CV10", 8},
                                           VectorPart{"PALC22V10", 0}, VectorPart{"PALC22V10", 8},
                                           VectorPart{"PALC22V10B", 0}, VectorPart{"PALC22V10B", 8},
                                           VectorPart{"PALC22V10D", 0}, VectorPart{"PALC22V10D", 8},
                                           VectorPart{"TICPAL22V10Z", 0}, VectorPart{"TICPAL22V10Z", 8},
                                           VectorPart{"TIBPAL22V10", 0}, VectorPart{"TIBPAL22V10", 8}));

}  // namespace
}  // namespace fennick::test
