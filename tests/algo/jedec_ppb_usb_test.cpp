// The word-wide NOR flash with PPB and DPB protection on the USB register
// models: Auto and Read end to end against the chip model through the
// word-wide configuration, the secured silicon sector after the array, the
// protection routines of the sector-protection dialog, the refusals before
// any supply, and the page steps beside those of the bus-engine twin.
#include "algo/parallel/jedec_ppb_engine.h"
#include "algo/parallel/jedec_ppb_usb.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/sequencer.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

using ::testing::Contains;
using ::testing::IsEmpty;

class JedecPpbUsb : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
    }
    void Select(const char* name, int model = 6) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        svIdCheck.Set(1);
        svEraseBeforePgm.Set(1);
        AutoMask.Set(kAutoWordSet | kAutoErase | kAutoBlank | kAutoProgram | kAutoVerify);
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = 0;
        BufEnd = 2 * (ChipEnd - ChipStart) + 1;
        for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) Buffer16[w - ChipStart] = Pattern(w);
    }
    static std::uint16_t Pattern(std::uint32_t w) { return static_cast<std::uint16_t>(w * 0x9E37u + 0x1234u); }
    std::uint16_t ChipWord(std::uint32_t w) { return static_cast<std::uint16_t>(Chip()[2 * w] | Chip()[2 * w + 1] << 8); }
    int Routine(const char* name) {
        auto all = JedecPpbUsbOptionRoutines();
        for (auto& e : JedecPpbOptionRoutines()) all.push_back(e);
        for (auto& [n, fn] : all)
            if (std::string_view(n) == name) {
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
    // The bus cycles (address, low data byte), in order.
    std::vector<std::pair<std::uint32_t, int>> BusWrites() const {
        std::vector<std::pair<std::uint32_t, int>> w;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Register && e.text.starts_with("bus write "))
                w.emplace_back(static_cast<std::uint32_t>(std::stoul(e.text.substr(10), nullptr, 16)), e.b & 0xFF);
        return w;
    }
    // The polling commands the register logic took.
    int PollCommands() const {
        int n = 0;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Register && e.text == "polling command") ++n;
        return n;
    }
    bool AnySwitchOn() const {
        return std::any_of(trace->Events().begin(), trace->Events().end(),
                           [](const sim::TraceEvent& e) { return e.kind == sim::TraceKind::Switch && e.b; });
    }
};

TEST_F(JedecPpbUsb, AutoThenReadGiveBackTheInputByBufferAndWordProgramAndWithTheDpbsCleared) {
    Select("S29GL064N");
    for (std::uint32_t flags : {0x0400u, 0x2400u, 0x1400u}) {
        SCOPED_TRACE(flags);
        CurDev.DevFlags = flags;
        std::fill(Chip().begin(), Chip().end(), 0x00);
        Range(0xFFF0, 0x1000F);  // across the sector boundary
        ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
        for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) ASSERT_EQ(ChipWord(w), Pattern(w)) << std::hex << w;
        for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) Buffer16[w - ChipStart] = 0;
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) ASSERT_EQ(Buffer16[w - ChipStart], Pattern(w));
    }
    // The row's own download number is not 337: an adapter-less 48-pin part takes scheme 4.
    EXPECT_THAT(ui.trace, Contains("DownNo:337 SchNo:4 Page:16"));
    EXPECT_THAT(trace->Errors(), IsEmpty());
}

TEST_F(JedecPpbUsb, AStuckBitFailsTheVerifyAtItsAddress) {
    Select("S29GL064N");
    Range(0x100, 0x13F);
    faults->stuckBitAddr = 0x123;
    faults->stuckBitMask = 0x01;
    Buffer16[0x123 - 0x100] &= 0xFFFE;
    EXPECT_EQ(Run(kCmdAuto), -1);
    EXPECT_TRUE(ui.LogHas("Verification error.")) << ui.LogText();
    EXPECT_EQ(OpState.CurAddr, 0x123u);
}

