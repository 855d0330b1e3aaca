// A JEDEC file's test vectors run on a simulated 16V8 programmed from the
// same file: as the last step of Auto and on their own, on a parallel-port
// and on USB programmers, with the failing line reported.
#include <gmock/gmock.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "buffer/data_files.h"
#include "buffer/jedec.h"
#include "catalogue/current_file_device.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "hw/family_bench.h"
#include "hw/connection.h"
#include "hw/service/vector_runner.h"

namespace fennick::test {
namespace {

using ::testing::HasSubstr;

constexpr int kFuses = 2194, kColumns = 32;

// A complex-architecture design: pin 19 = 2 AND 3, pin 18 = 4 OR 5, pin 17
// = pin 6 while pin 7 is high (else off), pin 16 = NOT pin 18 through the
// feedback; pins 15 to 12 off.
std::vector<int> DesignFuses() {
    std::vector<int> f(kFuses, 0);  // every column connected: a term that never holds
    auto term = [&](int t, std::vector<int> columns) {
        for (int c = 0; c < kColumns; ++c) f[static_cast<std::size_t>(t * kColumns + c)] = 1;
        for (int c : columns) f[static_cast<std::size_t>(t * kColumns + c)] = 0;
    };
    term(0, {});        // pin 19 always on
    term(1, {0, 4});    // pin 2 and pin 3
    term(8, {});        // pin 18 always on
    term(9, {8});       // pin 4
    term(10, {12});     // pin 5
    term(16, {20});     // pin 17 on while pin 7 is high
    term(17, {16});     // pin 6
    term(24, {});       // pin 16 always on
    term(25, {7});      // NOT pin 18
    for (int n = 0; n < 8; ++n) f[static_cast<std::size_t>(2048 + n)] = 1;  // active high
    for (int n = 2120; n < 2194; ++n) f[static_cast<std::size_t>(n)] = 1;  // AC1, PTD, SYN, AC0
    return f;
}

// Pins 1..20: X a b c d e f 0 0 G 0 Z Z Z Z nor buf or and V.
std::string Vector(const char* inputs) {
    auto in = [&](int k) { return inputs[k] == '1'; };
    const bool orOut = in(2) || in(3);
    std::string v = std::string("X") + inputs + "00G0ZZZZ";
    v += orOut ? 'L' : 'H';
    v += in(5) ? (in(4) ? 'H' : 'L') : 'Z';
    v += orOut ? 'H' : 'L';
    v += in(0) && in(1) ? 'H' : 'L';
    return v + "V";
}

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
        const auto f = DesignFuses();
        std::ostringstream t;
        t << "\x02\nQP20*\nQF" << kFuses << "*\nQV" << vectors.size() << "*\nF0*\n";
        for (int row = 0; row < kFuses; row += kColumns) {
            t << "L" << row << " ";
            for (int k = row; k < std::min(row + kColumns, kFuses); ++k) t << f[static_cast<std::size_t>(k)];
            t << "*\n";
        }
        for (std::size_t i = 0; i < vectors.size(); ++i) t << "V" << (i + 1) << " " << vectors[i] << "*\n";
        t << "\x03";
        const std::string path = dir.path() + "/design.jed";
        std::ofstream(path, std::ios::binary) << t.str();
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
    static std::vector<std::string> Design() {
        return {Vector("000001"), Vector("010111"), Vector("101010"), Vector("111100")};
    }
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

INSTANTIATE_TEST_SUITE_P(Models, GalVectors, ::testing::Values(0, 4, 8));

}  // namespace
}  // namespace fennick::test
