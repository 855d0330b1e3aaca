// The EPROM families' own steps on each transport, read from the simulated
// programmer's register trace: pulse counts, control values and the order of
// the register writes. The byte-wide flow is shared by the latch bus, the USB
// register logic and the bus engine; each keeps the steps of its own
// algorithm.
#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

#include "algo/parallel/bus_steps.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick::test {
namespace {

class EpromSteps : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
    }
    // The catalogue row, under another record or on another model when asked.
    void Use(const std::string& name, int model, int algo = -1) {
        const DeviceEntry* found = FindDevice(name);
        ASSERT_NE(found, nullptr) << name;
        DeviceEntry dev = *found;
        if (algo >= 0) dev.Algo = static_cast<decltype(dev.Algo)>(algo);
        dev.Models = static_cast<decltype(dev.Models)>(dev.Models | ModelBit(model));
        ASSERT_TRUE(FamilyBench::Use(dev, model)) << ui.LogText();
        ChipEnd = BufEnd = 3;
    }
    // One operation of the sequencer with the register access traced: its
    // result, and its steps in `steps`.
    int Traced(const std::function<int(int&)>& op) {
        ClearLinkFailure();
        ui.answers.assign(64, true);
        // The device's logic goes in as the command would load it.
        if (download) {
            EXPECT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        }
        StepRecorder rec(*trace);
        int mark = LogLineCount();
        const int r = op(mark);
        // The USB models' queue goes out.
        if (usb) {
            HwFunc.Reset();
            UsbFlush();
        }
        steps = StepsOf(*trace, view);
        EXPECT_FALSE(board->AnySupplyOn()) << "the socket was left powered";
        return r;
    }
    int TracedProgram() {
        return Traced([](int& m) { return OpProgram(m); });
    }
    int TracedRead() {
        return Traced([](int& m) { return OpRead(m, kRdStore, 1); });
    }
    int TracedErase() {
        return Traced([](int& m) { return OpErase(m); });
    }

    StepView view;
    Steps steps;
    bool download = true;
};

// ---- Latch bus, byte-wide records 0 and 90 ----

class LatchSteps : public EpromSteps {
protected:
    void SetUp() override {
        EpromSteps::SetUp();
        view.writes = {0, 1, 2, 3, 4, 5, 6};
        view.reads = {6};
        view.waitsFrom = 900;
    }
    // Bytes 0, 2 and 3 to program, byte 1 blank.
    static void FourBytes() {
        for (int a = 0; a < 4; ++a) Buffer8[a] = static_cast<std::uint8_t>(0x10 + a);
        Buffer8[1] = 0xFF;
    }
};

// Set-up, the pulse and read-back of each byte, the over-program pulse, and
// the power-down, in order (the control-lines pulse of sub-algorithm 4).
TEST_F(LatchSteps, TheProgramRunOfThePulseRecord) {
    Use("M27C256B", 0);
    SubAlgo = 4;
    pg.Tpwp = 1000;
    pg.Topwp = 3000;
    pg.Topwpm = 1;
    FourBytes();
    ASSERT_EQ(TracedProgram(), 1) << ui.LogText();
    const Steps byte0 = {"r0=0", "r1=0", "r6=16", "r4=21", "wait 1010", "r4=31",
                         "r0=0", "r1=0", "r2=0",  "r4=15", "r6?",       "r4=31"};
    // The over-program pulse of 1 x 3000 us (the port's timer waits whole
    // milliseconds and one more for anything above its microsecond range).
    const Steps over0 = {"r0=0", "r1=0", "r6=16", "r4=21", "wait 4000", "r4=31"};
    EXPECT_TRUE(HasRunsInOrder(
        steps,
        {
            // Set-up: the first address, the gate at rest, idle, the set-up mode, then VCC.
            {"gnd+", "wait 101000", "r0=0", "r1=0", "r2=0", "r3=255", "r4=31", "r5=8", "vcc+", "wait 101000", "vpp11+"},
            byte0,
            over0,
            {"r0=2", "r1=0", "r6=18", "r4=21"},
            {"r0=3", "r1=0", "r6=19", "r4=21"},
            // Power-down.
            {"vpp11-", "wait 2000", "r4=31", "r3=255", "vcc-", "gnd-"},
        }));
    EXPECT_EQ(CountStep(steps, "r4=21"), 6) << "three bytes, one pulse and one over-program pulse each";
    EXPECT_EQ(Chip()[2], 0x12);
    EXPECT_EQ(FindRun(steps, {"r0=1", "r1=0", "r6=255"}), steps.size()) << "the blank byte is not sent";
}