TEST_F(JedecPpbUsb, TheSecuredSiliconSectorFollowsTheArray) {
    Select("S29GL064S");
    const std::uint32_t main = 0x400000;
    std::fill(Chip().begin(), Chip().end(), 0xFF);
    Range(main - 0x80, main + 0x7F);  // the array's last 128 words, then the sector
    svEraseBeforePgm.Set(0);
    AutoMask.Set(kAutoWordSet | kAutoBlank | kAutoProgram | kAutoVerify);
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) ASSERT_EQ(ChipWord(w), Pattern(w)) << std::hex << w;
    EXPECT_EQ(ChipWord(0), 0xFFFF) << "the sector's words went to the array";
    EXPECT_THAT(ui.trace, Contains("EnterSecuredSilicon"));
    EXPECT_THAT(ui.trace, Contains("ExitSecuredSilicon"));
    for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) Buffer16[w - ChipStart] = 0;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) ASSERT_EQ(Buffer16[w - ChipStart], Pattern(w)) << std::hex << w;
    // A sector word that does not read back fails, with the sector named.
    Chip()[2 * main + 6] = 0x00;
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("Secured Silicon Sector")) << ui.LogText();
}

TEST_F(JedecPpbUsb, TheDialogProgramsThePpbsOfTheMarkedGroupsAndTheyRefuseWork) {
    Select("S29GL064N");
    auto marks = SectorProtByte.Get();
    std::fill(marks.begin(), marks.end(), 0);
    marks[1] = marks[5] = 1;
    ASSERT_EQ(Routine("SectorUnProtectPPB2"), 1) << ui.LogText();
    EXPECT_THAT(ui.trace, Contains("-- SectorUnProtectPPB() --"));
    EXPECT_THAT(ui.trace, Contains("-- SectorProtectPPB(1) -- 2"));
    std::fill(marks.begin(), marks.end(), 0);
    ASSERT_EQ(Routine("RdSecProtY2_396"), 1) << ui.LogText();
    for (int g = 0; g < 8; ++g) EXPECT_EQ(marks[g], g == 1 || g == 5 ? 1 : 0) << g;
    svEraseBeforePgm.Set(0);
    svIdCheck.Set(0);
    Range(0x8000, 0x800F);  // sector 1
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(ChipWord(0x8000), 0xFFFF);
}

TEST_F(JedecPpbUsb, TheSolidBitsCanOnlyBeAddedAndAFailedBitFailsTheWrite) {
    Select("S29GL064N");
    CurDev.DevFlags = 0x1400;
    auto marks = SectorProtByte.Get();
    std::fill(marks.begin(), marks.end(), 0);
    marks[2] = 1;
    ASSERT_EQ(Routine("SectorUnProtectPPB2"), 1) << ui.LogText();
    std::fill(marks.begin(), marks.end(), 0);
    ASSERT_EQ(Routine("SectorUnProtectPPB2"), 1) << ui.LogText();
    ASSERT_EQ(Routine("RdSecProtY2_396"), 1);
    EXPECT_EQ(marks[2], 1) << "never cleared";
    // One group whose bit program never ends (each of its 25 tries waits out
    // the toggle wait): the write fails.
    marks[2] = 0;
    marks[3] = 1;
    faults->chipNeverReady = true;
    EXPECT_EQ(Routine("SectorUnProtectPPB2"), -1);
}

// Without the PPB flag the 12 V methods run with the supply on socket pin 2;
// this part does not answer them, and the failed write leaves every supply off.
TEST_F(JedecPpbUsb, TheHighVoltageMethodsUseSocketPin2AndAFailureStillPowersDown) {
    Select("S29GL064N");
    CurDev.DevFlags = 0;
    pg.Vpp = 1200;
    auto marks = SectorProtByte.Get();
    std::fill(marks.begin(), marks.end(), 0);
    trace->Clear();
    EXPECT_EQ(Routine("SectorUnProtectPPB2"), -1);
    EXPECT_THAT(ui.trace, Contains("Protect Block:   0 Addr:        0h"));
    const auto& ev = trace->Events();
    EXPECT_TRUE(std::any_of(ev.begin(), ev.end(), [](const sim::TraceEvent& e) {
        return e.kind == sim::TraceKind::Switch && e.a == 2 && e.b && e.text.find("vpp") != std::string::npos;
    }));
}

