// The latched-address flash by its register steps and its lockout against
// the firmware-hub model, and the byte-serial flash through its own model:
// the round trip, the frames, the skipped blank pages and the refused
// settings.
#include <gmock/gmock.h>

#include "algo/parallel/latch_flash_bench.h"
#include "algo/parallel/latched_address_flash.h"
#include "buffer/device_buffer.h"
#include "core/program_state.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

class LatchedSerialFlash : public LatchFlashBench {
protected:
    void Range(std::uint32_t first, std::uint32_t n, std::uint8_t (*value)(std::uint32_t)) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = first + n - 1;
        for (std::uint32_t a = first; a < first + n; ++a) SetBufByte(a, value(a));
    }
};

std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>((a * 13 + (a >> 8)) | 0x80); }

// Record 94 with SubAlgo 1: the set-up loads 20000h, every command cycle is
// an address cycle and the latch sequence 3, 1, 0, 2 then the data, framed
// by 21 and 23; the byte goes to CurAddr + 20000h; a blank byte is not sent.
TEST_F(LatchedSerialFlash, Record94CommandCyclesAndOffset) {
    Use("SST49LF002A(BUS)", 94);
    SubAlgo = 1;
    Range(0x10, 2, Pattern);
    SetBufByte(0x11, 0xFF);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1) << ui.LogText();
    const Steps latch = {"r3=3", "r3=1", "r3=0", "r3=2"};
    Steps cycle = {"r4=21", "r0=85", "r1=85", "r2=0"};
    cycle.insert(cycle.end(), latch.begin(), latch.end());
    cycle.push_back("r6=170");
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r0=0", "r1=0", "r2=2", "r4=23", "r3=2", "r7=1", "vcc+", "r5=10"},
                                       cycle,
                                       {"r6=160", "r0=16", "r1=0", "r2=2", "r3=3", "r3=1", "r3=0", "r3=2",
                                        "r6=" + std::to_string(Pattern(0x10)), "r4=23", "r6?"},
                                       {"vcc-", "gnd-"}}))
        << Join(steps);
    EXPECT_EQ(CountStep(steps, "r6=160"), 1) << "the blank byte was sent";
}

// The lockout routines: the activation is the erase set-up and 40h, no
// status read; the state read logs the text by bit 0 at address 2.
TEST_F(LatchedSerialFlash, Record94Lockout) {
    Use("SST49LF002A(BUS)", 94);
    ASSERT_EQ(Traced([] { return RdBootLock49LF00x_94(); }), 1);
    EXPECT_TRUE(ui.LogHas("Boot Block Lockout inactivated.")) << ui.LogText();
    ui.log.clear();
    ASSERT_EQ(Traced([] { return ActBootLock49LF00x_94(); }), 1);
    EXPECT_EQ(CountStep(steps, "r6?"), 0);
    EXPECT_TRUE(HasRun(steps, {"r6=64", "r4=23"})) << Join(steps);
    ASSERT_EQ(Traced([] { return RdBootLock49LF00x_94(); }), 1);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r6=144", "r4=23", "r0=2", "r1=0", "r2=0"}, {"r6?"}, {"r6=240"}}))
        << Join(steps);
    // The chip's lockout, read back at address 2 of its identifier mode.
    EXPECT_TRUE(ui.LogHas("Boot Block Lockout activated.")) << ui.LogText();
    EXPECT_FALSE(ui.LogHas("inactivated")) << ui.LogText();
}

// Record 339 against its model: erase (256 block frames 2000h apart),
// blank check, program, verify, read back across two read frames; a stuck
// bit fails the program; a page of FFh is not sent.
TEST_F(LatchedSerialFlash, Record339RoundTrip) {
    Use("SERIAL-FLASH-2M", 339);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 1) << ui.LogText();
    EXPECT_EQ(CountRun(steps, {"r0=0", "r6=241"}), 256);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r0=0", "r6=241", "r7=8", "r7?", "r6=0", "r7=8", "r7?", "r6=16"}}))
        << Join(steps);

    Range(0x100, 0x400, Pattern);
    for (std::uint32_t a = 0x200; a < 0x300; ++a) SetBufByte(a, 0xFF);
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1) << ui.LogText();
    EXPECT_EQ(CountRun(steps, {"r0=0", "r6=242"}), 3) << "the blank page was sent";
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = 0x100; a < 0x500; ++a) SetBufByte(a, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0x100; a < 0x500; ++a)
        ASSERT_EQ(GetBufByte(a), a >= 0x200 && a < 0x300 ? 0xFF : Pattern(a)) << a;

    Range(0x1000, 0x100, [](std::uint32_t) { return std::uint8_t{0x7F}; });
    faults->stuckBitAddr = 0x1010;
    faults->stuckBitMask = 0x80;
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    faults->stuckBitMask = 0;

    faults->chipNeverReady = true;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Erase(); }), -1);
    EXPECT_EQ(CountStep(steps, "r6=131"), 1);
}

// A confirmed abort ends the erase with 3 before its last block frame, the
// socket unpowered; the operation then logs "User break.".
TEST_F(LatchedSerialFlash, Record339AbortEndsTheErase) {
    Use("SERIAL-FLASH-2M", 339);
    {
        EscOnProgress esc;
        EXPECT_EQ(Traced([] { return CurAlgoOps.Erase(); }), 3) << esc.LogText();
        EXPECT_LT(CountRun(steps, {"r0=0", "r6=241"}), 256);
    }
    EscOnProgress esc;
    EXPECT_EQ(Run(kCmdErase), 3);
    EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
}

