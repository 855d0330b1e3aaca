// The byte-wide EPROM family on simulated programmers: a catalogue device,
// its chip model in the socket, and the sequencer's operations end to end.
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/bus/parallel_engine.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"
#include "platform/file_io.h"
#include "sim/chip_model.h"

namespace fennick::test {
namespace {

class EpromFamily : public FamilyBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
    }
    void Use(const std::string& name, int model) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*dev, model)) << ui.LogText();
    }
    void AutoReadSave(const char* device);
};

std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>((a * 37 + (a >> 8)) ^ 0x5A); }

// Auto, a cleared buffer, Read and a saved file: file and chip equal the input.
void EpromFamily::AutoReadSave(const char* device) {
    Use(device, GetParam());
    for (std::uint32_t a = 0; a < 0x8000; ++a) Buffer8[a] = Pattern(a);
    Buffer8[0x100] = 0xFF;  // a blank byte inside the data is left alone
    const std::vector<std::uint8_t> input(Buffer8, Buffer8 + 0x8000);
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Verification ok.")) << ui.LogText();
    EXPECT_EQ(Chip(), input);

    std::fill(Buffer8, Buffer8 + 0x8000, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const std::string file = dir.path() + "/read.bin";
    ASSERT_EQ(SaveBinFile(file, 0, 0x7FFF), 1);
    const auto saved = ReadWholeFile(file, 1 << 20);
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, input);
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

TEST_P(EpromFamily, AutoReadAndSaveGiveBackTheInput) { AutoReadSave("M27C256B"); }
// The single-pulse record: one pulse a byte and no read-back in the program.
TEST_P(EpromFamily, TheSinglePulseRecordGivesBackTheInputToo) {
    // The second-generation models map no logic configuration for this
    // record: they would load the row's parallel-port number.
    if (GetParam() == 4) GTEST_SKIP() << "no logic configuration for the single-pulse record on this model";
    AutoReadSave("TMS27C256");
}

// The signature with 12 V on A9 on the USB models; the parallel-port record
// reads none.
TEST_P(EpromFamily, TheSignatureComesFromA9AtTwelveVolts) {
    Use("M27C256B", GetParam());
    if (GetParam() == 0) {
        EXPECT_FALSE(FindAlgoRecord(AlgoTableId::Main, 0)->ReadId);
        return;
    }
    IdRd = IdRd2 = 0;
    // As the Read ID command does: the device's logic, a fresh step, the entry.
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    ASSERT_EQ(CurAlgoOps.ReadId(), 1);
    HwFunc.Reset();
    ASSERT_EQ(UsbFlush(), 1);
    EXPECT_EQ(IdRd, 0x20);
    EXPECT_EQ(IdRd2, 0x8D);
    EXPECT_FALSE(board->AnySupplyOn());
    EXPECT_TRUE(board->Sock().damage.empty());
}

// The rows without a socket scheme are refused before any supply is on where
// the family maps the pins (USB logic, bus engine); the latch bus of the
// parallel-port models serves them like any other row.
TEST_P(EpromFamily, ARowWithoutPinoutIsRefusedUnpoweredWhereItNeedsOne) {
    for (const unsigned sub : {6u, 8u, 12u}) {
        SCOPED_TRACE(sub);
        Use("M27C256B", GetParam());
        SubAlgo = sub;
        ChipEnd = BufEnd = 0xFF;
        for (std::uint32_t a = 0; a <= 0xFF; ++a) Buffer8[a] = Pattern(a);
        trace->Clear();
        if (GetParam() == 0) {
            EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
            EXPECT_EQ(Chip()[0x42], Pattern(0x42));
            EXPECT_FALSE(ui.LogHas("Wrong SchNo setting!!! 270x0()"));
            continue;
        }
        EXPECT_EQ(Run(kCmdRead), -1);
        if (GetParam() == 8) {
            EXPECT_THAT(ui.trace, ::testing::Contains("Wrong pin info"));
        } else {
            EXPECT_TRUE(ui.LogHas("Wrong SchNo setting!!! 270x0()")) << ui.LogText();
        }
        for (const auto& e : trace->Events())
            EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched on: " << e.text << " " << e.a;
    }

    // A SubAlgo past the set-up table's last row has no row to take on any
    // transport, the latch bus included: every entry is refused unpowered.
    Use("M27C256B", GetParam());
    SubAlgo = 13;
    ChipEnd = BufEnd = 0xFF;
    for (std::uint32_t a = 0; a <= 0xFF; ++a) Buffer8[a] = Pattern(a);
    const std::vector<std::uint8_t> before = Chip();
    for (const int cmd : {kCmdRead, kCmdBlankCheck, kCmdProgram}) {
        SCOPED_TRACE(cmd);
        trace->Clear();
        EXPECT_EQ(Run(cmd), -1) << ui.LogText();
        for (const auto& e : trace->Events())
            EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched on: " << e.text << " " << e.a;
    }
    EXPECT_EQ(Chip(), before);
}

// A bit stuck at 1 fails the program, also in the last chunk of the range,
// with the socket off and the buffer as it was; nothing after the failing
// chunk is programmed.
TEST_P(EpromFamily, AStuckBitFailsTheProgramAndKeepsTheBuffer) {
    for (const std::uint32_t stuck : {0x123u, 0x3FEu}) {
        SCOPED_TRACE(stuck);
        Use("M27C256B", GetParam());
        ChipEnd = BufEnd = 0x3FF;
        for (std::uint32_t a = 0; a <= 0x3FF; ++a) Buffer8[a] = static_cast<std::uint8_t>(Pattern(a) & 0x7F);
        faults->stuckBitAddr = stuck;
        faults->stuckBitMask = 0x80;
        const std::vector<std::uint8_t> before(Buffer8, Buffer8 + 0x400);
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_TRUE(ui.LogHas("Program error.")) << ui.LogText();
        EXPECT_FALSE(ui.LogHas("Program ok."));
        char where[32];
        std::snprintf(where, sizeof where, "Chip addr:%07Xh", stuck);
        EXPECT_TRUE(ui.LogHas(where)) << "the report names the stuck cell:\n" << ui.LogText();
        EXPECT_EQ(std::vector<std::uint8_t>(Buffer8, Buffer8 + 0x400), before);
        if (stuck == 0x123) {
            EXPECT_EQ(Chip()[0x200], 0xFF);
        }
    }
}

// A transfer that fails in a read, whichever it is, fails the step with the
// socket off; inside the walk it names the first cell of the block it
// carried, and the cells before that block are stored as read.
TEST_P(EpromFamily, AFailedReadTransferNamesItsBlock) {
    if (GetParam() == 0) GTEST_SKIP() << "the parallel port has no transfers to fail";
    std::vector<std::uint8_t> image(0x8000);
    for (std::uint32_t a = 0; a < image.size(); ++a) image[a] = Pattern(a);
    Use("M27C256B", GetParam());
    const int before = port->At(0).Transfers();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const int transfers = port->At(0).Transfers() - before;
    bool secondBlock = false;
    for (int k = 1; k <= transfers; ++k) {
        SCOPED_TRACE("transfer " + std::to_string(k));
        Use("M27C256B", GetParam());
        Chip() = image;
        std::fill(Buffer8, Buffer8 + 0x8000, 0);
        OpState.CurAddr = 0xFFFFFFFF;
        faults->failTransferAt = port->At(0).Transfers() + k;
        const int r = Run(kCmdRead);
        // The last transfers close the run after the step has ended.
        if (r == 1) continue;
        EXPECT_EQ(r, -1) << ui.LogText();
        // Stopped before the walk, or failed after its last cell.
        if (OpState.CurAddr == 0xFFFFFFFF || OpState.CurAddr == ChipEnd) continue;
        ASSERT_EQ(OpState.CurAddr % 0x4000, 0u) << std::hex << OpState.CurAddr;
        EXPECT_TRUE(std::equal(Buffer8, Buffer8 + OpState.CurAddr, image.begin()));
        secondBlock = secondBlock || OpState.CurAddr == 0x4000;
    }
    EXPECT_TRUE(secondBlock) << "no transfer of the second block failed";
}

// The Cypress parts erase to 00h: 00h bytes are left alone and FFh bytes
// programmed, except by the parallel-port single-pulse record, which keeps
// FFh as the blank value.
TEST_P(EpromFamily, TheCypressPartsAreBlankAtZero) {
    struct Case {
        const char* device;
        bool zeroIsBlank;
    };
    for (const Case c : {Case{"M27C256B", true}, Case{"TMS27C256", GetParam() != 0}}) {
        if (GetParam() == 4 && std::string(c.device) == "TMS27C256") continue;  // no logic for it there
        SCOPED_TRACE(c.device);
        Use(c.device, GetParam());
        CurMfgName = "CYPRESS";
        CurDevName = CurDevEntry.Name = "CY27C256";
        ChipEnd = BufEnd = 0xFF;
        std::fill(Chip().begin(), Chip().begin() + 0x100, 0xFF);
        std::fill(Buffer8, Buffer8 + 0x100, 0x00);
        Run(kCmdProgram);
        EXPECT_EQ(Chip()[0x10], c.zeroIsBlank ? 0xFF : 0x00);
    }
}

// With one try no pulse is given and the first non-blank chunk fails.
TEST_P(EpromFamily, ASingleTryGivesNoPulse) {
    Use("M27C256B", GetParam());
    pg.Retry = 1;
    ChipEnd = BufEnd = 0xFF;
    for (std::uint32_t a = 0; a <= 0xFF; ++a) Buffer8[a] = 0x00;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(Chip()[0], 0xFF);
}

// The electrically erasable part: erased with pulses on A9 and OE#/VPP at
// its maker's erase level (14 V for Winbond, whatever the device's VPP) until
// it reads blank. The parallel-port models give 100 ms pulses to device id 91h
// only and 50 ms pulses otherwise, shorter than this part's erase time: that
// erase fails, honestly.
TEST_P(EpromFamily, TheErasablePartErasesToBlankAtItsMakersLevel) {
    Use("W27C512", GetParam());
    ChipEnd = BufEnd = 0xFFFF;
    pg.Vpp = 600;
    if (GetParam() == 0) {
        std::fill(Chip().begin(), Chip().end(), 0x00);
        EXPECT_EQ(Run(kCmdErase), -1) << ui.LogText();
        EXPECT_EQ(Chip()[0], 0x00);
        pg.DevId = 0x91;
    }
    std::fill(Chip().begin(), Chip().end(), 0x00);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(std::count(Chip().begin(), Chip().end(), 0xFF), 0x10000);
    EXPECT_TRUE(board->Sock().damage.empty());
}

// The part that shares OE# with VPP is programmed with the supply on OE#
// around each pulse: program, verify and read give the input back.
TEST_P(EpromFamily, ThePartWithVppOnOeProgramsVerifiesAndReads) {
    Use("W27C512", GetParam());
    ChipEnd = BufEnd = 0x7FF;
    for (std::uint32_t a = 0; a <= 0x7FF; ++a) Buffer8[a] = Pattern(a);
    const std::vector<std::uint8_t> input(Buffer8, Buffer8 + 0x800);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    EXPECT_TRUE(std::equal(input.begin(), input.end(), Chip().begin()));
    std::fill(Buffer8, Buffer8 + 0x800, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_TRUE(std::equal(input.begin(), input.end(), Buffer8));
    EXPECT_TRUE(board->Sock().damage.empty());
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// A part that never finishes its erase: the pulses run out and the erase
// fails; a confirmed abort stops at once with 3. The socket is off either way.
TEST_P(EpromFamily, AnEraseThatNeverReadsBlankFailsOrStopsOnAbort) {
    Use("W27C512", GetParam());
    ChipEnd = BufEnd = 0xFF;
    std::fill(Chip().begin(), Chip().end(), 0x00);
    faults->chipNeverReady = true;
    EXPECT_EQ(Run(kCmdErase), -1) << ui.LogText();
    // The parallel-port erase stays at the first cell until its pulses run out.
    if (GetParam() == 0) {
        EXPECT_EQ(OpState.CurAddr, 0u);
        return;
    }
    const auto pulsesOf = [this] {
        return std::count_if(ui.trace.begin(), ui.trace.end(),
                             [](const std::string& t) { return t.starts_with("Era270x0Y"); });
    };
    EXPECT_EQ(pulsesOf(), 20) << "Winbond parts take up to 20 pulses";

    // ESC after the first pulse, confirmed.
    EscOnTrace esc("Era270x0Y");
    EXPECT_EQ(Run(kCmdErase), 3) << esc.LogText();
    EXPECT_EQ(std::count_if(esc.trace.begin(), esc.trace.end(),
                            [](const std::string& t) { return t.starts_with("Era270x0Y"); }),
              1)
        << "no pulse follows the abort";
}

// The USB register logic, by the control-line writes and supply levels the
// simulated programmer saw.
class EpromUsbRegisters : public EpromFamily {
protected:
    // "rN=V" for writes of registers 3 and 4, "LN=V" (0.1 V) for supply levels.
    std::vector<std::string> Writes() const {
        std::vector<std::string> w;
        for (const auto& e : trace->Events()) {
            if (e.kind == sim::TraceKind::Register && (e.a == 3 || e.a == 4))
                w.push_back("r" + std::to_string(e.a) + "=" + std::to_string(e.b));
            if (e.kind == sim::TraceKind::Supply)
                w.push_back("L" + std::to_string(e.a) + "=" + std::to_string(e.b / 100));
        }
        return w;
    }
    void Record() { trace->Clear(); }
    std::size_t Find(const std::string& w, std::size_t from = 0) {
        writes = Writes();
        if (from > writes.size()) return writes.size();
        const auto it = std::find(writes.begin() + static_cast<std::ptrdiff_t>(from), writes.end(), w);
        return static_cast<std::size_t>(it - writes.begin());
    }
    std::vector<std::string> writes;
};

// The read entry of the 24-pin rows writes address register 1 with 255 and
// then 0 before its reads on the parallel-port models; the single-pulse
// record and the other rows do not.
class EpromLatch : public EpromFamily {};

// On the eight-socket model every gang socket is read back after a pulse: a
// byte passes only when each socket gives it, so a socket that does not take
// the data fails the program at its first byte.
TEST_F(EpromLatch, TheGangVerifyReadsBackEverySocket) {
    for (const bool second : {true, false}) {
        SCOPED_TRACE(second ? "a chip in the second socket" : "the second socket empty");
        Use("M27C256B", 3);
        SubAlgo = 8;  // on the latch bus its own row with the gang verify added
        GangIdx = 1;
        ChipEnd = BufEnd = 0xFF;
        for (std::uint32_t a = 0; a <= 0xFF; ++a) Buffer8[a] = Pattern(a);
        board->InsertChip("M27C256B", second ? sim::MakeChipModel("M27C256B") : nullptr, "", 1);
        const int r = Run(kCmdProgram);
        GangIdx = 0;
        const std::vector<std::uint8_t> want(Buffer8, Buffer8 + 0x100);
        if (second) {
            EXPECT_EQ(r, 1) << ui.LogText();
            // Once more on the programmed pair: each byte's read-back selects
            // socket 0, then socket 1, then all of them again.
            std::vector<int> gate;
            const auto wr = HwFunc.WrReg;
            HwFunc.WrReg = [&](int reg, int value) {
                if (reg == 3) gate.push_back(value);
                wr(reg, value);
            };
            GangIdx = 1;
            int mark = LogLineCount();
            EXPECT_EQ(OpProgram(mark), 1) << ui.LogText();
            GangIdx = 0;
            HwFunc.Reset();
            HwFunc.WrReg = wr;
            const std::array<int, 3> sweep{0xFE, 0xFD, 0x00};
            const auto pulsed = std::count_if(want.begin(), want.end(), [](std::uint8_t v) { return v != 0xFF; });
            EXPECT_EQ(std::count(gate.begin(), gate.end(), 0xFD), pulsed) << ::testing::PrintToString(gate);
            EXPECT_NE(std::search(gate.begin(), gate.end(), sweep.begin(), sweep.end()), gate.end())
                << ::testing::PrintToString(gate);
            EXPECT_EQ(std::vector<std::uint8_t>(Chip().begin(), Chip().begin() + 0x100), want);
            const auto& other = board->Sock(1).chip->Array();
            EXPECT_EQ(std::vector<std::uint8_t>(other.begin(), other.begin() + 0x100), want);
        } else {
            EXPECT_EQ(r, -1) << ui.LogText();
            EXPECT_EQ(OpState.CurAddr, 0u) << "the first byte does not read back from the second socket";
        }
    }
}
TEST_F(EpromLatch, TheReadsOfTheTwentyFourPinRowsToggleTheAddress) {
    struct Case {
        const char* device;
        unsigned sub;
        bool toggled;
    };
    for (const Case c : {Case{"M27C256B", 0, true}, Case{"M27C256B", 1, true}, Case{"M27C256B", 2, false},
                         Case{"TMS27C256", 0, false}}) {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.sub));
        Use(c.device, 0);
        SubAlgo = c.sub;
        ChipEnd = BufEnd = 0xFF;
        trace->Clear();
        Run(kCmdRead);
        std::vector<int> reg1;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Register && e.a == 1) reg1.push_back(e.b);
        const std::array<int, 2> toggle{255, 0};
        const bool toggled = std::search(reg1.begin(), reg1.end(), toggle.begin(), toggle.end()) != reg1.end();
        EXPECT_EQ(toggled, c.toggled) << ::testing::PrintToString(reg1);
    }
}

