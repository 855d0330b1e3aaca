// The logic-IC test against simulated 74-series chips on a parallel-port and
// on USB programmers of both generations: the shipped library passes each
// chip, fails the others, and Auto Find names exactly the chip in the socket.
#include "hw/service/logic_ic_test.h"

#include <gmock/gmock.h>

#include "buffer/logic_library.h"
#include "hw/hw_func.h"
#include "hw/service/vector_runner.h"
#include "platform/file_io.h"
#include "sim_bench.h"

namespace fennick::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class LogicIcTest : public SimBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        SimBench::SetUp();
        items[47] = MakeStandIn(47, "pin-level test logic", 8838);
        const int model = GetParam();
        if (model <= 3) {
            lpt = &PlugParallel(model);
            LptPortIdx = 1;
            LptBase = 0x378;
        } else {
            usb = &Plug(model);
        }
        ASSERT_EQ(Connect(model, kConnectStartup), 1) << ui.LogText();
        auto lib = ReadLgLibrary(JoinPath(FENNICK_TEST_BIN_DIR, kLgFileName));
        ASSERT_TRUE(lib) << "lg.dat beside the program";
        library = *lib;
    }

    sim::Board& Board() { return lpt ? lpt->board() : usb->board(); }
    std::vector<std::string> SimErrors() { return lpt ? lpt->trace().Errors() : usb->trace().Errors(); }
    void Seat(const std::string& chip) {
        if (lpt)
            static_cast<sim::SimPortIo&>(ThePortIo()).SelectDevice(chip);
        else
            port->SelectDevice(chip);
    }
    const LgEntry& Entry(const std::string& name) {
        const int i = library.Find(name);
        EXPECT_GE(i, 0) << name;
        return library.entries[static_cast<std::size_t>(std::max(i, 0))];
    }
    int Test(const std::string& name, VectorRunResult* run = nullptr, const IcTestSetup* given = nullptr) {
        const LgEntry& e = Entry(name);
        IcTestSetup s = given ? *given : IcTestSetup{};
        s.pins = e.pins;
        VectorRunResult r;
        std::string why;
        const int result = IcTestVectors(e.vectors, s, {}, r, why);
        if (run) *run = r;
        return result;
    }

    sim::LptProgrammer* lpt = nullptr;
    sim::UsbProgrammer* usb = nullptr;
    LgLibrary library;
};

struct Chip {
    const char* model;
    const char* entry;
};
constexpr Chip kChips[] = {{"74LS00", "7400"},  {"74LS02", "7402"}, {"74LS04", "7404"},   {"74LS08", "7408"},
                           {"74LS10", "7410"},  {"74LS20", "7420"}, {"74LS27", "7427"},   {"74LS32", "7432"},
                           {"74LS74", "7474"},  {"74LS86", "7486"}, {"74LS125", "74125"}, {"74LS126", "74126"},
                           {"74LS244", "74244"}};

TEST_P(LogicIcTest, AutoFindNamesExactlyTheSeatedChip) {
    EXPECT_EQ(library.entries.size(), std::size(kChips));
    for (const Chip& c : kChips) {
        Seat(c.model);
        std::vector<std::string> found;
        std::string why;
        ASSERT_TRUE(IcAutoFind(library, {}, found, why)) << why;
        EXPECT_THAT(found, ElementsAre(c.entry)) << c.model;
        EXPECT_FALSE(Board().AnySupplyOn());
    }
    EXPECT_THAT(SimErrors(), IsEmpty());
}

TEST_P(LogicIcTest, AFailingVectorIsReportedWithWhatItRead) {
    Seat("74LS08");
    VectorRunResult run;
    EXPECT_EQ(Test("7400", &run), -1);
    EXPECT_EQ(run.failIndex, 0) << "the AND reads low where the NAND is high";
    EXPECT_EQ(run.in, "00H00HGH00H00V");
    EXPECT_EQ(run.out.substr(0, 6), "  L  L");
    EXPECT_FALSE(Board().AnySupplyOn());
}

TEST_P(LogicIcTest, ThreeStateOutputsAreToldFromDrivenOnes) {
    // The buffer with the other enable drives where Z is expected: the first
    // difference is a driven output, read the same under both pulls.
    Seat("74LS126");
    VectorRunResult run;
    EXPECT_EQ(Test("74125", &run), -1);
    Seat("74LS125");
    EXPECT_EQ(Test("74125", &run), 1);
    EXPECT_EQ(run.out.substr(0, 3), "  Z") << "last vector, outputs off";
    // An empty socket reads Z everywhere, and nothing passes.
    Seat("no chip");
    EXPECT_EQ(Test("74125", &run), -1);
    EXPECT_EQ(run.out.substr(0, 3), "  Z");
}

