// Boot-block and word-wide flash on the register logic of the USB models:
// the records end to end against the chip models, their own register steps,
// the lockout routines of the block-protection dialog, the sector-protection
// routines, and the refusals that leave the socket untouched.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "algo/parallel/bus_steps.h"
#include "algo/parallel/jedec_boot_usb.h"
#include "algo/parallel/jedec_word_usb.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_transport.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

using ::testing::IsEmpty;

std::uint8_t Byte(std::uint32_t a) { return static_cast<std::uint8_t>((a * 37u + (a >> 9)) ^ 0x5A); }
std::uint16_t Word16(std::uint32_t a) { return static_cast<std::uint16_t>((a * 0x9E37u + (a >> 5)) ^ 0x5AA5u); }

// Asks to abort as soon as the progress moves.
struct EscOnProgress : RecordingFrontend {
    EscOnProgress() { answers.assign(8, true); }
    void SetProgress(int percent) override {
        RecordingFrontend::SetProgress(percent);
        if (percent > 0) AbortReq = 1;
    }
};

class BootUsb : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
        ProtectOverride = 0;
    }
    void TearDown() override {
        ProtectOverride = 0;
        FamilyBench::TearDown();
    }
    void Use(const std::string& name, int model = 4) {
        const DeviceEntry* dev = FindDeviceOn(name, model);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*dev, model)) << ui.LogText();
        ASSERT_EQ(CurDevEntry.Algo, static_cast<std::uint32_t>(CurDev.Algo));
    }
    // A dialog routine by its name, outside an operation, with the port
    // opened for it; the socket is unpowered afterwards. With failAt the
    // routine's failAt-th transfer fails (and may leave the socket as it was).
    int Routine(const std::string& name, int failAt = 0) {
        auto all = JedecBootUsbOptionRoutines();
        for (auto& r : JedecWordUsbOptionRoutines()) all.push_back(r);
        for (auto& [n, fn] : all)
            if (name == n) {
                ClearLinkFailure();
                const bool open = !UsbHandle && USB_Func.Open;
                if (open && USB_Func.Open() != 1) return -1;
                EXPECT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
                InitOpState();
                if (failAt) faults->failTransferAt = Transfers() + failAt;
                const int r = fn();
                faults->failTransferAt = 0;
                if (open && USB_Func.Close) USB_Func.Close();
                if (!failAt) {
                    EXPECT_FALSE(board->AnySupplyOn()) << name << " left the socket powered" << PoweredPins();
                }
                ClearLinkFailure();
                return r;
            }
        ADD_FAILURE() << "no routine " << name;
        return 0;
    }
    int Traced(const std::string& name) {
        StepRecorder rec(*trace);
        const int r = Routine(name);
        steps = StepsOf(*trace, view);
        return r;
    }
    int TracedRun(int code) {
        StepRecorder rec(*trace);
        const int r = Run(code);
        steps = StepsOf(*trace, view);
        return r;
    }
    // Erase, blank check, program, verify; the chip equals the buffer, and a
    // read into a cleared buffer gives it back.
    void RoundTrip(std::uint32_t first, std::uint32_t last, bool wide) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = wide ? 2 * first : first;
        BufEnd = wide ? 2 * last + 1 : last;
        for (std::uint32_t a = first; a <= last; ++a) wide ? SetBufWord(a, Word16(a)) : SetBufByte(a, Byte(a));
        if (!wide) SetBufByte(first + 3, 0xFF);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t a = first; a <= last; ++a) {
            const std::uint16_t want = wide ? GetBufWord(a) : GetBufByte(a);
            const std::uint16_t got =
                wide ? static_cast<std::uint16_t>(Chip()[2 * a] | (Chip()[2 * a + 1] << 8)) : Chip()[a];
            ASSERT_EQ(got, want) << std::hex << a;
            wide ? SetBufWord(a, 0) : SetBufByte(a, 0);
        }
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = first; a <= last; ++a) {
            const std::uint16_t got = wide ? GetBufWord(a) : GetBufByte(a);
            const std::uint16_t want =
                wide ? static_cast<std::uint16_t>(Chip()[2 * a] | (Chip()[2 * a + 1] << 8)) : Chip()[a];
            ASSERT_EQ(got, want) << std::hex << a;
        }
        EXPECT_THAT(trace->Errors(), IsEmpty());
    }
    static void SetBufWord(std::uint32_t a, std::uint16_t w) {
        SetBufByte(2 * a, static_cast<std::uint8_t>(w));
        SetBufByte(2 * a + 1, static_cast<std::uint8_t>(w >> 8));
    }
    static std::uint16_t GetBufWord(std::uint32_t a) {
        return static_cast<std::uint16_t>(GetBufByte(2 * a) | (GetBufByte(2 * a + 1) << 8));
    }
    // Only VCC switched: no programming supply on any pin.
    static bool NoSupplyOnBut(const Steps& st) {
        return std::none_of(st.begin(), st.end(), [](const std::string& x) { return x.starts_with("vpp"); });
    }
    // Program runs alone (no erase, blank check or verify around it).
    static void ProgramAlone() {
        svEraseBeforePgm.Set(0);
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(0);
    }
    // One word of a word-wide part in range and buffer.
    static void OneWord(std::uint32_t a, std::uint16_t w) {
        ChipStart = ChipEnd = a;
        BufStart = 2 * a;
        BufEnd = 2 * a + 1;
        SetBufWord(a, w);
    }
    bool NoSupplyOn() const {
        for (const auto& st : steps)
            if (st.starts_with("vcc+") || st.starts_with("vpp")) return false;
        return true;
    }
    StepView view{{1, 3, 4, 7, 8, 9, 10, 11, 12, 13, 14}, {}, true, {1, 2}, -1};
    Steps steps;
};

