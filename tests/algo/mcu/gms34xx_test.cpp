// GMS34xx records: the register steps of the parallel-port records against
// a scripted engine, including a burst that never ends, the pin steps of the
// USB records in the simulator's trace - power-up in the set-up mode, one
// cell's address halves, nibbles and program bursts, and the power-down -
// and the security fuse against the chip model on both transports.
#include "algo/mcu/gms34xx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "buffer/device_buffer.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick::test {
namespace {

// True when some debug-trace line contains the text.
bool TraceHasIn(const RecordingFrontend& ui, const std::string& text) {
    for (const auto& l : ui.trace)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

class Gms34xx : public CatalogueBench {
protected:
    void SetUp() override {
        CatalogueBench::SetUp();
        saved_ = LptDirect;
    }
    void TearDown() override {
        LptDirect = saved_;
        CatalogueBench::TearDown();
    }
    // The parallel-port engine: every register write recorded; register 3
    // reads as the given value.
    void ScriptEngine(int reg3) {
        HwFunc = UnboundHwFunc();
        LptDirect = 1;
        writes.clear();
        reads = 0;
        HwFunc.WrReg = [this](int reg, int value) { writes.push_back({reg, value}); };
        HwFunc.RdReg = [this, reg3](int reg) {
            ++reads;
            return reg == 3 ? reg3 : 0;
        };
    }
    struct Write {
        int reg, value;
        bool operator==(const Write&) const = default;
    };
    std::vector<Write> writes;
    int reads = 0;
    std::uint8_t saved_ = 0;
};

TEST_P(Gms34xx, ReverseMirrorsTheByte) {
    EXPECT_EQ(Gms34xxReverse(0x01), 0x80);
    EXPECT_EQ(Gms34xxReverse(0xA0), 0x05);
    EXPECT_EQ(Gms34xxReverse(0xFF), 0xFF);
}

// One byte on the parallel-port record of 171: power-up registers in the
// set-up mode, the address halves, the bit-reversed data nibbles, forty
// program bursts of 24, and the read that verifies it.
TEST_P(Gms34xx, ParallelRecordProgramsOneCellByRegisters) {
    Use("GMS34112");
    Range(0x2A5, 0x2A5);
    SetBufPage(0);
    Buffer8[0x2A5] = 0x55;  // reads back as nibbles Ah, Ah reversed
    ScriptEngine(0x0A);
    ASSERT_EQ(PgmGMS34xx_171(), 1);
    const std::vector<Write> up = {{0, 6}, {1, 0}, {4, 5}, {5, 2}, {1, 12}, {4, 1}, {1, 13}};
    ASSERT_GE(writes.size(), up.size());
    EXPECT_TRUE(std::equal(up.begin(), up.end(), writes.begin()));
    const std::vector<Write> cell = {{0, 0}, {4, 1}, {3, 0x15}, {1, 8}, {4, 1}, {3, 0x05}, {1, 8},
                                     {0, 8}, {4, 1}, {3, 0x0A}, {1, 8}, {4, 1}, {3, 0x0A}, {1, 8}, {4, 3}, {1, 16}, {0, 14}};
    EXPECT_NE(std::search(writes.begin(), writes.end(), cell.begin(), cell.end()), writes.end());
    EXPECT_EQ(std::count(writes.begin(), writes.end(), Write{1, 24}), 40);
    const std::vector<Write> down = {{4, 5}, {4, 0}};
    EXPECT_NE(std::search(writes.end() - 2, writes.end(), down.begin(), down.end()), writes.end());

    // 174: its own speed and burst lengths.
    writes.clear();
    ASSERT_EQ(PgmGMS34xx_174(), 1);
    EXPECT_EQ(writes[3], (Write{5, 3}));
    EXPECT_EQ(std::count(writes.begin(), writes.end(), Write{1, 6}), 10 + 1);
}

// A burst whose busy bit never clears is a failure after 1000 polls, and the
// power-down still runs.
TEST_P(Gms34xx, ABurstThatNeverEndsFails) {
    Use("GMS34112");
    Range(0, 0x3FF);
    ScriptEngine(0x80);
    EXPECT_EQ(RdGMS34xx_171(2), -1);
    EXPECT_EQ(reads, 1000);
    EXPECT_EQ(writes.back(), (Write{4, 0}));
}

// The protection check decides the security result: flag set, not protected.
TEST_P(Gms34xx, SecurityResultIsTheProtectionCheck) {
    Use("GMS34112");
    ScriptEngine(0x20);
    EXPECT_EQ(SecGMS34xx_171(), -1);
    EXPECT_TRUE(TraceHasIn(ui, "SecGMS34xxVfy() 20")) << ui.LogText();
    ScriptEngine(0x00);
    EXPECT_EQ(SecGMS34xx_174(), 1);
    EXPECT_EQ(std::count(writes.begin(), writes.end(), Write{0, 12}), 0) << "174 burns without the fuse mode";
}

// The USB record's pins: mode lines at 6 before VCC, the clock bursts with
// pin-1 toggles between edges, and reset low before VCC goes off. The part
// holds the byte afterwards.
TEST_P(Gms34xx, UsbRecordPinSteps) {
    Use("GMS34112");
    Range(0x2A5, 0x2A5);
    SetBufPage(0);
    Buffer8[0x2A5] = 0x12;
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(board->Sock().chip->Array()[0x2A5], 0x12);
    const auto pins = *Gms34xxPinsOf(20);
    int modeAtVcc = -1, clocks = 0, toggles = 0;
    int mode = 0;
    bool vccOn = false, resetLowBeforeOff = false;
    for (const auto& e : trace->Events()) {
        if (e.kind == sim::TraceKind::Pin) {
            for (int i = 0; i < 4; ++i)
                if (e.a == pins.mode[i]) mode = (mode & ~(1 << i)) | ((e.b == 1) << i);
            if (e.a == pins.clock && e.b == 1) ++clocks;
            if (e.a == 1 && e.b != 2) ++toggles;
            if (e.a == pins.reset && e.b == 0 && vccOn) resetLowBeforeOff = true;
        }
        if (e.kind == sim::TraceKind::Switch && e.text.find("vcc") != std::string::npos) {
            if (e.b == 1 && !vccOn) modeAtVcc = mode;
            vccOn = e.b == 1;
        }
    }
    EXPECT_EQ(modeAtVcc, kGms34xxModeProgramRead);
    EXPECT_GT(clocks, 40 * 24);
    // Two toggles after each edge (171); the power-up and power-down drive
    // the pin once more each.
    EXPECT_GE(toggles, clocks * 4);
    EXPECT_LE(toggles, clocks * 4 + 4);
    EXPECT_TRUE(resetLowBeforeOff);
}

// A page of non-blank bytes on the USB record: each byte's program bursts
// start on a queue with room for them (a nearly full queue is sent first),
// so no automatic send splits a burst train.
TEST_P(Gms34xx, UsbProgramBurstsStartOnAQueueWithRoom) {
    Use("GMS34112");
    Range(0, 0x3F);
    SetBufPage(0);
    for (std::uint32_t a = 0; a <= 0x3F; ++a) Buffer8[a] = static_cast<std::uint8_t>(a * 5 + 2);
    const auto setGroup = HwFunc.SetGroup;
    int fullest = 0, programSteps = 0;
    HwFunc.SetGroup = [&](int group, int first, int last, std::uint64_t value) {
        if (group == 0 && value == kGms34xxModeProgram) {
            fullest = std::max(fullest, UsbQueueLen);
            ++programSteps;
        }
        setGroup(group, first, last, value);
    };
    InitOpState();
    const int r = CurDev.Algo == kAlgoGms34xx174 ? PgmGMS34xxUsb_174() : PgmGMS34xxUsb_171();
    HwFunc.SetGroup = setGroup;
    ASSERT_EQ(r, 1) << ui.LogText();
    EXPECT_EQ(board->Sock().chip->Array()[0x3F], static_cast<std::uint8_t>(0x3F * 5 + 2));
    EXPECT_GE(programSteps, 64);
    EXPECT_LE(fullest, 30767);
}

TEST_P(Gms34xx, UsbPackagesWithoutAPinMapAreRefusedUnpowered) {
    Use("GMS34112");
    EXPECT_FALSE(Gms34xxPinsOf(28).has_value());
    CurDev.PinStyle = 12;  // DIP28
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Wrong setting!"));
    for (const auto& e : trace->Events())
        EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched " << e.text << " on pin " << e.a;
}

INSTANTIATE_TEST_SUITE_P(Models, Gms34xx, ::testing::Values(4, 8));

// The security fuse on the chip model, through the burst engine (171) and
// pin by pin (174): a fresh part checks as open only after the fuse is
// blown, and a secured part reads 00h and no longer verifies.
class Gms34xxFuse : public PartOnModelBench {};

TEST_P(Gms34xxFuse, SecuredPartNoLongerReadsBack) {
    svInsertTest.Set(0);
    ui.traceVisible = true;
    ChipStart = BufStart = 0;
    ChipEnd = BufEnd = 0x3F;
    SetBufPage(0);
    for (std::uint32_t a = 0; a <= 0x3F; ++a) Buffer8[a] = static_cast<std::uint8_t>(a * 7 + 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_TRUE(TraceHasIn(ui, "Vfy() 00")) << "the check saw the fuse intact";
    EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part verified";
    for (std::uint32_t a = 0; a <= 0x3F; ++a) Buffer8[a] = 0x5A;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a <= 0x3F; ++a) ASSERT_EQ(Buffer8[a], 0x00) << a;
    EXPECT_EQ(board->Sock().chip->Array()[1], 8) << "the cells themselves are kept";
    EXPECT_FALSE(board->AnySupplyOn());
}

INSTANTIATE_TEST_SUITE_P(Parts, Gms34xxFuse,
                         ::testing::Values(PartOnModel{"GMS34112", 0}, PartOnModel{"GMS34120", 4}),
                         [](const auto& info) { return std::string(info.param.device) + "_model" +
                                                       std::to_string(info.param.model); });

}  // namespace
}  // namespace fennick::test
