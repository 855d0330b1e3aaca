// The JEDEC byte flash of the USB models on the simulated programmer: the
// record's operations end to end, the sector-protection routines against the
// chip model, and the refusals that leave the socket untouched.
#include "algo/parallel/jedec_byte_flash.h"
#include "algo/parallel/jedec_byte_protect.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <span>
#include <set>
#include <string>
#include <vector>

#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "platform/file_io.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

class JedecByteFlash : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
    }
    void Use(const std::string& name, int model = 4) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*dev, model)) << ui.LogText();
    }
    int Routine(const char* name) {
        for (auto& [n, fn] : JedecByteFlashOptionRoutines())
            if (std::string(n) == name) {
                ClearLinkFailure();
                EXPECT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
                InitOpState();
                const int r = fn();
                EXPECT_FALSE(board->AnySupplyOn()) << name << " left the socket powered" << PoweredPins();
                return r;
            }
        ADD_FAILURE() << "no routine " << name;
        return 0;
    }
};

std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>((a * 37 + (a >> 8)) ^ 0x5A); }

TEST_F(JedecByteFlash, AutoReadAndSaveGiveBackTheInput) {
    Use("Am29F010B");
    std::fill(Chip().begin(), Chip().end(), 0x00);  // a used part: Auto erases it first
    for (std::uint32_t a = 0; a < 0x20000; ++a) SetBufByte(a, Pattern(a));
    SetBufByte(0x100, 0xFF);
    std::vector<std::uint8_t> input(0x20000);
    for (std::uint32_t a = 0; a < 0x20000; ++a) input[a] = GetBufByte(a);
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    EXPECT_EQ(Chip(), input);
    for (std::uint32_t a = 0; a < 0x20000; ++a) SetBufByte(a, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const std::string file = dir.path() + "/read.bin";
    ASSERT_EQ(SaveBinFile(file, 0, 0x1FFFF), 1);
    const auto saved = ReadWholeFile(file, 1 << 20);
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, input);
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

bool AnySwitchOn(const sim::Trace& t) {
    return std::any_of(t.Events().begin(), t.Events().end(),
                       [](const sim::TraceEvent& e) { return e.kind == sim::TraceKind::Switch && e.b; });
}

// The dialog's write protects the marked groups and unprotects the others;
// its read gives the marks back, and a protected sector keeps its data
// through program and erase.
// The two method rows the chip model follows: catalogue algorithm 72 with
// short pulses, 27 with the OE# unprotect.
class JedecByteFlashProtect : public JedecByteFlash, public ::testing::WithParamInterface<const char*> {};

TEST_P(JedecByteFlashProtect, TheMarkedGroupsAreProtectedAndStayUnchanged) {
    Use(GetParam());
    const std::uint32_t group = static_cast<std::uint32_t>(Chip().size() / 8);
    auto marks = SectorProtByte.Get();
    auto readMarks = [&] {
        std::fill(marks.begin(), marks.begin() + 8, 0xEE);
        EXPECT_EQ(Routine("RdSecProtY2_72"), 1) << ui.LogText();
        return std::vector<std::uint8_t>(marks.begin(), marks.begin() + 8);
    };
    // With no group marked the write leaves the part fully unprotected.
    std::fill(marks.begin(), marks.begin() + 8, 0);
    ASSERT_EQ(Routine("PgmSecProtY2_72"), 1) << ui.LogText();
    EXPECT_EQ(readMarks(), std::vector<std::uint8_t>(8, 0));

    // Eight groups; the erase polls at 5555h, whose group stays free.
    const std::vector<std::uint8_t> want{0, 0, 1, 1, 0, 0, 0, 1};
    std::copy(want.begin(), want.end(), marks.begin());
    ASSERT_EQ(Routine("PgmSecProtY2_72"), 1) << ui.LogText();
    EXPECT_EQ(readMarks(), want);

    // Erase clears only the free sectors.
    std::fill(Chip().begin(), Chip().end(), 0x00);
    EXPECT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0], 0xFF);
    EXPECT_EQ(Chip()[2 * group], 0x00);
    EXPECT_EQ(Chip()[4 * group], 0xFF);
    EXPECT_EQ(Chip()[7 * group], 0x00);
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Parts, JedecByteFlashProtect, ::testing::Values("Am29F010B", "Am29F040"));