// ---- Byte-wide flash (algorithm 40) ----

// The catalogue's SST39SF parts on each register model, and the software-
// data-protection part: a range inside a 256-byte page that crosses a 64 KB
// bank.
TEST_F(BootUsb, ByteWidePartsRoundTrip) {
    struct Case {
        const char* name;
        int model;
    };
    for (const Case& c : {Case{"SST39SF010A", 4}, Case{"SST39SF020A", 5}, Case{"SST39SF040", 6}, Case{"SST39SF040", 7},
                          Case{"SST28SF040A", 4}}) {
        SCOPED_TRACE(std::string(c.name) + " on model " + std::to_string(c.model));
        Use(c.name, c.model);
        std::fill(Chip().begin(), Chip().end(), 0x00);
        RoundTrip(0xFF10, 0x100E0, false);
        EXPECT_EQ(Chip()[0x10], 0xFF) << "erased outside the range";
    }
}

// Auto from the main commands: the whole part, then Read gives it back.
TEST_F(BootUsb, AutoThenReadGiveBackTheWholePart) {
    Use("SST39SF010A");
    std::vector<std::uint8_t> input(0x20000);
    for (std::uint32_t a = 0; a < input.size(); ++a) SetBufByte(a, input[a] = Byte(a));
    std::fill(Chip().begin(), Chip().end(), 0x00);
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    EXPECT_EQ(Chip(), input);
    for (std::uint32_t a = 0; a < input.size(); ++a) SetBufByte(a, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < input.size(); a += 0x101) ASSERT_EQ(GetBufByte(a), input[a]) << a;
}

