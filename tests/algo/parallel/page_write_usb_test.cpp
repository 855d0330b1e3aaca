// Page-write EEPROMs and flash on the USB models without the bus engine: the
// pin-group record against the chip models through the sequencer, the data
// protection that programming leaves, the boot-block lockout, the refusals,
// and the register-logic record's own steps.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "algo/parallel/bus_steps.h"
#include "algo/parallel/page_write_usb.h"
#include "core/program_state.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/sequencer.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_transport.h"

namespace fennick::test {
namespace {

std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>((a * 37u + (a >> 7)) ^ 0x5A); }

class PageWriteUsb : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
        DataProtectMode = 1;
    }
    void TearDown() override {
        DataProtectMode = 1;
        FamilyBench::TearDown();
    }
    void Use(const std::string& name, int model = 5) {
        const DeviceEntry* found = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == name && (e.Models & 0x06) != 0 && !found) found = &e;
        ASSERT_NE(found, nullptr) << name;
        dev = *found;
        ASSERT_TRUE(FamilyBench::Use(dev, model)) << ui.LogText();
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = 0;
        BufEnd = last - first;
    }
    void Fill(std::uint32_t first, std::uint32_t last, std::uint8_t xorWith = 0) {
        Range(first, last);
        for (std::uint32_t a = first; a <= last; ++a) SetBufByte(a - first, Pattern(a) ^ xorWith);
    }
    // A dialog button's routine: outside an operation, with the port opened for it.
    static int Button(const std::function<int()>& routine) {
        const bool open = !UsbHandle && USB_Func.Open;
        if (open && USB_Func.Open() != 1) return -1;
        const int r = routine();
        if (open && USB_Func.Close) USB_Func.Close();
        return r;
    }
    static int Show() { return Button(ShowBootBlockLockout); }
    static int Lock(int type) { return Button([type] { return PgmBootBlockLockout(type); }); }
    DeviceEntry dev;
};

// Erase, blank check, program, verify and read back through the pin groups
// on a 28-pin EEPROM and a 32-pin flash, the range starting inside a page
// and past a 256-byte line boundary; nothing outside it changes.
TEST_F(PageWriteUsb, ProgramsVerifiesAndReadsBackThroughThePins) {
    struct Case {
        const char* name;
        std::uint32_t first, last;
    };
    for (const Case& c :
         {Case{"AT28C256", 0x1F3, 0x4A0}, Case{"W29C020", 0x2FFC0, 0x30105}, Case{"AT29C010A", 0xFF0, 0x1010}}) {
        SCOPED_TRACE(c.name);
        Use(c.name);
        EXPECT_EQ(CurDev.Algo, 502u) << "catalogue record 1 runs as 502 on the USB models";
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        Fill(c.first, c.last);
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_THAT(ui.trace, ::testing::Contains(::testing::StartsWith("28xxx1Y2() Page:")));
        for (std::uint32_t a = c.first; a <= c.last; ++a) ASSERT_EQ(Chip()[a], Pattern(a)) << std::hex << a;
        EXPECT_EQ(Chip()[c.first - 1], 0xFF);
        EXPECT_EQ(Chip()[c.last + 1], 0xFF);
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t a = c.first; a <= c.last; ++a) SetBufByte(a - c.first, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = c.first; a <= c.last; ++a) ASSERT_EQ(GetBufByte(a - c.first), Pattern(a)) << std::hex << a;
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
}

// What programming leaves: with Enable the part stays protected, so a
// write without the prefix changes nothing; with Disable the first page is
// rewritten after the disable sequence and such a write lands.
TEST_F(PageWriteUsb, TheProtectModeDecidesWhatProgrammingLeaves) {
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        Use("AT28C256");
        ASSERT_EQ(Run(kCmdErase), 1);
        DataProtectMode = mode;
        Fill(0, 0x7F);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Chip()[0], Pattern(0)) << "the first page survives the rewrite";
        // The same part as if it had no protection flag: its writes carry no prefix.
        CurDev.DevFlags &= ~0x40u;
        Fill(0x100, 0x13F, 0xFF);
        Run(kCmdProgram);
        EXPECT_EQ(Chip()[0x100] == (Pattern(0x100) ^ 0xFF), mode == 0) << std::hex << int(Chip()[0x100]);
    }
}

// The lockout state in identifier mode, the lower and upper lock commands
// with the state read after each, a locked block refusing its writes, and a
// wrong type.
TEST_F(PageWriteUsb, BootBlockLockoutIsReadAndSet) {
    Use("W29C020");
    ASSERT_EQ(Run(kCmdErase), 1);
    ui.log.clear();
    ASSERT_EQ(Show(), 1)  << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Lower(First) Boot Block: Lockout Deactivated.")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(" Upper(Last) Boot Block: Lockout Deactivated.")) << ui.LogText();
    ASSERT_EQ(Lock(2), 1);
    ui.log.clear();
    ASSERT_EQ(Show(), 1);
    EXPECT_TRUE(ui.LogHas("Lower(First) Boot Block: Lockout Activated.")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(" Upper(Last) Boot Block: Lockout Deactivated.")) << ui.LogText();
    ASSERT_EQ(Lock(3), 1);
    ui.log.clear();
    ASSERT_EQ(Show(), 1);
    EXPECT_TRUE(ui.LogHas(" Upper(Last) Boot Block: Lockout Activated.")) << ui.LogText();
    Fill(0, 0x7F);
    Run(kCmdProgram);
    EXPECT_EQ(Chip()[1], 0xFF) << "the locked lower block takes no write";
    EXPECT_EQ(Lock(5), -1);
    EXPECT_TRUE(ui.LogHas("Wrong setting!!!"));
    EXPECT_FALSE(board->AnySupplyOn());
}