// A protection method the part does not have, and a package without pins,
// are refused before any supply is switched.
TEST_F(JedecByteFlash, UnknownMethodsAndPackagesTouchNothing) {
    Use("Am29F040B");
    struct Case {
        int catalogueAlgo, subAlgo1, pinStyle;
        const char* routine;
        int result;
    };
    const Case cases[] = {
        {72, 9, -1, "PgmSecProtY2_72", 0},
        {27, 4, -1, "PgmSecProtY2_72", 0},
        {72, 8, 1, "PgmSecProtY2_72", -1},  // DIP8: no scheme
        {72, 8, 1, "RdSecProtY2_72", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine + std::string(" ") + std::to_string(c.subAlgo1));
        CurDevEntry.Algo = static_cast<std::uint32_t>(c.catalogueAlgo);
        SubAlgo1 = static_cast<std::uint8_t>(c.subAlgo1);
        const int style = CurDev.PinStyle;
        if (c.pinStyle >= 0) CurDev.PinStyle = c.pinStyle;
        trace->Clear();
        EXPECT_EQ(Routine(c.routine), c.result);
        EXPECT_FALSE(AnySwitchOn(*trace));
        CurDev.PinStyle = style;
    }
    CurDev.PinStyle = 1;
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_FALSE(AnySwitchOn(*trace));
    EXPECT_TRUE(ui.LogHas("no socket scheme for a 8-pin package")) << ui.LogText();
}

// The bus-engine models have a logic of their own under this number: the
// engine's record serves the parts there, under either catalogue number,
// and the register record is never reached.
TEST_F(JedecByteFlash, TheBusEngineModelsRunThePartsThroughTheEngineRecord) {
    for (const char* name : {"Am29F010B", "Am29F040B", "Am29F040"}) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        for (int model : {4, 5, 6, 7, 8, 9}) EXPECT_TRUE(IsDevShownOn(*dev, model)) << name << " on model " << model;
    }
    Use("Am29F040B", 8);
    ui.traceVisible = true;
    EXPECT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_THAT(ui.trace, ::testing::Contains("----------------> 29F0x0Y3"));
}

// A chip that never finishes its erase fails it within the budget; one that
// never finishes a byte in the last stretch fails the program (the polling
// latch is read once more after the loop).
TEST_F(JedecByteFlash, ATimedOutEraseOrLastByteFails) {
    Use("Am29F010B");
    faults->chipNeverReady = true;
    EXPECT_EQ(Run(kCmdErase), -1) << ui.LogText();
    faults->chipNeverReady = false;
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < 0x20000; ++a) SetBufByte(a, 0xFF);
    SetBufByte(0x1FFFE, 0x12);
    faults->chipNeverReadyFrom = 0x1FFFE;
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
}

// With the unlock-bypass flag the part is programmed through the bypass
// (entered once, then A0h and the data per byte); a wrong entry leaves the
// bare A0h cycles unanswered and the verify fails.
TEST_F(JedecByteFlash, TheUnlockBypassProgramsThePart) {
    Use("Am29F010B");
    CurDev.DevFlags |= 0x200;
    for (std::uint32_t a = 0; a < 0x20000; ++a) SetBufByte(a, Pattern(a));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t a : {0u, 0x5555u, 0x1FFFFu}) EXPECT_EQ(Chip()[a], Pattern(a)) << a;
    EXPECT_THAT(ui.trace, ::testing::Contains(::testing::HasSubstr("UnlockBypess:1"))) << "the flag was not in force";
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// Every method of the table runs to an end on the simulated programmer:
// a result, the socket unpowered, the chip unharmed, nothing the logic
// refuses. (The chip model follows one maker's protection rule, so the
// other methods may fail their verify; they must not hang or harm.)
TEST_F(JedecByteFlash, EveryMethodRunsToAnEnd) {
    Use("Am29F010B");
    // The pins each method raises to the programming supply (the DIP32's
    // CE# 30, OE# 32, A9 34, WE# 39 and the RESET slot 9) and the supply level.
    constexpr int CE = 30, OE = 32, A9 = 34, WE = 39, RST = 9;
    struct Row {
        int catalogueAlgo, subAlgo1;
        std::set<int> highVoltagePins;
        int millivolts;
    };
    const Row rows[] = {
        {72, 0, {}, 12000},          {72, 1, {OE}, 12000},         {72, 2, {A9, OE, WE}, 10000},
        {72, 3, {A9, OE, CE}, 12000}, {72, 4, {RST}, 12000},        {72, 5, {A9, OE}, 12000},
        {72, 6, {A9, OE, CE}, 12000}, {72, 7, {A9, OE}, 10000},     {72, 8, {A9, OE}, 12000},
        {27, 0, {A9, OE, WE}, 12000}, {27, 1, {A9, OE, CE}, 12000}, {27, 2, {A9, OE, RST}, 12000},
        {27, 3, {A9, OE}, 12000},
    };
    auto marks = SectorProtByte.Get();
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.catalogueAlgo) + "/" + std::to_string(r.subAlgo1));
        CurDevEntry.Algo = static_cast<std::uint32_t>(r.catalogueAlgo);
        SubAlgo1 = static_cast<std::uint8_t>(r.subAlgo1);
        std::fill(marks.begin(), marks.begin() + 8, 1);
        trace->Clear();
        const int result = Routine("PgmSecProtY2_72");
        EXPECT_TRUE(result == 1 || result == -1) << result;
        EXPECT_TRUE(board->Sock().damage.empty());
        std::set<int> raised;
        int top = 0;
        for (const sim::TraceEvent& e : trace->Events()) {
            if (e.kind == sim::TraceKind::Switch && e.b && e.text == "vpp") raised.insert(e.a);
            if (e.kind == sim::TraceKind::Supply) top = std::max(top, e.b);
        }
        EXPECT_EQ(raised, r.highVoltagePins);
        EXPECT_EQ(top, r.millivolts);
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
}