// Each command set's own cycles: A0h with the unlock pair, or 10h between
// the seven protection reads (off before, on after); the erase by 80h/10h
// or 30h twice.
TEST_F(BootUsb, ByteWideStepsByCommandSet) {
    Use("SST39SF040");
    ASSERT_EQ(Routine("ShowBlockLockSstY2"), 1);  // the port and logic are up
    ProgramAlone();
    ChipStart = ChipEnd = BufStart = BufEnd = 0x1234;
    SetBufByte(0x1234, 0x12);
    ASSERT_EQ(TracedRun(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r14=3"},
                                       {"vcc+"},
                                       {"r11=15"},
                                       {"r4=63"},
                                       {"r8=85", "r9=85", "r1=170", "r8=170", "r9=42", "r1=85", "r8=85", "r9=85",
                                        "r1=160", "r8=52", "r9=18", "r1=18", "r13=194", "r12=18"},
                                       {"vcc-"}}))
        << Join(steps);

    Use("SST28SF040A");
    ProgramAlone();
    ChipStart = ChipEnd = BufStart = BufEnd = 0x1234;
    SetBufByte(0x1234, 0x12);
    ASSERT_EQ(TracedRun(kCmdProgram), 1) << ui.LogText();
    auto sdp = [](std::uint32_t last) {
        Steps s{"r4=39"};
        for (std::uint32_t a : {0x1823u, 0x1820u, 0x1822u, 0x0418u, 0x041Bu, 0x0419u, last})
            s.insert(s.end(), {"r8=" + std::to_string(a & 0xFF), "r9=" + std::to_string(a >> 8), "r10=0", "r7=0",
                               "r4=37", "r4=39"});
        s.push_back("r4=47");
        return s;
    };
    EXPECT_TRUE(HasRunsInOrder(steps, {sdp(0x041A), {"r4=63"}, {"r1=16", "r8=52", "r9=18", "r1=18"}, sdp(0x040A)}))
        << Join(steps);
    ASSERT_EQ(TracedRun(kCmdErase), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(steps, {sdp(0x041A), {"r8=0", "r9=0", "r1=48", "r8=0", "r9=0", "r1=48"}, sdp(0x040A)}))
        << Join(steps);
    EXPECT_EQ(Chip()[0x1234], 0xFF);
}

// A package that no scheme serves, and a command set the record does not
// know, are refused before any supply; a chip that never finishes its erase
// fails it, a confirmed abort gives 3, and a stuck bit fails at its address.
TEST_F(BootUsb, ByteWideFailurePaths) {
    Use("SST39SF040");
    const int style = CurDev.PinStyle;
    CurDev.PinStyle = 1;  // an 8-pin package
    EXPECT_EQ(TracedRun(kCmdErase), -1);
    EXPECT_TRUE(NoSupplyOn()) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Wrong setting at 49F0x0 Init().")) << ui.LogText();
    CurDev.PinStyle = style;
    SubAlgo = 2;
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    EXPECT_EQ(TracedRun(kCmdProgram), 0);
    EXPECT_TRUE(NoSupplyOn()) << Join(steps);
    EXPECT_TRUE(ui.LogHas("Wrong setting at 49F0x0 PgmLoop().")) << ui.LogText();
    SubAlgo = 0;

    faults->chipNeverReady = true;
    EXPECT_EQ(Run(kCmdErase), -1) << ui.LogText();
    {
        EscOnProgress esc;
        SetFrontend(&esc);
        EXPECT_EQ(Run(kCmdErase), kUserBreak) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    }
    SetFrontend(&ui);
    faults->chipNeverReady = false;

    ChipStart = BufStart = 0x100;
    ChipEnd = BufEnd = 0x1FF;
    for (std::uint32_t a = 0x100; a <= 0x1FF; ++a) SetBufByte(a, Byte(a));
    SetBufByte(0x140, 0x00);
    faults->stuckBitAddr = 0x140;
    faults->stuckBitMask = 0x01;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("0000140h")) << ui.LogText();
}

// ---- Boot-block lockout (block-protection dialog) ----