// The three pulse routines of the row table and the gate that some rows open
// for the whole run.
TEST_F(LatchSteps, EachRowPulsesThroughItsOwnRoutine) {
    struct Case {
        unsigned sub;
        Steps beforeFirstByte;  // from VCC on to the first byte's address
        Steps pulse;            // from the byte's data on
    };
    const Case cases[] = {
        {0,
         {"vcc+", "wait 101000", "r3=0", "vpp11+", "r0=0"},
         {"r4=21", "r3=255", "wait 1010", "r3=0", "r4=31"}},  // PulseGate
        {1,
         {"vcc+", "wait 101000", "r0=0"},
         {"r3=255", "r4=21", "vpp11+", "wait 1010", "vpp11-", "r3=0", "r4=31"}},                  // PulseVpp
        {2, {"vcc+", "wait 101000", "r3=0", "vpp11+", "r0=0"}, {"r4=21", "wait 1010", "r4=31"}},  // PulseCtl
        {4, {"vcc+", "wait 101000", "vpp11+", "r0=0"}, {"r4=21", "wait 1010", "r4=31"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sub);
        Use("M27C256B", 0);
        SubAlgo = c.sub;
        pg.Tpwp = 1000;
        pg.Topwp = 0;
        // One byte and one pulse, whether this 28-pin part takes the row's
        // strobe or not.
        pg.Retry = 2;
        FourBytes();
        ChipEnd = BufEnd = 0;
        TracedProgram();
        EXPECT_TRUE(HasRunsInOrder(steps, {c.beforeFirstByte, c.pulse}));
        EXPECT_EQ(CountRun(steps, c.pulse), 1);
    }
}

// Record 90 gives each non-blank byte one pulse of the program width and
// nothing else: no read-back, no over-program pulse, and a try count of 1
// does not stop it.
TEST_F(LatchSteps, TheSinglePulseRecordGivesOnePulseAByte) {
    Use("M27C256B", 0, 90);
    SubAlgo = 4;
    pg.Retry = 1;
    pg.Tpwp = 1000;
    pg.Topwp = 3000;
    pg.Topwpm = 1;
    FourBytes();
    ASSERT_EQ(TracedProgram(), 1) << ui.LogText();
    EXPECT_EQ(CountStep(steps, "r4=21"), 3) << Join(steps);
    EXPECT_EQ(CountStep(steps, "wait 1010"), 3);
    EXPECT_EQ(CountStep(steps, "wait 4000"), 0);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r0=0", "r1=0", "r6=16", "r4=21", "wait 1010", "r4=31"},
                                       {"r0=2", "r1=0", "r6=18", "r4=21", "wait 1010", "r4=31"},
                                       {"r0=3", "r1=0", "r6=19", "r4=21", "wait 1010", "r4=31", "vpp11-"}}));
    EXPECT_EQ(CountStep(Between(steps, {"vpp11+"}, {"vpp11-"}), "r6?"), 0) << "no read-back";
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