TEST_P(LogicIcTest, TheChipSitsInTheMiddleOfTheSocketAndXFollowsItsValue) {
    Seat("74LS04");
    // One inverter fed by X: the X value decides the expected output.
    const std::string low = "XLNNNNGNNNNNNV", high = "XHNNNNGNNNNNNV";
    IcTestSetup s;
    VectorRunResult run;
    std::string why;
    s.xLevel = 1;
    EXPECT_EQ(IcTestVectors(low, s, {}, run, why), 1);
    EXPECT_EQ(IcTestVectors(high, s, {}, run, why), -1);
    s.xLevel = 0;
    EXPECT_EQ(IcTestVectors(high, s, {}, run, why), 1);
    // Package pin 1 of 14 is socket pin 18, pin 14 socket pin 31.
    EXPECT_EQ(VecFirstSocketPin(14), 18);
    EXPECT_EQ(VecPinInDevice(17, 14), 1);
    EXPECT_EQ(VecPinInDevice(30, 14), 1);
    EXPECT_EQ(VecPinInDevice(16, 14), -1);
    EXPECT_EQ(VecPinInDevice(31, 14), -1);
}

TEST_P(LogicIcTest, TheDisplaySeesEveryLineUpToTheFailingOne) {
    // XOR and OR agree but for both inputs high, the last vector.
    Seat("74LS32");
    std::vector<int> shown;
    std::string last;
    const LgEntry& e = Entry("7486");
    VectorRunResult run;
    std::string why;
    const VectorShow show = [&](const std::string&, const std::string& out, int i) {
        shown.push_back(i);
        last = out;
    };
    EXPECT_EQ(IcTestVectors(e.vectors, {}, show, run, why), -1);
    EXPECT_THAT(shown, ElementsAre(0, 1, 2, 3));
    EXPECT_EQ(last, "  H  H H  H   ");
    EXPECT_EQ(run.failIndex, 3);
}

TEST_P(LogicIcTest, NoVectorsTestNothing) {
    Seat("74LS00");
    IcTestSetup s;
    VectorRunResult run;
    std::string why;
    EXPECT_EQ(IcTestVectors("", s, {}, run, why), 0);
    EXPECT_EQ(why, "Buffer is empty.");
    EXPECT_EQ(IcTestVectors(std::string(14, '\0'), s, {}, run, why), 0);
    EXPECT_EQ(IcTestRun(14, "", 1, 0, {}), 0);
    EXPECT_FALSE(Board().AnySupplyOn());
}

TEST_P(LogicIcTest, ALowSupplyFailsTheChip) {
    Seat("74LS00");
    IcTestSetup s;
    s.vccTenths = 30;
    EXPECT_EQ(Test("7400", nullptr, &s), -1);
    s.vccTenths = 50;
    EXPECT_EQ(Test("7400", nullptr, &s), 1);
}

TEST_P(LogicIcTest, AKPinRestsHighWhileACPinBeforeItClocks) {
    // The second flip-flop's clock (pin 11) comes before its D (pin 12) in
    // pin order: D marked K must already be high when the C clock rises.
    Seat("74LS74");
    IcTestSetup s;
    VectorRunResult run;
    std::string why;
    const std::string cleared = "1001NNGHL1000V", clocked = "1001NNGLH1CK1V";
    EXPECT_EQ(IcTestVectors(cleared + clocked, s, {}, run, why), 1) << run.in << " read " << run.out;
    // C with D low after all: the flip-flop stays cleared.
    EXPECT_EQ(IcTestVectors(cleared + "1001NNGLH1C01V", s, {}, run, why), -1);
    EXPECT_EQ(run.out.substr(7, 2), "HL");
}

INSTANTIATE_TEST_SUITE_P(Models, LogicIcTest, ::testing::Values(0, 4, 8));

}  // namespace
}  // namespace fennick::test

namespace fennick::test {
namespace {

using ::testing::ElementsAre;

TEST(VectorRunner, FortyFourPinCarriersSitSixPinsRound) {
    // The last six symbols go to the first six package pins, and the line
    // is shown as it was written.
    const HwFuncTable saved = HwFunc;
    const std::uint8_t direct = LptDirect;
    HwFunc = UnboundHwFunc();
    LptDirect = 1;
    std::vector<std::pair<int, int>> set;
    std::vector<int> read;
    HwFunc.SetPin = [&](int pin, int level) { set.emplace_back(pin, level); };
    HwFunc.RdPin = [&](int pin) {
        read.push_back(pin);
        return 1;
    };
    std::string line(44, 'N');
    line[0] = 'H';
    line[43] = '1';
    VectorRunOptions o;
    o.pins = 44;
    o.rotate = true;
    o.bothPullsHL = false;
    o.preset = VectorRunOptions::Preset::LowByDefault;
    const VectorRunResult r = RunVectors(line, o);
    HwFunc = saved;
    LptDirect = direct;
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.in, line);
    EXPECT_EQ(r.out[0], 'H');
    EXPECT_THAT(read, ElementsAre(3 + 6)) << "package pin 1 of 44 is socket pin 3";
    EXPECT_THAT(set, ::testing::Contains(std::pair<int, int>(3 + 5, 1)));
}

}  // namespace
}  // namespace fennick::test