// The lockout command locks the top boot block for good; programming it
// then fails, unless the override puts 12 V on RESET# (socket pin 9).
TEST_F(BootUsb, TheLockoutHoldsUnlessTheOverrideLiftsIt) {
    Use("AT49F002T");
    ASSERT_EQ(Routine("Opt49F0x0ReadBootBlockY2"), 1);
    EXPECT_TRUE(ui.LogHas("Boot block lockout disabled.")) << ui.LogText();
    const Steps eraseSetup{"r8=85", "r9=85", "r1=170", "r8=170", "r9=42", "r1=85", "r8=85", "r9=85", "r1=128",
                           "r8=85", "r9=85", "r1=170", "r8=170", "r9=42", "r1=85", "r8=85", "r9=85"};
    // The Disable button's flag gives 20h, never the lockout.
    ASSERT_EQ(Traced("ActBootLock49F0x0Y2_1"), 1);
    Steps disable = eraseSetup;
    disable.push_back("r1=32");
    EXPECT_TRUE(HasRun(steps, disable)) << Join(steps);
    EXPECT_EQ(CountStep(steps, "r1=64"), 0) << Join(steps);
    ASSERT_EQ(Routine("Opt49F0x0ReadBootBlockY2"), 1);
    EXPECT_FALSE(ui.LogHas("Boot block lockout enabled.")) << ui.LogText();
    ASSERT_EQ(Traced("ActBootLock49F0x0Y2_0"), 1);
    Steps lock = eraseSetup;
    lock.push_back("r1=64");
    EXPECT_TRUE(HasRun(steps, lock)) << Join(steps);
    ui.log.clear();
    ASSERT_EQ(Traced("Opt49F0x0ReadBootBlockY2"), 1);
    EXPECT_TRUE(HasRun(steps, {"r8=2", "r9=192", "r10=3", "r7=0"})) << "the status of the top boot block";
    EXPECT_TRUE(ui.LogHas("Boot block lockout enabled.")) << ui.LogText();

    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    ChipStart = BufStart = 0x3C000;
    ChipEnd = BufEnd = 0x3C0FF;
    for (std::uint32_t a = 0x3C000; a <= 0x3C0FF; ++a) SetBufByte(a, Byte(a));
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(Chip()[0x3C001], 0xFF);
    ProtectOverride = 1;
    ASSERT_EQ(TracedRun(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(steps, {{"vcc+"}, {"vpp9+", "L1=120"}, {"L1=20", "vpp9-"}, {"vcc-"}})) << Join(steps);
    EXPECT_EQ(Chip()[0x3C001], Byte(0x3C001));
    EXPECT_THAT(trace->Errors(), IsEmpty());
}

// The part with a lockout at each end: each button locks its own block, and
// the status reads both.
TEST_F(BootUsb, TheTwoBlockPartLocksEachEnd) {
    Use("W39L040");
    ASSERT_EQ(Routine("Opt39L0x0ReadBootBlockY2"), 1);
    EXPECT_TRUE(ui.LogHas("Bottom Boot block lockout disabled.")) << ui.LogText();
    ASSERT_EQ(Traced("ActBootLock39L0x0Y2_1"), 1);
    EXPECT_TRUE(HasRun(steps, {"r1=64", "r8=0", "r9=0", "r10=7", "r7=0", "r8=255", "r9=255", "r1=0"})) << Join(steps);
    ui.log.clear();
    ASSERT_EQ(Traced("Opt39L0x0ReadBootBlockY2"), 1);
    EXPECT_TRUE(HasRunsInOrder(
        steps, {{"r3=0", "r4=221"}, {"r8=2", "r9=0", "r10=0", "r7=0"}, {"r8=242", "r9=255", "r10=7", "r7=0"}}))
        << Join(steps);
    EXPECT_TRUE(ui.LogHas("Bottom Boot block lockout disabled.")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Top    Boot block lockout enabled.")) << ui.LogText();
    EXPECT_THAT(trace->Errors(), IsEmpty());
}

// The SST block commands and the high-voltage lockout by their cycles (no
// chip model follows them): 95h for the status, 70h at 2AAAh or 5555h, and
// 12 V on A9 and OE# with CE# low to lock or at 12 V to release.
TEST_F(BootUsb, TheMakersLockoutCycles) {
    Use("SST39SF040");
    ASSERT_EQ(Traced("ShowBlockLockSstY2"), 1);
    EXPECT_TRUE(HasRun(steps, {"r8=85", "r9=85", "r1=149", "r4=111"})) << Join(steps);
    EXPECT_TRUE(ui.LogHas("Unknown.")) << "the array's FFh has both bits set: " << ui.LogText();
    ASSERT_EQ(Traced("ActBlockLockSstY2_1"), 1);
    EXPECT_TRUE(HasRun(steps, {"r1=85", "r8=170", "r9=42", "r1=112"})) << Join(steps);
    ASSERT_EQ(Traced("ActBlockLockSstY2_0"), 1);
    EXPECT_TRUE(HasRun(steps, {"r1=85", "r8=85", "r9=85", "r1=112"})) << Join(steps);

    ASSERT_EQ(Traced("ShowBootProt49FY2"), 1);
    EXPECT_TRUE(HasRun(steps, {"r1=144", "r8=2", "r9=192", "r10=0", "r7=0", "r4=111"})) << Join(steps);
    ASSERT_EQ(Traced("ActBootProt49FY2_0"), 1);
    EXPECT_TRUE(HasRun(steps, {"r3=1", "r4=15", "L1=120", "L2=120", "vpp34+", "vpp32+", "r3=0", "r4=11", "r4=15",
                               "r3=1", "vpp32-", "vpp34-", "L1=0", "L2=0"}))
        << Join(steps);
    ASSERT_EQ(Traced("ActBootProt49FY2_1"), 1);
    EXPECT_TRUE(HasRun(steps, {"vpp34+", "vpp32+", "vpp30+", "r4=11", "r4=15", "vpp30-", "vpp32-", "vpp34-"}))
        << Join(steps);
    EXPECT_TRUE(board->Sock().damage.empty());
}

// ---- Word-wide flash (algorithm 41) ----

TEST_F(BootUsb, WordWidePartRoundTrips) {
    Use("AT49F1025", 5);
    RoundTrip(0x7F10, 0x80E0, true);
}

// The lockout command locks the boot block; with SubAlgo1 1 the override
// puts 12 V on RESET# (socket pin 12 of adapter 81) for program and erase,
// and without it nothing is switched onto that pin.
TEST_F(BootUsb, WordWideLockoutAndOverride) {
    Use("AT49F1025", 5);
    ASSERT_EQ(Routine("ShowBootLockY2_41"), 1);
    EXPECT_TRUE(ui.LogHas("Boot block lockout disabled.")) << ui.LogText();
    ASSERT_EQ(Traced("ActBootLockY2_41"), 1);
    EXPECT_TRUE(HasRun(steps, {"r8=85", "r9=85", "r1=128", "r8=85", "r9=85", "r1=170", "r8=170", "r9=42", "r1=85",
                               "r8=85", "r9=85", "r1=64"}))
        << Join(steps);
    ui.log.clear();
    ASSERT_EQ(Routine("ShowBootLockY2_41"), 1);
    EXPECT_TRUE(ui.LogHas("Boot block lockout enabled.")) << ui.LogText();

    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    ChipStart = 0x100;
    ChipEnd = 0x1FF;
    BufStart = 0x200;
    BufEnd = 0x3FF;
    for (std::uint32_t a = 0x100; a <= 0x1FF; ++a) SetBufWord(a, Word16(a));
    EXPECT_EQ(TracedRun(kCmdProgram), -1);
    EXPECT_EQ(CountStep(steps, "vpp12+"), 0) << Join(steps);
    ProtectOverride = 1;
    ASSERT_EQ(TracedRun(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(steps, {{"vcc+"}, {"vpp12+"}, {"r8=0", "r9=1", "r10=0", "r7=0"}, {"vpp12-"}, {"vcc-"}}))
        << Join(steps);
    EXPECT_EQ(Chip()[0x200], static_cast<std::uint8_t>(Word16(0x100)));
    EXPECT_THAT(trace->Errors(), IsEmpty());
}

// SubAlgo1 2 programs each word after exactly Tpwp microseconds with the
// programming supply on the reset line, and erases in a fixed 500 ms; an
// adapter that the record does not list is refused before any supply.
TEST_F(BootUsb, WordWideTimedVariantAndRefusal) {
    Use("AT49F1025", 5);
    SubAlgo1 = 2;
    pg.Vpp = 500;
    view.waitsFrom = 50;
    ProgramAlone();
    OneWord(0x40, 0x1234);
    ASSERT_EQ(TracedRun(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(steps, {{"vpp12+"}, {"r1=160", "r8=64", "r9=0", "r1=52", "wait 50"}, {"vpp12-"}}))
        << Join(steps);
    EXPECT_EQ(CountStep(steps, "r13=194"), 0) << Join(steps);
    view.waitsFrom = 10000;
    ASSERT_EQ(TracedRun(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(CountStep(Between(steps, {"r1=16"}, {"vpp12-"}), "wait 10000"), 50) << Join(steps);
    EXPECT_EQ(CountStep(steps, "r13=194"), 0) << Join(steps);

    CurDev.AdtNo = 7;
    EXPECT_EQ(TracedRun(kCmdErase), -1);
    EXPECT_TRUE(NoSupplyOn()) << Join(steps);
    EXPECT_TRUE(ui.LogHas("no socket scheme for adapter 7")) << ui.LogText();
}

// The 12 V sector protection of catalogue algorithm 52 on the algorithm-41
// set-up, by its steps (this chip model has no such protection, and its
// erased array reads bit 0 set everywhere): protect-all pulses each group
// until it verifies, the unprotect pulses at the first group that still
// verifies until its 1000 passes are used up, and then the marked groups
// get no pulse. The dialog's Read only reads: no high voltage anywhere.
TEST_F(BootUsb, TheAlgorithm52ProtectionStopsAtItsFirstFailureAndTheReadOnlyReads) {
    Use("AT49F1025", 5);
    auto marks = SectorProtByte.Get();
    std::fill(marks.begin(), marks.end(), 1);
    EXPECT_EQ(Traced("SectorProtectAlgo52"), -1);
    const Steps protect{"vpp24+", "r4=11", "r4=47", "vpp24-"};
    const Steps unprotect{"r8=0", "r9=144", "r10=0", "r7=0", "vpp6+", "vpp24+", "r4=11", "r4=47", "vpp6-", "vpp24-"};
    // The trace keeps the first several hundred passes.
    EXPECT_GE(CountRun(steps, unprotect), 500) << "every pass at group 0 | 9000h";
    EXPECT_TRUE(HasRunsInOrder(steps, {{"L1=120", "L2=120"}, {"vpp35+"}, protect, {"vpp35-", "vpp35+"}, unprotect}))
        << Join(steps);
    EXPECT_EQ(CountRun(steps, protect), 2) << "the marked groups were pulsed after the failed unprotect";
    EXPECT_TRUE(board->Sock().damage.empty());

    std::fill(marks.begin(), marks.end(), 0xEE);
    ASSERT_EQ(Traced("RdSecProtY2_52"), 1);
    EXPECT_TRUE(NoSupplyOnBut(steps)) << Join(steps);
    EXPECT_EQ(marks[0], 0);
    EXPECT_EQ(marks[1], 0);
}

// An unprotect whose verify reads do not come back is not taken as done:
// with the cable pulled at the first unprotect pulse, and no group marked
// (so nothing after it would read), the routine gives -1.
TEST_F(BootUsb, TheAlgorithm52UnprotectFailsWhenItsReadsFail) {
    Use("AT49F1025", 5);
    auto marks = SectorProtByte.Get();
    std::fill(marks.begin(), marks.end(), 0);
    const auto saved = HwFunc.VppPin;
    HwFunc.VppPin = [&](int pin, int on) {
        if (pin == 6 && on && !faults->pullCableAt) faults->pullCableAt = Transfers() + 1;
        saved(pin, on);
    };
    ClearLinkFailure();
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    int r = 0;
    for (auto& [n, fn] : JedecBootUsbOptionRoutines())
        if (std::string(n) == "SectorProtectAlgo52") r = fn();
    HwFunc.VppPin = saved;
    EXPECT_EQ(r, -1);
    EXPECT_FALSE(board->AnySupplyOn());
}

// A status read whose transfer fails shows no state for it: with the boot
// block and a sector locked, no failing transfer of the read makes either
// look unlocked, and a read that answers 1 gives the chip's own state.
TEST_F(BootUsb, AFailedStatusReadShowsNoState) {
    Use("AT49F1025", 5);
    ASSERT_EQ(Routine("ActBootLockY2_41"), 1);
    int before = Transfers();
    ASSERT_EQ(Routine("ShowBootLockY2_41"), 1);
    for (int k = 1, n = Transfers() - before; k <= n; ++k) {
        SCOPED_TRACE("transfer " + std::to_string(k));
        ui.log.clear();
        const int r = Routine("ShowBootLockY2_41", k);
        EXPECT_FALSE(ui.LogHas("Boot block lockout disabled.")) << ui.LogText();
        if (r == 1) {
            EXPECT_TRUE(ui.LogHas("Boot block lockout enabled.")) << ui.LogText();
        }
    }

    Use("AT49BV6416T");
    auto marks = SectorProtByte.Get();
    std::fill(marks.begin(), marks.end(), 0);
    marks[1] = 1;
    ASSERT_EQ(Routine("PgmSecProtY2_55"), 1) << ui.LogText();
    before = Transfers();
    ASSERT_EQ(Routine("RdSecProtY2_55"), 1);
    // The power-up and the reads of the first groups.
    for (int k = 1, n = std::min(Transfers() - before, 40); k <= n; ++k) {
        SCOPED_TRACE("transfer " + std::to_string(k));
        std::fill(marks.begin(), marks.end(), 0xEE);
        const int r = Routine("RdSecProtY2_55", k);
        EXPECT_NE(marks[1], 0) << "the locked sector shown unlocked";
        if (r == 1) {
            EXPECT_EQ(marks[1], 1);
        }
    }
}

// ---- Word-wide flash with the sector command (algorithm 55) and of the
// SST38VF kind (algorithm 78) ----

TEST_F(BootUsb, WordFlashRoundTrips) {
    for (const char* name : {"AT49BV6416T", "SST38VF6401"}) {
        SCOPED_TRACE(name);
        Use(name);
        RoundTrip(0xFFF0, 0x10105, true);
    }
}

// The per-sector part: each sector gets its command before the dual-word
// program, pairs of words after A1h (a pair with one blank word whole).
TEST_F(BootUsb, TheSectorCommandPartWritesPairs) {
    Use("AT49BV6416T");
    ProgramAlone();
    ChipStart = 0x3FFFFE;
    ChipEnd = 0x3FFFFF;
    BufStart = 2 * ChipStart;
    BufEnd = 2 * ChipEnd + 1;
    SetBufWord(ChipStart, 0x1234);
    SetBufWord(ChipEnd, 0xFFFF);
    ASSERT_EQ(TracedRun(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(
        steps, {{"r14=4"},
                {"r8=254", "r9=255", "r10=63", "r7=0", "r8=85", "r9=85", "r1=170", "r8=254", "r9=255", "r1=112"},
                {"r1=224", "r8=0", "r9=0", "r1=1"},
                {"r1=161", "r8=254", "r9=255", "r1=52", "r8=255", "r9=255", "r1=255", "r13=196"}}))
        << Join(steps);
    EXPECT_EQ(Chip()[0x7FFFFC], 0x34);

    // A range of an odd number of words: the last pair's second word lies
    // past the end and keeps its cell, whatever the buffer holds there.
    ChipStart = 0x3FFFF0;
    ChipEnd = 0x3FFFF2;
    BufStart = 2 * ChipStart;
    BufEnd = 2 * ChipEnd + 1;
    for (std::uint32_t a = ChipStart; a <= ChipEnd + 1; ++a) SetBufWord(a, Word16(a));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[2 * 0x3FFFF2], static_cast<std::uint8_t>(Word16(0x3FFFF2)));
    EXPECT_EQ(Chip()[2 * 0x3FFFF3], 0xFF);
    EXPECT_EQ(Chip()[2 * 0x3FFFF3 + 1], 0xFF);
}

// A part below 64 K words still gets one unit of erase polls: its chip
// erase ends and reports done.
TEST_F(BootUsb, TheSectorCommandPartBelow64KWordsErases) {
    Use("AT49BV6416T");
    CurDev.Size = 0x8000;
    for (std::uint32_t a = 0; a < 0x10; ++a) Chip()[a] = 0x00;
    ChipStart = 0;
    ChipEnd = CurDev.Size - 1;
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0], 0xFF);
}

// A split buffer: each pair of the dual-word program takes the next two
// words of its lane (every second buffer word), and the verify reads them
// against the same lane.
TEST_F(BootUsb, TheSectorCommandPartTakesThePairsOfTheSplitLane) {
    Use("AT49BV6416T");
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    constexpr std::uint32_t first = 0xFFF0, n = 0x120;
    ASSERT_EQ(ProgramSplitLane(first, n, 4 * n, [](std::uint32_t i) { SetBufWord(i, Word16(i)); }), 1)
        << ui.LogText();
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t a = first + k;
        ASSERT_EQ(static_cast<std::uint16_t>(Chip()[2 * a] | (Chip()[2 * a + 1] << 8)), Word16(2 * k + 1))
            << std::hex << a;
    }
}

// The dialog's write locks the marked sectors down and its read gives them
// back; a locked sector keeps its data unless the override puts 12 V on
// RESET# (pin 12).
TEST_F(BootUsb, SectorLockdownThroughTheDialogRoutines) {
    Use("AT49BV6416T");
    auto marks = SectorProtByte.Get();
    std::fill(marks.begin(), marks.end(), 0);
    marks[1] = marks[2] = 1;
    ASSERT_EQ(Routine("PgmSecProtY2_55"), 1) << ui.LogText();
    std::fill(marks.begin(), marks.end(), 0xEE);
    ASSERT_EQ(Routine("RdSecProtY2_55"), 1);
    EXPECT_EQ(marks[0], 0);
    EXPECT_EQ(marks[1], 1);
    EXPECT_EQ(marks[2], 1);
    EXPECT_EQ(marks[3], 0);
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    ChipStart = 0x8000;  // group 1
    ChipEnd = 0x80FF;
    BufStart = 2 * ChipStart;
    BufEnd = 2 * ChipEnd + 1;
    for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) SetBufWord(a, Word16(a));
    EXPECT_EQ(TracedRun(kCmdProgram), -1);
    EXPECT_EQ(CountStep(steps, "vpp12+"), 0) << Join(steps);
    ProtectOverride = 1;
    ASSERT_EQ(TracedRun(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(steps, {{"vcc+"}, {"vpp12+"}, {"vpp12-"}, {"vcc-"}})) << Join(steps);
    EXPECT_THAT(trace->Errors(), IsEmpty());
}

// The SST38VF kind: two chips erase each at its own base, the override
// belongs to SubAlgo1 1 only, which enters the program mode once and then
// writes bare words; the 64 Mbit group waits in place of the polling. A
// protection write checks only the marked groups.
TEST_F(BootUsb, TheSstWordFlashSteps) {
    Use("SST38VF6401");
    CurDev.DevFlags |= 0x400;
    ProtectOverride = 1;
    ASSERT_EQ(TracedRun(kCmdErase), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(
        steps, {{"r8=0", "r9=0", "r10=0", "r7=0"}, {"r1=16"}, {"r8=0", "r9=0", "r10=64", "r7=0"}, {"r1=16"}}))
        << Join(steps);
    EXPECT_EQ(CountStep(steps, "vpp12+"), 0) << Join(steps);
    SubAlgo1 = 1;
    ProgramAlone();
    OneWord(0x10, 0x00FF);
    ASSERT_EQ(TracedRun(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(
        steps,
        {{"vpp12+"}, {"r1=128"}, {"r1=160", "r8=16", "r9=0", "r10=0", "r7=0", "r8=16", "r9=0", "r1=255"}, {"vpp12-"}}))
        << Join(steps);
    EXPECT_EQ(CountStep(steps, "r13=194"), 0) << "the 64 Mbit group waits instead: " << Join(steps);

    // A confirmed abort in the first chip's erase gives 3; the second chip
    // is not erased.
    SubAlgo1 = 0;
    faults->chipNeverReady = true;
    {
        EscOnProgress esc;
        SetFrontend(&esc);
        EXPECT_EQ(TracedRun(kCmdErase), kUserBreak) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    }
    SetFrontend(&ui);
    faults->chipNeverReady = false;
    EXPECT_EQ(CountStep(steps, "r1=16"), 1) << Join(steps);
    EXPECT_FALSE(board->AnySupplyOn());

    // This part protects nothing: the check of a marked group fails.
    auto marks = SectorProtByte.Get();
    std::fill(marks.begin(), marks.end(), 0);
    EXPECT_EQ(Routine("PgmSecProtY2_78"), 1) << "no group marked, nothing to check";
    marks[3] = 1;
    EXPECT_EQ(Routine("PgmSecProtY2_78"), -1);
}

}  // namespace
}  // namespace fennick::test