// A confirmed abort stops the program with "User break." (3), unpowered.
TEST_F(PageWriteUsb, AnAbortEndsTheProgram) {
    Use("AT28C256");
    Fill(0, 0x7FFF);
    EscOnTrace esc("DownNoOrg:");  // ESC once the set-up runs, confirmed
    EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
    EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    EXPECT_EQ(Chip()[0x7FFF], 0xFF);
}

// A part without identifier mode reads its array at the lockout addresses:
// any byte but FEh and FFh is "Unknown.".
TEST_F(PageWriteUsb, AnOtherLockoutByteReadsUnknown) {
    Use("AT28C256");
    Chip()[2] = 0x12;
    Chip()[0x7FF2] = 0xFE;
    ASSERT_EQ(Show(), 1);
    EXPECT_TRUE(ui.LogHas("Lower(First) Boot Block: Unknown.")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(" Upper(Last) Boot Block: Lockout Deactivated.")) << ui.LogText();
}

// A part that never ends its write cycle fails the program after 100 polls
// (none in a poll mode other than 7 and 17), a row without a page size is refused before any supply, and the erase
// reports success after its 100 ms without a poll.
TEST_F(PageWriteUsb, FailuresAndTheUnpolledErase) {
    Use("AT28C256");
    Fill(0, 0x3F);
    faults->chipNeverReady = true;
    EXPECT_EQ(Run(kCmdProgram), -1);
    // The record's own program, without the sequencer's checks around it.
    const auto program = FindAlgoRecord(AlgoTableId::Usb, kAlgoPageWritePins)->Program;
    EXPECT_EQ(Button(program), -1);
    CurDev.PollMode = 0;
    EXPECT_EQ(Button(program), 1) << "a mode without a poll ends each page with its first wait";
    CurDev.PollMode = 7;
    EXPECT_EQ(Run(kCmdErase), 1) << "the erase does not poll";
    faults->chipNeverReady = false;
    ASSERT_EQ(Run(kCmdErase), 1);
    pg.Page = 0;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("no page size")) << ui.LogText();
    EXPECT_EQ(Chip()[0], 0xFF) << "nothing written";
}

// The register-logic record on a 32-pin flash whose logic configuration
// routes the bus (scheme 3): SDP prefix, the page's bytes, the hardware's
// data polling on the last one, and the disable sequence with the first
// page read in the ROM mode; the parts' pins never move one by one.
TEST_F(PageWriteUsb, TheRegisterRecordKeepsItsOwnSteps) {
    Use("W29C020");
    DeviceEntry viaRegisters = dev;
    viaRegisters.Algo = 40;  // a record that loads the flash registers (configuration 74)
    ASSERT_TRUE(FamilyBench::Use(viaRegisters, 5)) << ui.LogText();
    CurDev.Algo = kAlgoPageWriteRegisters;
    CurDevEntry.DownNo = 13;
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    DataProtectMode = 0;
    Fill(0, 0xFF);
    StepView view;
    view.writes = {1, 4, 12, 13, 14};
    StepRecorder rec(*trace);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t a = 0; a <= 0xFF; ++a) ASSERT_EQ(Chip()[a], Pattern(a)) << std::hex << a;
    const Steps steps = StepsOf(*trace, view);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r14=3"},
                                       {"r4=63", "r1=170", "r1=85", "r1=160"},
                                       {"r13=193", "r12=" + std::to_string(Pattern(0x7F))},
                                       {"r1=170", "r1=85", "r1=160"},
                                       {"r4=111", "r4=47", "r1=170", "r1=85", "r1=128", "r1=170", "r1=85", "r1=32"}}))
        << Join(steps);
    EXPECT_EQ(CountStep(steps, "r13=193"), 2) << "one poll a page";
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// The pin-group record's own steps: WE# (socket pin 37 of the 28-pin part)
// pulsed low once for each prefix cycle and each byte of a page, and for
// the six-cycle disable and the rewritten first page with Disable. The
// same row on the bus-engine model pulses no pin by hand.
TEST_F(PageWriteUsb, ThePinRecordPulsesWeForEachCycle) {
    // Pin commands: index 36 (pin 37) low, then high.
    const Steps wePulse = {"r0=36", "r0=100"};
    StepView view;
    view.writes = {0};
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        Use("AT28C256");
        ASSERT_EQ(Run(kCmdErase), 1);
        DataProtectMode = mode;
        Fill(0, 0x3F);
        StepRecorder rec(*trace);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(CountRun(StepsOf(*trace, view), wePulse), mode == 1 ? 3 + 64 : 3 + 64 + 6 + 64);
    }
    DataProtectMode = 1;
    const DeviceEntry* e = nullptr;
    for (const auto& d : DeviceList)
        if (d.Name == "AT28C256" && (d.Models & 0x01) != 0) e = &d;
    ASSERT_TRUE(FamilyBench::Use(*e, 8)) << ui.LogText();
    Fill(0, 0x3F);
    StepRecorder rec(*trace);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(CountRun(StepsOf(*trace, view), wePulse), 0);
    EXPECT_EQ(Chip()[0x3F], Pattern(0x3F));
}

}  // namespace
}  // namespace fennick::test