TEST_F(JedecPpbUsb, TimeOutAbortAndRefusalsLeaveTheSocketUnpowered) {
    Select("S29GL064N");
    svIdCheck.Set(0);
    faults->chipNeverReady = true;
    EXPECT_EQ(Run(kCmdErase), -1);
    {
        struct EscOnProgress : RecordingFrontend {
            void SetProgress(int percent) override {
                RecordingFrontend::SetProgress(percent);
                if (percent > 0 && !pressed) AbortReq = pressed = 1;
            }
            int pressed = 0;
        } esc;
        esc.answers.assign(8, true);
        EXPECT_EQ(Run(kCmdErase), 3) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break")) << esc.LogText();
    }
    faults->chipNeverReady = false;
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    // A page mode the family lacks: nothing switched on.
    SubAlgo1 = 4;
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_FALSE(AnySwitchOn());
    const auto w = BusWrites();  // the programmer's reset clears the data register: no command
    EXPECT_TRUE(std::none_of(w.begin(), w.end(), [](const auto& c) { return c.second == 0xAA; }));
}

TEST_F(JedecPpbUsb, SchemesByPackageAdapterAndName) {
    Select("S29GL064N");
    struct Case {
        std::uint32_t algo, downNo;
        int pinStyle;
        std::uint32_t adapter;
        int devId;
        int scheme;
    };
    // Pin styles: 228 the 48-pin TSOP.
    const Case cases[] = {
        {396, 337, 228, 0, 0x227E, 0}, {396, 338, 228, 56, 0x227E, 1}, {396, 338, 228, 203, 0x227E, 2},
        {396, 338, 228, 99, 0x227E, 4}, {42, 337, 228, 0, 0xF9, 4},   {42, 337, 228, 0, 0x22, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scheme);
        CurDevEntry.Algo = c.algo;
        CurDevEntry.DownNo = c.downNo;
        CurDev.PinStyle = c.pinStyle;
        CurDev.AdtNo = c.adapter;
        pg.DevId = c.devId;
        EXPECT_EQ(JedecPpbUsbScheme(), c.scheme);
    }
}

TEST(JedecPpbUsbTimings, OneByteAtLowVccElseTwoByTheFlag) {
    using T = std::vector<std::pair<int, int>>;
    EXPECT_EQ(JedecPpbUsbTimings(24, true), (T{{0xE402, 65}}));
    EXPECT_EQ(JedecPpbUsbTimings(33, false), (T{{0xE402, 20}, {0xE425, 40}}));
    EXPECT_EQ(JedecPpbUsbTimings(33, true), (T{{0xE402, 50}, {0xE425, 60}}));
}

// The same page on the USB register logic and on the bus engine: each its
// own poll (the logic's DQ7 wait after the page, the engine's register 122),
// the same command and data cycles.
TEST_F(JedecPpbUsb, ThePageStepsOfEachTransportStayTheirOwn) {
    const std::vector<std::pair<std::uint32_t, int>> head{{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x20, 0x25}, {0x20, 15}};
    for (int model : {6, 8}) {
        SCOPED_TRACE(model);
        Select("S29GL064N", model);
        svEraseBeforePgm.Set(0);
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(0);
        svIdCheck.Set(0);
        Range(0x20, 0x2F);
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        const auto w = BusWrites();
        const auto at = std::search(w.begin(), w.end(), head.begin(), head.end());
        ASSERT_NE(at, w.end());
        const std::vector page(at + static_cast<long>(head.size()), w.end());
        ASSERT_GE(page.size(), 17u);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(page[static_cast<std::size_t>(i)], (std::pair<std::uint32_t, int>(0x20u + i, Pattern(0x20u + i) & 0xFF)));
        EXPECT_EQ(page[16], (std::pair<std::uint32_t, int>(0x2F, 0x29)));
        // The register logic's DQ7 wait; the engine polls by its own register.
        EXPECT_EQ(PollCommands() > 0, model == 6);
        for (std::uint32_t a = 0x20; a <= 0x2F; ++a) EXPECT_EQ(ChipWord(a), Pattern(a));
    }
}

}  // namespace
}  // namespace fennick::test