// A split buffer: each page frame carries every second buffer byte of its
// lane, and the verify compares the same lane; read back unsplit, the
// part holds that lane.
TEST_F(LatchedSerialFlash, Record339TakesTheBytesOfTheSplitLane) {
    Use("SERIAL-FLASH-2M", 339);
    constexpr std::uint32_t first = 0x180, n = 0x200;
    ASSERT_EQ(ProgramSplitLane(first, n, 2 * n, [](std::uint32_t i) { SetBufByte(i, Pattern(i)); }), 1)
        << ui.LogText();
    // Read back unsplit: the part holds the odd lane.
    BufEnd = n - 1;
    for (std::uint32_t i = 0; i < 2 * n; ++i) SetBufByte(i, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t k = 0; k < n; ++k) ASSERT_EQ(GetBufByte(k), Pattern(2 * k + 1)) << std::hex << first + k;
}

// A byte transfer whose busy bit never clears: the wait gives up after its
// 1000 reads, the erase fails and the socket is unpowered.
TEST_F(LatchedSerialFlash, Record339TransferWaitIsBounded) {
    Use("SERIAL-FLASH-2M", 339);
    int reads = 0;
    const auto saved = HwFunc.RdReg;
    HwFunc.RdReg = [&](int reg) {
        const int v = saved(reg);
        if (reg != 7) return v;
        ++reads;
        return v | 0x02;
    };
    const int r = Traced([] { return CurAlgoOps.Erase(); });
    HwFunc.RdReg = saved;
    EXPECT_EQ(r, -1);
    EXPECT_EQ(reads, 1000);
}

// The transfer wait on each model (the record serves every model): with the
// busy bit of register 7 stuck, each entry gives -1 after exactly 1000 reads
// of register 7 at the programmer, direct reads on the parallel-port models
// and queued reads, each sent before its value is used, on the USB models.
// Every way out leaves the socket unpowered (the queued models send the
// power-down too); with the fault gone the identifier read succeeds.
class Record339OnModel : public LatchedSerialFlash, public ::testing::WithParamInterface<int> {};

TEST_P(Record339OnModel, TheTransferWaitIsBoundedAndEveryExitPowersDown) {
    Use("SERIAL-FLASH-2M", 339, GetParam());
    Range(0, 0x100, Pattern);
    faults->stuckRegister = 7;
    faults->stuckRegisterBits = 0x02;
    const struct {
        const char* entry;
        int (*run)();
    } entries[] = {{"ReadId", [] { return CurAlgoOps.ReadId(); }},
                   {"Read", [] { return CurAlgoOps.Read(0); }},
                   {"Program", [] { return CurAlgoOps.Program(); }},
                   {"Erase", [] { return CurAlgoOps.Erase(); }}};
    for (const auto& e : entries) {
        EXPECT_EQ(Traced(e.run), -1) << e.entry;
        EXPECT_EQ(CountStep(steps, "r7?"), 1000) << e.entry;
        EXPECT_THAT(ui.trace, ::testing::Contains(::testing::HasSubstr("WaitXfer339() the transfer did not end")))
            << e.entry;
        ui.trace.clear();
    }
    faults->stuckRegister = -1;
    EXPECT_EQ(Traced([] { return CurAlgoOps.ReadId(); }), 1);
}

INSTANTIATE_TEST_SUITE_P(Models, Record339OnModel, ::testing::Values(0, 1, 3, 4, 5, 6, 7, 8, 9),
                         [](const auto& info) { return "model" + std::to_string(info.param); });

// A package or SubAlgo outside the tables: "Wrong setting!" and nothing
// powered, nor without a page size; with pg.Vpp set the 28-pin part gets
// VPP on pin 28 around the program, the 32-pin one on pin 30.
TEST_F(LatchedSerialFlash, Record339Settings) {
    Use("SERIAL-FLASH-2M", 339);
    SubAlgo = 2;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Erase(); }), -1);
    EXPECT_EQ(FindRun(steps, {"vcc+"}), steps.size()) << Join(steps);
    EXPECT_TRUE(ui.LogHas("Wrong setting!"));

    // A row without a page size is refused before any supply is on.
    Use("SERIAL-FLASH-2M", 339);
    pg.Page = 0;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Program(); }), -1);
    EXPECT_EQ(FindRun(steps, {"vcc+"}), steps.size()) << Join(steps);

    Use("SERIAL-FLASH-2M", 339);
    pg.Vpp = 1200;
    Range(0, 1, Pattern);
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(steps, {{"vcc+"}, {"vpp28+"}, {"r6=242"}, {"vpp28-"}, {"vcc-"}})) << Join(steps);

    // A 32-pin package takes VPP on pin 30; a 40-pin one is not listed.
    Use("SERIAL-FLASH-2M", 339);
    pg.Vpp = 1200;
    CurDev.PinStyle = 241;
    ASSERT_EQ(Traced([] { return CurAlgoOps.Program(); }), 1) << ui.LogText();
    EXPECT_TRUE(HasRunsInOrder(steps, {{"vcc+"}, {"vpp30+"}, {"r6=242"}, {"vpp30-"}, {"vcc-"}})) << Join(steps);
    ui.log.clear();
    CurDev.PinStyle = 199;
    EXPECT_EQ(Traced([] { return CurAlgoOps.Erase(); }), -1);
    EXPECT_EQ(FindRun(steps, {"vcc+"}), steps.size()) << Join(steps);
    EXPECT_TRUE(ui.LogHas("Wrong setting!"));
}

}  // namespace
}  // namespace fennick::test
