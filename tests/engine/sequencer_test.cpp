#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "engine_fixture.h"

namespace fennick::test {
namespace {

using ::testing::ElementsAre;

std::uint8_t Pattern(int i) { return static_cast<std::uint8_t>(i * 7 + 3); }

TEST_F(FixtureChipTest, ProgramChainFollowsTheSettingsAndStopsAtTheFirstFailure) {
    struct Case {
        int erase, blank, verify, eraseResult;
        std::vector<std::string> calls;
        int result;
    };
    const Case cases[] = {
        {0, 0, 0, 1, {"program"}, 1},
        {1, 1, 1, 1, {"erase", "read0", "program", "read3"}, 1},
        {1, 1, 1, -1, {"erase"}, -1},
    };
    for (const Case& c : cases) {
        calls.clear();
        Counters = {};
        std::fill(chip.begin(), chip.end(), 0xFF);
        svEraseBeforePgm.Set(static_cast<std::uint8_t>(c.erase));
        svBlankBeforePgm.Set(static_cast<std::uint8_t>(c.blank));
        svVfyAfterPgm.Set(static_cast<std::uint8_t>(c.verify));
        eraseResult = c.eraseResult;
        FillBuffer(Pattern);
        EXPECT_EQ(Run(kCmdProgram), c.result);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(Counters.Total, 1);
        EXPECT_EQ(Counters.Success, c.result == 1 ? 1 : 0);
        EXPECT_EQ(Counters.Failure, c.result == 1 ? 0 : 1);
        EXPECT_EQ(CurOp, -1);
        if (c.result == 1) {
            EXPECT_EQ(chip[10], Pattern(10));
        }
    }
    EXPECT_TRUE(ui.LogHas("Program ok."));
    EXPECT_TRUE(ui.LogHas("Erase error."));
    EXPECT_TRUE(ui.LogHas("--------------------------------> "));
}

TEST_F(FixtureChipTest, ResultLinesReplaceTheProgressLine) {
    FillBuffer(Pattern);
    EXPECT_EQ(Run(kCmdProgram), 1);
    EXPECT_THAT(ui.log, ::testing::Not(::testing::Contains("Programming...")));
    EXPECT_THAT(ui.log, ::testing::Contains("Program ok."));
    EXPECT_THAT(leds, ElementsAre(1));
    EXPECT_THAT(beeps, ElementsAre(1));
    EXPECT_EQ(gang.back(), 0x80001);
}

TEST_F(FixtureChipTest, AStuckBitFailsVerifyWithItsAddress) {
    svVfyAfterPgm.Set(1);
    FillBuffer([](int) -> std::uint8_t { return 0x00; });
    stuckAddr = 0x5A;
    stuckMask = 0x10;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Verification error."));
    EXPECT_TRUE(ui.LogHas("  Chip addr:000005Ah  data:10h")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Buffer addr:000005Ah  data:00h"));
    EXPECT_THAT(beeps, ElementsAre(-1));
    EXPECT_TRUE(leds.empty()) << "model 0 without the gang adapter lights only a pass";
}

TEST_F(FixtureChipTest, FailingAddressUnderASplitIsTheChipCell) {
    // Odd bytes of the buffer: cell n sits at buffer byte 2n + 1.
    SplitMode = 2;
    BufEnd = 511;
    for (int i = 0; i < 512; ++i) Buffer8[i] = 0xFF;
    chip[0x40] = 0x7F;
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("  Chip addr:0000040h  data:7Fh")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Buffer addr:0000081h  data:FFh"));
    // A blank check steps by one cell.
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    EXPECT_TRUE(ui.LogHas(" Chip addr:0000040h  data:7Fh"));
    // So does the blank check of a program run, reported in the program form.
    ui.log.clear();
    ResetLogLineCount();
    svBlankBeforePgm.Set(1);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_THAT(calls, ::testing::Not(::testing::Contains("program")));
    EXPECT_TRUE(ui.LogHas("  Chip addr:0000040h  data:7Fh")) << ui.LogText();
}

TEST_F(FixtureChipTest, ReadStoresTheChipAndVerifiesWhenAsked) {
    for (int i = 0; i < 256; ++i) chip[static_cast<std::size_t>(i)] = Pattern(i);
    svVfyAfterRd.Set(1);
    EXPECT_EQ(Run(kCmdRead), 1);
    EXPECT_THAT(calls, ElementsAre("read2", "read3"));
    EXPECT_EQ(Buffer8[200], Pattern(200));
    EXPECT_TRUE(ui.LogHas("Read ok."));
    EXPECT_TRUE(ui.LogHas("Verification ok."));
}

TEST_F(FixtureChipTest, AutoRunsTheMaskedStepsInTheFixedOrder) {
    struct Case {
        std::uint16_t mask;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {0x0000, {}},
        {kAutoVerify | kAutoErase | kAutoProgram, {"erase", "program", "read3"}},
        {kAutoSecurity | kAutoBlank, {"read0", "security"}},
    };
    FillBuffer(Pattern);
    for (const Case& c : cases) {
        calls.clear();
        Counters = {};
        std::fill(chip.begin(), chip.end(), 0xFF);
        AutoMask.Set(c.mask);
        EXPECT_EQ(Run(kCmdAuto), 1) << ui.LogText();
        EXPECT_EQ(calls, c.calls) << c.mask;
        EXPECT_EQ(Counters.Success, 1);
        EXPECT_GT(Counters.DeviceHour, 0);
    }
    EXPECT_THAT(gang, ::testing::Contains(0x810006));
}

TEST_F(FixtureChipTest, UserBreakMarksEverySocketAndLogsIt) {
    HwModel = 5;
    GangIdx = 1;
    CurAlgoOps.Read = [this](int type) {
        AbortReq = 1;  // ESC while the first socket is read
        return ReadChip(type);
    };
    ui.answers = {true};  // "Abort?" Yes
    EXPECT_EQ(Run(kCmdBlankCheck), kUserBreak);
    EXPECT_THAT(calls, ElementsAre("read0")) << "the second socket is not read";
    EXPECT_EQ(OpState.OpResult[0], -1);
    EXPECT_EQ(OpState.OpResult[1], -1);
    EXPECT_TRUE(ui.LogHas("-User break."));
}

TEST_F(FixtureChipTest, TwoSocketBlankCheckKeepsEachSocketsResult) {
    HwModel = 5;
    GangIdx = 1;
    int socket = 0;
    // The first socket's algorithm logs why it failed.
    CurAlgoOps.Read = [&](int) {
        if (socket++ != 0) return 1;
        LogLine("cell failed");
        return -1;
    };
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    EXPECT_EQ(OpState.OpResult[0], -1);
    EXPECT_EQ(OpState.OpResult[1], 1);
    EXPECT_TRUE(ui.LogHas("Socket1 Blank check error.")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Socket2 Blank check ok."));
    EXPECT_TRUE(ui.LogHas("cell failed"));
    EXPECT_FALSE(ui.LogHas("Socket2 Blank checking...")) << "each result replaces its own socket's line";
    EXPECT_THAT(gang, ::testing::Contains(0x820000 | 0xFFFF));

    // Pass lines come between the sockets of a verify.
    pg.VccL = 45;
    pg.VccH = 55;
    CurAlgoOps.Read = [](int) { return 1; };
    ui.log.clear();
    ResetLogLineCount();
    EXPECT_EQ(Run(kCmdVerify), 1);
    EXPECT_TRUE(ui.LogHas("Socket1 Verification ok.")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Socket2 Verification ok."));
    EXPECT_FALSE(ui.LogHas("Verifying..."));
}

TEST_F(FixtureChipTest, VerifyRunsAPassPerSupplyLevel) {
    pg.VccL = 45;
    pg.VccH = 55;
    std::vector<int> levels;
    CurAlgoOps.Read = [&](int) {
        levels.push_back(OpState.VCCV);
        return OpState.VCCV == 45 ? -1 : 1;
    };
    EXPECT_EQ(Run(kCmdVerify), -1) << "a low-level failure fails the socket";
    EXPECT_THAT(levels, ElementsAre(45, 55));
    EXPECT_TRUE(ui.LogHas(" VCCL(4.5V) Verification error."));
    EXPECT_TRUE(ui.LogHas(" VCCH(5.5V) Verification ok."));
}

TEST_F(FixtureChipTest, IdentifierMismatchAsksAndStopsOnYes) {
    svIdCheck.Set(1);
    pg.MfgId = 0x20;
    pg.DevId = 0x8C;
    chipMfg = 0x20;
    chipDev = 0x8D;
    ui.answers = {true};
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("-Incorrect device ID."));
    EXPECT_TRUE(calls.empty()) << "no step runs";
    EXPECT_FALSE(ui.LogHas("Sec.")) << "an early stop has no elapsed time";
    EXPECT_THAT(gang, ::testing::Contains(0x90004));

    ui.answers = {false};
    EXPECT_EQ(Run(kCmdProgram), 1);
    EXPECT_THAT(calls, ElementsAre("program"));

    // Identifiers of a read whose transfers were lost are not trusted.
    CurAlgoOps.ReadId = [] {
        IdRd = 0x20;
        IdRd2 = 0x8C;
        NoteLinkFailure();
        return 1;
    };
    calls.clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(calls.empty());
}

TEST_F(FixtureChipTest, DemoModeRefusesWithoutTouchingTheProgrammer) {
    DemoMode = 1;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("You are in Demo Mode!"));
    EXPECT_EQ(resets, 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(beeps.empty());
}

TEST_F(FixtureChipTest, AnExceptionInTheAlgorithmStillSwitchesTheSocketOff) {
    throwAt = 9;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("fault in the algorithm"));
    EXPECT_EQ(CurOp, -1);
}

TEST_F(FixtureChipTest, ALinkFailureFailsTheStepAndTheNextRunWorks) {
    CurAlgoOps.Program = [this] {
        HwFunc.VccPin(28, 1);
        NoteLinkFailure();  // a transfer of this step was lost
        return 1;
    };
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Program error."));
    BindRecord();
    EXPECT_EQ(Run(kCmdProgram), 1);
}

TEST_F(FixtureChipTest, ChecksumReadBackOnlyAfterSuccessAndTheBufferStays) {
    svChecksumDevAfterAuto.Set(1);
    FillBuffer(Pattern);
    programResult = -1;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_FALSE(ui.LogHas("Calculating checksum...")) << "no read-back after a failure";
    EXPECT_THAT(beeps, ElementsAre(-1));

    // A good run reads the device back for its checksum; the serial number
    // counted up meanwhile stays in the buffer.
    programResult = 1;
    Svc().CalcAutoIncSerial = [] { Buffer8[0] = 0xEE; };
    EXPECT_EQ(Run(kCmdProgram), 1);
    EXPECT_TRUE(ui.LogHas("Calculating checksum..."));
    EXPECT_THAT(calls, ::testing::Contains("read2"));
    EXPECT_EQ(Buffer8[0], 0xEE);
    EXPECT_EQ(Buffer8[1], Pattern(1));
}

TEST_F(FixtureChipTest, DataCompareWritesTheDifferencesToCompareTxt) {
    for (int i = 0; i < 256; ++i) Buffer8[i] = 0xFF;
    chip[0x10] = 0x00;
    EXPECT_EQ(Run(kCmdCompare), 1);
    EXPECT_TRUE(ui.LogHas("-Created a data compare file."));
    std::ifstream f(dir.path() + "/COMPARE.TXT", std::ios::binary);
    std::stringstream text;
    text << f.rdbuf();
    EXPECT_EQ(text.str(), "Compare file\r\nAddress : (Buffer data)-(Chip data)\r\n00000010h:(FF)-(00)\r\n");
}

TEST_F(FixtureChipTest, MissingOperationsEndTheChainWithoutAResultText) {
    CurAlgoOps.Erase = OpNotAvail;
    EXPECT_EQ(Run(kCmdErase), 0);
    EXPECT_FALSE(ui.LogHas("Erase ok."));
    EXPECT_FALSE(ui.LogHas("Erase error."));
    EXPECT_EQ(Run(kCmdEncrypt), 1) << "a device without encryption passes silently";
    CurDev.OpFlags |= kOpEncrypt;
    EXPECT_EQ(Run(kCmdEncrypt), 0) << "an algorithm without a routine";
    RegisterEncryptRoutine(static_cast<int>(CurDev.Algo), false, [] { return 1; });
    EXPECT_EQ(Run(kCmdEncrypt), 1);
    EXPECT_TRUE(ui.LogHas("Encryption ok."));
}

}  // namespace
}  // namespace fennick::test

namespace fennick::test {
namespace {

TEST_F(FixtureChipTest, AFuseMapEraseIsBlankCheckedOutsideAuto) {
    DevType = kKindFuseMap;
    CurAlgoOps.Read = [this](int type) {
        calls.push_back("read" + std::to_string(type));
        EXPECT_EQ(OpState.blankchar, 1);
        return 1;
    };
    EXPECT_EQ(Run(kCmdErase), 1);
    EXPECT_THAT(calls, ::testing::ElementsAre("erase", "read0"));
    calls.clear();
    AutoMask.Set(kAutoErase);
    EXPECT_EQ(Run(kCmdAuto), 1);
    EXPECT_THAT(calls, ::testing::ElementsAre("erase"));
}

TEST_F(FixtureChipTest, AGangChildStartsAtItsSocketsBufferAddress) {
    AutoMode = 1;
    RunNo = 3;
    svGangSetPgm.Set(1);
    svGangSetStart[3].Set(0x20010);
    InitOpState();
    EXPECT_EQ(BufStart, 0x20010u);
    EXPECT_EQ(OpState.Cur, 0x10);
    EXPECT_EQ(BufPage, 2);
    EXPECT_TRUE(ui.LogHas("Set program on! Bs:20010"));

    // That line comes before the step's progress line, which the result
    // text replaces.
    svGangSetStart[3].Set(0);
    FillBuffer(Pattern);
    EXPECT_EQ(Run(kCmdProgram), 1);
    EXPECT_TRUE(ui.LogHas("Program ok.")) << ui.LogText();
    EXPECT_FALSE(ui.LogHas("Programming..."));
    EXPECT_TRUE(ui.LogHas("Set program on! Bs:0"));
}

TEST_F(FixtureChipTest, ACompareFileThatCannotBeCreatedFailsBeforeTheChip) {
    LibraryPath = dir.path() + "/missing";
    EXPECT_EQ(Run(kCmdCompare), -1);
    EXPECT_TRUE(ui.LogHas("-Unable to open file."));
    EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace fennick::test