// The command cycles of the methods whose high voltage the chip model does
// not follow: the write cycles of protect-all and of the unprotect over two
// groups, every read verifying at once.
TEST_F(JedecByteFlash, TheCommandMethodsWriteTheirCycles) {
    Use("Am29F010B");
    using C = std::pair<std::uint32_t, std::uint32_t>;
    struct Recorder : JedecBus {
        void Write(std::uint32_t a, std::uint32_t d, JedecForm) override { cycles.push_back({a, d}); }
        void SetAddress(std::uint32_t) override {}
        void SetAddressLow(std::uint8_t) override {}
        int Read(std::span<std::uint16_t> words) override {
            for (auto& w : words) w = bit;
            return 1;
        }
        void Pin(int, int) override {}
        void HighVoltage(int, bool) override {}
        void Latch(int, int) override {}
        void Level(int, int) override {}
        void DelayUs(std::uint32_t) override {}
        void DelayMs(std::uint32_t) override {}
        std::vector<C> cycles;
        std::uint16_t bit = 1;
    };
    const std::vector<C> six{{0x555, 0xAA}, {0x2AA, 0x55}, {0x555, 0x80}, {0x555, 0xAA}, {0x2AA, 0x55}, {0x555, 0x20}};
    auto with = [](std::vector<C> a, std::initializer_list<C> b) {
        a.insert(a.end(), b);
        return a;
    };
    struct Case {
        int catalogueAlgo, subAlgo1;
        std::vector<C> protect, unprotect;  // the first cycles of each
    };
    const Case cases[] = {
        {72, 0, with(six, {{0x200, 0}}), with(six, {{0x240, 0}})},
        {72, 1,
         {{0x555, 0xAA}, {0x2AA, 0x55}, {0x555, 0x24}, {0x22, 0x60}, {0x22, 0x60}, {0x2, 0x40}, {0x4022, 0x60},
          {0x4002, 0x40}, {0, 0x90}, {0, 0}},
         {{0x555, 0xAA}, {0x2AA, 0x55}, {0x555, 0x24}, {0x62, 0x60}, {0x62, 0x60}, {0x42, 0x40}, {0, 0x90}, {0, 0}}},
        {72, 4,
         {{0, 0x60}, {0x42, 0x60}, {0x2, 0x60}, {0x2, 0x40}, {0x4042, 0x60}, {0x4002, 0x60}, {0x4002, 0x40}, {0, 0xF0}},
         {{0, 0x60}, {0x42, 0x60}, {0x42, 0x40}, {0x4042, 0x40}, {0, 0xF0}}},
        {27, 2, {}, {{0, 0x60}, {0x42, 0x60}, {0x2, 0x40}, {0x4002, 0x40}, {0, 0xF0}}},
    };
    std::array<std::uint8_t, 2> marks{};
    ProtectTarget t;
    t.groups = {0, 0x4000};
    t.marks = marks;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.catalogueAlgo) + "/" + std::to_string(c.subAlgo1));
        const ByteFlashMethod* m = ByteFlashProtectMethod(c.catalogueAlgo, c.subAlgo1);
        ASSERT_NE(m, nullptr);
        Recorder rec;
        m->method.protect(rec, t, false);
        if (!c.protect.empty()) {
            ASSERT_GE(rec.cycles.size(), c.protect.size());
            EXPECT_EQ(std::vector<C>(rec.cycles.begin(), rec.cycles.begin() + c.protect.size()), c.protect);
        }
        rec.cycles.clear();
        rec.bit = 0;
        m->method.unprotect(rec, t);
        ASSERT_GE(rec.cycles.size(), c.unprotect.size());
        EXPECT_EQ(std::vector<C>(rec.cycles.begin(), rec.cycles.begin() + c.unprotect.size()), c.unprotect);
    }
}

}  // namespace
}  // namespace fennick::test