// The latches take the range's first address at power-up, before VCC.
TEST_F(EpromLatch, PowerUpLatchesTheFirstAddressOfTheRange) {
    Use("M27C256B", 0);
    ChipStart = BufStart = 0x1200;
    ChipEnd = BufEnd = 0x12FF;
    trace->Clear();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    // The last value register 1 holds when VCC goes on.
    int held = -1;
    for (const auto& e : trace->Events()) {
        if (e.kind == sim::TraceKind::Register && e.a == 1) held = e.b;
        if (e.kind == sim::TraceKind::Switch && e.b == 1 && e.text.starts_with("vcc")) break;
    }
    EXPECT_EQ(held, 0x12);
}

// The erase holds CE# high (3 := 1) before the erase level goes on and lowers
// it (3 := 0) only after, on the rows that keep CE# low; each pass sets the
// erase control value 111, and the two Macronix parts that read in the plain
// mode get 79 after it.
TEST_F(EpromUsbRegisters, TheErasePassesSetTheirControlLinesInOrder) {
    Use("W27C512", 4);
    SubAlgo = 2;
    pg.MfgId = 0xC2;
    pg.DevId = 0xD1;
    ChipEnd = BufEnd = 0xFF;
    Record();
    Run(kCmdErase);
    const std::size_t high = Find("r3=1"), level = Find("L2=140", high), low = Find("r3=0", level);
    ASSERT_LT(low, writes.size()) << ::testing::PrintToString(writes);
    EXPECT_LT(high, level) << ::testing::PrintToString(writes);
    const std::size_t erase = Find("r4=111", low);
    ASSERT_LT(erase + 1, writes.size());
    EXPECT_EQ(writes[erase + 1], "r4=79");
}