// The read entry: the bus mode, the socket, the read control value, then
// only data reads (the programmer steps the address); record 0's 24-pin rows
// toggle the middle address byte.
TEST_F(LatchSteps, TheReadEntryLetsTheCounterStepTheAddress) {
    struct Case {
        const char* device;
        unsigned sub, sub1;
        Steps entry;
    };
    const Case cases[] = {
        {"M27C256B",
         4,
         0,
         {"vpp11+", "r5=9", "r3=254", "r4=15", "r3=254", "r0=0", "r1=0", "r2=0", "r5=9", "r4=15", "r6?", "r6?", "r6?",
          "r6?"}},
        {"M27C256B", 0, 0, {"vpp11+", "r5=9", "r3=254", "r4=15", "r1=255", "r1=0", "r3=254"}},
        // Strobed reads with SubAlgo1: each byte strobed by 15, 15 and read, then 31.
        {"M27C256B", 4, 1, {"r5=1", "r4=15", "r4=15", "r4=15", "r6?", "r4=31", "r4=15", "r4=15", "r6?", "r4=31"}},
        // Record 90 always steps by the counter and never toggles.
        {"TMS27C256", 0, 1, {"vpp11+", "r5=9", "r3=254", "r4=15", "r3=254", "r0=0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.sub) + " " + std::to_string(c.sub1));
        Use(c.device, 0);
        SubAlgo = c.sub;
        SubAlgo1 = c.sub1;
        ASSERT_EQ(TracedRead(), 1) << ui.LogText();
        EXPECT_TRUE(HasRun(steps, c.entry));
    }
}

// The erase of the rows that open the gate keeps register 3 at 0 through the
// sweep: reads and pulses alike run with every socket enabled. (This part
// does not erase on the row's strobe: the sweep runs its 20 pulses.)
TEST_F(LatchSteps, TheEraseKeepsTheOpenGateThroughTheSweep) {
    Use("W27C512", 0);
    SubAlgo = 2;
    pg.DevId = 0x91;
    std::fill(Chip().begin(), Chip().end(), 0x00);
    view.supplies = {2};
    EXPECT_EQ(TracedErase(), -1) << ui.LogText();
    EXPECT_EQ(CountStep(steps, "vpp34+"), 20);
    const Steps sweep = Between(steps, {"L2=140", "r3=0"}, {"r4=31", "r3=255", "vcc-"});
    ASSERT_FALSE(sweep.empty()) << Join(steps);
    EXPECT_EQ(CountStep(sweep, "r3=0"), 1) << Join(sweep);
    EXPECT_EQ(CountStep(sweep, "r3=255"), 1) << "only the power-down closes the gate";
    // Each pulse: the low address byte, the erase pin, the row's strobe.
    EXPECT_TRUE(HasRun(sweep, {"r0=0", "vpp34+", "r4=21", "wait 101000", "r4=31", "vpp34-"}));
}

// Record 90 erases with one pulse and reads nothing; the 28-pin parts that
// share OE# with VPP (sub-algorithm 5) take the supply on pin 32 too, also
// when the device flag of the pin-34-only parts is set.
TEST_F(LatchSteps, TheSinglePulseEraseGivesOnePulse) {
    for (const unsigned flags : {0x000u, 0x100u}) {
        SCOPED_TRACE(flags);
        Use("W27C512", 0, 90);
        CurDev.DevFlags = flags;
        ChipEnd = BufEnd = 0xFF;
        view.supplies = {2};
        ASSERT_EQ(TracedErase(), 1) << ui.LogText();
        const Steps pulse = {"r0=0", "vpp34+", "r3=255", "r4=21", "vpp32+", "wait 101000", "vpp32-", "r3=0", "vpp34-"};
        EXPECT_TRUE(HasRunsInOrder(steps, {{"L2=120"}, pulse, {"r4=31", "r3=255", "vcc-"}}));
        EXPECT_EQ(CountRun(steps, {"vpp34+"}), 1);
        EXPECT_EQ(CountStep(Between(steps, {"L2=120"}, {"vcc-"}), "r6?"), 0);
    }
}

// On the eight-socket model the rows with the gang verify read each socket
// back after a pulse, then enable them all again.
TEST_F(LatchSteps, TheGangVerifySelectsEachSocketInTurn) {
    Use("M27C256B", 3);
    board->InsertChip("M27C256B", sim::MakeChipModel("M27C256B"), "", 1);
    SubAlgo = 8;
    GangIdx = 1;
    pg.Tpwp = 1000;
    pg.Topwp = 0;
    FourBytes();
    const int r = TracedProgram();
    GangIdx = 0;
    ASSERT_EQ(r, 1) << ui.LogText();
    EXPECT_TRUE(HasRun(steps, {"r4=21", "wait 1010", "r4=31", "r3=254", "r0=0", "r1=0", "r2=0", "r4=15", "r6?", "r4=31",
                               "r3=253", "r0=0", "r1=0", "r2=0", "r4=15", "r6?", "r4=31", "r3=0"}));
}

// ---- Latch bus, word-wide records ----

class WordLatchSteps : public EpromSteps {
protected:
    void SetUp() override {
        EpromSteps::SetUp();
        view.writes = {0, 1, 2, 3, 4, 5, 6, 7, 14};
        view.reads = {6, 7};
        view.waitsFrom = 900;
    }
    static void Words(std::uint16_t v) {
        for (int a = 0; a < 8; ++a) Buffer8[a] = static_cast<std::uint8_t>(a % 2 ? v >> 8 : v);
    }
    std::uint16_t ChipWord(std::uint32_t a) {
        return static_cast<std::uint16_t>(Chip()[2 * a] | (Chip()[2 * a + 1] << 8));
    }
};

// The eight-socket model selects sockets through its own register: set-up
// and power-down leave the sockets deselected there, and register 3 is not
// written (but by record 84, which closes it for programming).
TEST_F(WordLatchSteps, TheEightSocketModelSelectsThroughItsSocketRegister) {
    for (const int algo : {3, 75, 69, 84}) {
        SCOPED_TRACE(algo);
        Use("M27C1024", 3, algo);
        Words(0x1234);
        ASSERT_EQ(TracedProgram(), 1) << ui.LogText();
        EXPECT_TRUE(HasRun(steps, {"r0=0", "r1=0", "r2=0", "r14=255", "r4=31", "r5=8", "wait 11000"}));
        ASSERT_GE(steps.size(), 2u);
        EXPECT_EQ(Steps(steps.end() - 2, steps.end()), (Steps{"r4=31", "r14=255"})) << Join(steps);
        EXPECT_EQ(CountStep(steps, "r3=255"), algo == 84 ? 1 : 0) << Join(steps);
    }
}

// Records 3 and 4 on the eight-socket model pass over a word that fails all
// its pulses, whatever bits it reads back, so that the other sockets finish;
// the word gets all pulses but the last try.
TEST_F(WordLatchSteps, TheGangToleranceTakesAWordThatReadsBackZeros) {
    for (const int algo : {3, 4}) {
        SCOPED_TRACE(algo);
        Use("M27C1024", 3, algo);
        pg.Retry = 5;
        pg.Topwp = 0;
        Words(0x1234);
        Chip()[2] = Chip()[3] = 0x00;  // word 1 already reads 0000h
        ASSERT_EQ(TracedProgram(), 1) << ui.LogText();
        const std::string pulse = "r4=21";
        EXPECT_EQ(CountStep(steps, pulse), 3 + 4) << "one pulse for each good word, four for the bad one";
        EXPECT_EQ(ChipWord(2), 0x1234);
        EXPECT_EQ(ChipWord(3), 0x1234);
    }
}

// Record 75's own control values: 159 after set-up, 149 for the pulse (all
// sockets enabled for it on the eight-socket model), 151 for the read-back.
// Record 3 pulses with 21 and verifies with 31, reading every gang socket.
TEST_F(WordLatchSteps, EachRecordPulsesWithItsOwnControlValues) {
    struct Case {
        int algo, model;
        Steps word;  // the first word, from its address on
    };
    const Case cases[] = {
        {75, 0, {"r0=0", "r1=0", "r6=52", "r7=18", "r4=149", "wait 1010", "r4=151", "r6?", "r7?"}},
        {75, 3, {"r0=0", "r1=0", "r6=52", "r7=18", "r14=0", "r4=149", "wait 1010", "r14=255", "r4=151", "r6?", "r7?"}},
        {3,
         0,
         {"r0=0", "r1=0", "r6=52", "r7=18", "r4=21", "wait 1010", "r4=31", "r6?", "r7?", "r4=21", "wait 4000",
          "r4=31"}},
        {3,
         3,
         {"r0=0", "r1=0", "r6=52", "r7=18", "r4=21", "wait 1010", "r4=31", "r14=254", "r6?", "r7?", "r14=0", "r4=21",
          "wait 4000", "r4=31"}},
        // Record 69: the supply inside the pulse; the read-back with every socket enabled.
        {69,
         0,
         {"r0=0", "r1=0", "r6=52", "r7=18", "r4=21", "vpp5+", "wait 1010", "vpp5-", "r4=31", "r3=0", "r6?", "r7?",
          "r3=255", "r4=21", "vpp5+", "wait 4000", "vpp5-", "r4=31"}},
        // Record 84: one pulse, no read-back.
        {84, 0, {"r0=0", "r1=0", "r6=52", "r7=18", "r4=21", "wait 1010", "r4=31", "r0=1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.algo) + " on model " + std::to_string(c.model));
        Use("M27C1024", c.model, c.algo);
        pg.Tpwp = 1000;
        pg.Topwp = 3000;
        pg.Topwpm = 0;
        Words(0x1234);
        ASSERT_EQ(TracedProgram(), 1) << ui.LogText();
        EXPECT_TRUE(HasRun(steps, c.word));
        if (c.algo == 75) {
            EXPECT_TRUE(HasRunsInOrder(steps, {{"wait 11000", "r4=159", "vpp5+"}, c.word}));
        }
    }
}

// ---- USB register logic ----

class UsbSteps : public EpromSteps {
protected:
    void SetUp() override {
        EpromSteps::SetUp();
        view.writes = {1, 3, 4, 5, 14};
        view.waitsFrom = 900;
    }
};

// The program chunk: every pending cell's data and the row's pulse, then
// the read-back of the chunk with 79, then the over-program pulses.
TEST_F(UsbSteps, TheProgramChunkPulsesReadsBackAndOverPrograms) {
    struct Case {
        unsigned sub;
        std::string scheme;
        Steps start;  // program set-up
        Steps pulse;  // the row's pulse routine
    };
    const Case cases[] = {
        {0, "r14=0", {"r4=15", "r3=255", "r3=254", "vpp11+"}, {"r3=255", "wait 1000", "r3=254"}},  // Pulse270x0A
        {4, "r14=3", {"r4=15", "r3=255", "vpp11+"}, {"r3=254", "wait 1000", "r3=255"}},            // Pulse270x0D
        {2, "r14=2", {"r4=15", "r3=255", "r3=254", "vpp11+"}, {"r4=11", "wait 1000", "r4=15"}},    // Pulse270x0C
        // Pulse270x0B on model 4: the supply on OE# (pin 32) around the pulse.
        {1, "r14=1", {"r4=15", "r3=255"}, {"vpp32+", "r5=23", "r3=254", "wait 1000", "r3=255", "r5=55", "vpp32-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sub);
        Use("M27C256B", 4);
        SubAlgo = c.sub;
        pg.Tpwp = 1000;
        pg.Topwp = 3000;
        pg.Topwpm = 1;
        for (int a = 0; a < 4; ++a) Buffer8[a] = static_cast<std::uint8_t>(0x10 + a);
        Buffer8[1] = 0xFF;
        // This 28-pin part takes only the strobe of its own row (4): one pass
        // on the others.
        if (c.sub != 4) pg.Retry = 2;
        TracedProgram();
        Steps first = {"r1=16"};
        first.insert(first.end(), c.pulse.begin(), c.pulse.end());
        EXPECT_TRUE(HasRunsInOrder(steps, {{c.scheme}, c.start, first, {"r1=18"}, c.pulse, {"r4=79"}}));
        if (c.sub != 4) continue;
        EXPECT_EQ(CountRun(steps, c.pulse), 3);
        EXPECT_TRUE(HasRunsInOrder(steps, {{"r4=79", "r4=15"},
                                           {"r1=16", "r3=254", "wait 3000", "r3=255"},
                                           {"r1=18", "r3=254", "wait 3000", "r3=255"},
                                           {"r1=19", "r3=254", "wait 3000", "r3=255", "vpp11-"}}));
    }
}

// Record 90 on the USB models keeps its own chunk: one write pass without the
// read-back, the over-program pulses after it, and a try count of 1 runs no
// pass and fails.
TEST_F(UsbSteps, TheSinglePulseRecordKeepsItsOverProgramPulse) {
    // No USB model maps a logic configuration to record 90 itself: the
    // record's entries run on the logic of record 0.
    Use("M27C256B", 4);
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    CurDev.Algo = 90;
    download = false;
    SubAlgo = 4;
    pg.Tpwp = 1000;
    pg.Topwp = 3000;
    pg.Topwpm = 0;
    for (int a = 0; a < 4; ++a) Buffer8[a] = static_cast<std::uint8_t>(0x10 + a);
    ASSERT_EQ(TracedProgram(), 1) << ui.LogText();
    Steps run = Between(steps, {"vpp11+"}, {"vpp11-"});
    EXPECT_EQ(CountStep(run, "wait 1000"), 4) << Join(run);
    EXPECT_EQ(CountStep(run, "wait 3000"), 4);
    EXPECT_EQ(CountStep(run, "r4=79"), 0);
    pg.Retry = 1;
    EXPECT_EQ(TracedProgram(), -1);
    run = Between(steps, {"vpp11+"}, {"vpp11-"});
    EXPECT_EQ(CountStep(run, "wait 1000"), 0) << Join(run);
}

// The erase: CE# high before the erase level, low after; each pass the
// erase control value, the erase pulse on pin 34 and a blank check.
TEST_F(UsbSteps, TheErasePassesPulseThenCheckBlank) {
    Use("W27C512", 4);
    SubAlgo = 2;
    ChipEnd = BufEnd = 0xFF;
    std::fill(Chip().begin(), Chip().end(), 0x00);
    view.supplies = {2};
    ASSERT_EQ(TracedErase(), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r3=1", "vpp32+"},
                                       {"L2=140"},
                                       {"r3=0", "r4=111", "vpp34+"},
                                       {"r4=11", "wait 100000", "r4=15", "vpp34-"},
                                       {"r4=79"},
                                       {"vpp32-"}}));
}

// ---- Bus engine ----

class EngineSteps : public EpromSteps {
protected:
    void SetUp() override {
        EpromSteps::SetUp();
        view.writes = {21, 100, 115, 121, 122, 123, 126};
        view.waitsFrom = -1;
    }
};

// Byte mode: the engine's speed, pulse width and over-program width before
// the engine goes on; then each non-FFh byte to the engine's byte program.
TEST_F(EngineSteps, ByteModeHandsEachByteToTheEngine) {
    Use("M27C256B", 8);
    SubAlgo = 4;
    pg.Tpwp = 1000;
    pg.Topwp = 3000;
    for (int a = 0; a < 4; ++a) Buffer8[a] = static_cast<std::uint8_t>(0x10 + a);
    Buffer8[1] = 0xFF;
    ASSERT_EQ(TracedProgram(), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(
        steps, {{"r115=10", "r121=232", "r121=3", "r121=0", "r121=0", "r122=184", "r122=11", "r122=0", "r122=0"},
                {"gnd+", "vcc+", "r100=1", "r21=0"},
                {"vpp11+", "r123=16", "r123=18", "r123=19", "vpp11-"},
                {"r100=0", "vcc-"}}))
        << Join(steps);
    EXPECT_EQ(CountStep(steps, "r126=1"), 0) << "only sub-algorithm 0 sets the strobe polarity";
}

// Record 90 differs from record 0 on these models only in its erase: a
// page-mode row (VPP on OE#) reads each page back after its pass there too.
TEST_F(EngineSteps, TheSinglePulseRecordProgramsAsThePulseRecord) {
    view.writes = {117};
    for (const int algo : {0, 90}) {
        SCOPED_TRACE(algo);
        Use("W27C512", 8, algo);
        for (int a = 0; a < 4; ++a) Buffer8[a] = static_cast<std::uint8_t>(0x10 + a);
        ASSERT_EQ(TracedProgram(), 1) << ui.LogText();
        EXPECT_EQ(CountStep(Between(steps, {"vpp32+"}, {"vcc-"}), "r117=0"), 1) << "one read-back of the page";
    }
}

// The erase pulse sets the pulse width register to the pulse time and back.
TEST_F(EngineSteps, TheErasePulseSetsItsWidthAndBack) {
    Use("W27C512", 8);
    ChipEnd = BufEnd = 0xFF;
    std::fill(Chip().begin(), Chip().end(), 0x00);
    pg.Tpwp = 1000;
    ASSERT_EQ(TracedErase(), 1) << ui.LogText();
    // 100000 us for maker DAh; then the program width again.
    EXPECT_TRUE(HasRun(steps, {"r121=160", "r121=134", "r121=1", "r121=0"})) << Join(steps);
    EXPECT_TRUE(HasRunsInOrder(
        steps, {{"r121=160", "r121=134", "r121=1", "r121=0"}, {"r121=232", "r121=3", "r121=0", "r121=0"}}));
}

}  // namespace
}  // namespace fennick::test