// A Macronix part reads in its own mode (4 := 95), but a program verifies its
// chunks with the plain read (79).
TEST_F(EpromUsbRegisters, TheProgramVerifiesWithThePlainRead) {
    Use("M27C256B", 4);
    CurMfgNo = 30;
    pg.MfgId = 0xC2;
    ChipEnd = BufEnd = 0xFF;
    for (std::uint32_t a = 0; a <= 0xFF; ++a) Buffer8[a] = Pattern(a);
    Record();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    // From the program set-up (4 := 15) to the end of its last read-back.
    const std::size_t first = Find("r4=15");
    std::size_t last = first;
    for (std::size_t i = first; i < writes.size(); ++i)
        if (writes[i] == "r4=15") last = i;
    ASSERT_LT(first, last);
    const std::vector<std::string> run(writes.begin() + static_cast<std::ptrdiff_t>(first),
                                       writes.begin() + static_cast<std::ptrdiff_t>(last));
    EXPECT_THAT(run, ::testing::Contains("r4=79"));
    EXPECT_THAT(run, ::testing::Not(::testing::Contains("r4=95")));
    Record();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_THAT(Writes(), ::testing::Contains("r4=95"));
}

// The bus-engine models' own trace lines, and scheme 8 for the devices of
// the engine's logic 91, also on a row without a scheme of its own.
class EpromEngine : public EpromFamily {};
TEST_F(EpromEngine, TracesItsSetUpSignatureAndErasePasses) {
    Use("M27C256B", 8);
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    ASSERT_EQ(CurAlgoOps.ReadId(), 1);
    HwFunc.Reset();
    ASSERT_EQ(UsbFlush(), 1);
    EXPECT_THAT(ui.trace, ::testing::Contains(::testing::StartsWith("CurrDowno:4 DownNoOrg:")));
    EXPECT_THAT(ui.trace, ::testing::Contains("SubAlgo:4 SubAlgo1:0"));
    EXPECT_THAT(ui.trace, ::testing::Contains("MfgIdRd:0x0020 DevIdRd:0x008D"));

    // A Macronix part: OE# (socket pin 32) is given the low level for the signature.
    for (const int maker : {0x20, 0xC2}) {
        pg.MfgId = maker;
        bool held = false;
        int selected = -1;
        const auto wr = HwFunc.WrReg;
        HwFunc.WrReg = [&](int reg, int value) {
            if (reg == kParRegPinSelect) selected = value;
            if (reg == kParRegPinFunc && selected == 32 - 1 && value == kParFuncLow) held = true;
            wr(reg, value);
        };
        InitOpState();
        ASSERT_EQ(CurAlgoOps.ReadId(), 1);
        HwFunc.Reset();
        ASSERT_EQ(UsbFlush(), 1);
        HwFunc.WrReg = wr;
        EXPECT_EQ(held, maker == 0xC2);
    }

    Use("W27C512", 8);
    ChipEnd = BufEnd = 0xFF;
    std::fill(Chip().begin(), Chip().end(), 0x00);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_THAT(ui.trace, ::testing::Contains(::testing::StartsWith("Era270x0Y3() MaxEraseLoop:0 SubAlgo:5")));

    Use("M27C256B", 8);
    CurDevEntry.DownNo = 91;
    SubAlgo = 6;
    ui.trace.clear();
    Run(kCmdRead);
    EXPECT_THAT(ui.trace, ::testing::Contains(::testing::HasSubstr("DownNoOrg:91 SchNo:8 ")));
    EXPECT_THAT(ui.trace, ::testing::Not(::testing::Contains("Wrong pin info")));
}

INSTANTIATE_TEST_SUITE_P(Models, EpromFamily, ::testing::Values(0, 4, 8),
                         [](const auto& info) { return "Model" + std::to_string(info.param); });

}  // namespace
}  // namespace fennick::test
