// The JEDEC word-wide flash of the USB register models: Auto and Read end to
// end against the chip model, the erase budgets, the protection methods of
// the sector-protection dialog and of Security against the model, the
// adapter pins and schemes, and the refusals before any supply.
#include "algo/parallel/jedec_word_flash.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "algo/usb_nor_bench.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/sequencer.h"
#include "hw/hw_func.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

using ::testing::Contains;
using ::testing::IsEmpty;

class JedecWordFlash : public UsbNorBench {
protected:
    void Select(const char* name, int model = 6) { UsbNorBench::Select(name, model); }
    int Routine(const char* name) { return UsbNorBench::Routine(JedecWordFlashOptionRoutines(), name); }
    // The bus cycles (address, data word), in order.
    std::vector<std::pair<std::uint32_t, int>> BusWrites() const {
        std::vector<std::pair<std::uint32_t, int>> w;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Register && e.text.starts_with("bus write "))
                w.emplace_back(static_cast<std::uint32_t>(std::stoul(e.text.substr(10), nullptr, 16)), e.b);
        return w;
    }
    void Marks(std::initializer_list<int> groups) {
        auto m = SectorProtByte.Get();
        std::fill(m.begin(), m.end(), 0);
        for (int g : groups) m[static_cast<std::size_t>(g)] = 1;
    }
};

TEST_F(JedecWordFlash, AutoThenReadGiveBackTheInputByEachEraseAndProgramForm) {
    Select("MX29LV160BTC");
    // Chip erase; sector erase; unlock bypass with the acceleration supply.
    for (std::uint32_t flags : {0x0000u, 0x1000u, 0x2100u}) {
        SCOPED_TRACE(flags);
        CurDev.DevFlags = flags;
        std::fill(Chip().begin(), Chip().end(), 0x00);
        Range(0xFFF0, 0x1000F);  // across a 64 K boundary and a sector boundary
        ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
        for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) ASSERT_EQ(ChipWord(w), Pattern(w)) << std::hex << w;
        for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) Buffer16[w - ChipStart] = 0;
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) ASSERT_EQ(Buffer16[w - ChipStart], Pattern(w));
    }
    EXPECT_THAT(ui.trace, Contains("EraSector Start ----------------"));
    EXPECT_THAT(ui.trace, Contains(" SchNo = 0 "));
    EXPECT_THAT(trace->Errors(), IsEmpty());
}

TEST_F(JedecWordFlash, AStuckBitFailsTheVerifyAtItsAddress) {
    Select("MX29LV160BTC");
    Range(0x100, 0x13F);
    faults->stuckBitAddr = 0x123;
    faults->stuckBitMask = 0x01;
    Buffer16[0x123 - 0x100] &= 0xFFFE;
    EXPECT_EQ(Run(kCmdAuto), -1);
    EXPECT_TRUE(ui.LogHas("Verification error.")) << ui.LogText();
    EXPECT_EQ(OpState.CurAddr, 0x123u);
}

TEST_F(JedecWordFlash, TheChipErasePollsFollowSizeMakerAndSupply) {
    Select("MX29LV160BTC");
    svIdCheck.Set(0);
    struct Case {
        int mfg;
        std::uint32_t size, flags;
        const char* line;
    };
    // A Macronix part of 1 M words with the supply: 16 x 30 x 4 x 2 x 8 polls;
    // an SST part 80 polls whatever its size; a part under 64 K words still one unit.
    const Case cases[] = {{30, 0x100000, 0, "Chip Erase Time : Approximately 3072 Sec"},
                          {56, 0x100000, 0, "Chip Erase Time : Approximately 8 Sec"},
                          {2, 0x8000, 0x8000, "Chip Erase Time : Approximately 24 Sec"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CurMfgNo = c.mfg;
        CurDev.Size = c.size;
        CurDev.DevFlags = c.flags;
        ui.trace.clear();
        EXPECT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_THAT(ui.trace, Contains(c.line));
    }
}

// Every method on a part that takes it: the marked groups end protected, the
// others not, and a protected sector then refuses to program. The 1.8 V part
// takes the CE#-high unprotects of 4 and 6, the 90h verify of 5 and the 10 V
// of 6.
class JedecWordFlashProtect : public JedecWordFlash,
                              public ::testing::WithParamInterface<std::pair<const char*, int>> {};

TEST_P(JedecWordFlashProtect, TheMarkedGroupsEndProtectedAndRefuseWork) {
    Select(GetParam().first);
    SubAlgo1 = static_cast<std::uint8_t>(GetParam().second);
    if (SubAlgo1 < 4) pg.Vpp = 1200;
    Marks({1, 3});
    ASSERT_EQ(Routine("SectorProtectS29JL_46"), 1) << ui.LogText();
    Marks({});
    ASSERT_EQ(Routine("RdSecProtY2_46"), 1) << ui.LogText();
    const auto m = SectorProtByte.Get();
    for (int g = 0; g < 6; ++g) EXPECT_EQ(m[static_cast<std::size_t>(g)], g == 1 || g == 3 ? 1 : 0) << g;
    svEraseBeforePgm.Set(0);
    svIdCheck.Set(0);
    Range(0x2000, 0x200F);  // the second 8 K-word boot sector: group 1
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(ChipWord(0x2000), 0xFFFF);
}
INSTANTIATE_TEST_SUITE_P(Methods, JedecWordFlashProtect,
                         ::testing::Values(std::pair{"MX29LV160BTC", 0}, std::pair{"MX29LV160BTC", 1},
                                           std::pair{"MX29LV160BTC", 3}, std::pair{"Am29SL160CB", 4},
                                           std::pair{"Am29SL160CB", 5}, std::pair{"Am29SL160CB", 6}));

// The record's Security operation on the 1.8 V part applies the stored
// marks by its own 10 V method (6): the marked group then refuses to
// program, the one below it takes its words.
TEST_F(JedecWordFlash, SecurityAppliesTheMarksByTheTenVoltMethod) {
    Select("Am29SL160CB");
    ASSERT_EQ(SubAlgo1, 6);
    Marks({2});
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    svEraseBeforePgm.Set(0);
    svIdCheck.Set(0);
    Range(0x3000, 0x300F);  // group 2: the third boot sector, 4 K words from 0x3000
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(ChipWord(0x3000), 0xFFFF);
    Range(0x2000, 0x200F);  // group 1
    EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(0x2000), Pattern(0x2000));
}

// The same methods on a part that takes none of them fail, never pass: the
// CE#-high pulse of 4 and 6 and the 90h verify of 5 leave its groups
// protected, and 6 works at 10 V, below its VID.
TEST_F(JedecWordFlash, AMethodThePartDoesNotTakeFails) {
    for (int method : {4, 5, 6}) {
        SCOPED_TRACE(method);
        Select("MX29LV160BTC");
        SubAlgo1 = static_cast<std::uint8_t>(method);
        pg.Vpp = 1200;
        Marks({1});
        EXPECT_EQ(Routine("SectorProtectS29JL_46"), -1) << ui.LogText();
    }
}

TEST_F(JedecWordFlash, SecurityWithoutMarksLeavesEveryGroupUnprotected) {
    Select("MX29LV160BTC");
    Marks({0, 2});
    ASSERT_EQ(Routine("SectorProtectS29JL_46"), 1);
    Marks({});
    EXPECT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    svEraseBeforePgm.Set(0);
    svIdCheck.Set(0);
    Range(0x0, 0xF);  // group 0
    EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t w = 0; w <= 0xF; ++w) EXPECT_EQ(ChipWord(w), Pattern(w));
}

// The slow form works at 10 V whatever the supply says.
TEST_F(JedecWordFlash, TheSlowMethodSetsItsOwnLevel) {
    Select("MX29LV160BTC");
    SubAlgo1 = 6;
    pg.Vpp = 1200;
    Marks({});
    trace->Clear();
    Routine("SectorProtectS29JL_46");
    std::vector<int> levels;
    for (const auto& e : trace->Events())
        if (e.kind == sim::TraceKind::Supply) levels.push_back(e.b);
    EXPECT_THAT(levels, Contains(10000));
    EXPECT_THAT(levels, Contains(12000));
}

TEST_F(JedecWordFlash, TheSamsungBankPartsVerifyTheUnprotectWhereTheirDataSheetsSay) {
    Select("MX29LV160BTC");
    CurMfgNo = 46;
    Marks({});
    struct Case {
        const char* name;
        std::pair<std::uint32_t, int> verify;
    };
    const Case cases[] = {{"K8P3215UQB", {0x42, 0x40}}, {"K8D3216UBC", {0x02, 0x40}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurDevName = c.name;
        trace->Clear();
        Routine("SectorProtectS29JL_46");
        const auto w = BusWrites();
        EXPECT_THAT(w, Contains(c.verify));
        EXPECT_THAT(w, Contains(std::pair<std::uint32_t, int>(0x42, 0x60)));  // the unprotect pulse
    }
}

// The part with ids DDDAh/227Eh gets a pulse of the supply-control register
// before its first protect pass, no other part; the supply goes onto the
// reset pin after it.
TEST_F(JedecWordFlash, TheResetPinProtectPulsesRegister5ForItsOnePart) {
    Select("MX29LV160BTC");
    Marks({});
    for (bool quirk : {false, true}) {
        SCOPED_TRACE(quirk);
        pg.MfgId = quirk ? 0xDDDA : 0xC2;
        pg.DevId = quirk ? 0x227E : 0x2249;
        trace->Clear();
        Routine("SectorProtectS29JL_46");
        std::vector<int> seq;  // register 5 values, and -1 for the supply onto pin 12
        for (const auto& e : trace->Events()) {
            if (e.kind == sim::TraceKind::Register && e.a == 5 && e.b != 0) seq.push_back(e.b);  // 0: the reset
            if (e.kind == sim::TraceKind::Switch && e.a == 12 && e.b && e.text.find("vpp") != std::string::npos)
                seq.push_back(-1);
        }
        const auto firstSupply = std::find(seq.begin(), seq.end(), -1);
        ASSERT_NE(firstSupply, seq.end());
        // The power-up's own 54, 55, then the quirk's.
        const std::vector<int> before(seq.begin(), firstSupply);
        EXPECT_EQ(before, quirk ? (std::vector<int>{54, 55, 54, 55}) : (std::vector<int>{54, 55}));
    }
}

TEST_F(JedecWordFlash, UnknownMethodsPinsAndSchemesTouchNothing) {
    Select("MX29LV160BTC");
    // A method number without a method: not available.
    SubAlgo1 = 7;
    trace->Clear();
    EXPECT_EQ(Routine("SectorProtectS29JL_46"), 0);
    EXPECT_FALSE(AnySwitchOn());
    // Adapter 55 defines no protection pins: refused before any supply.
    SubAlgo1 = 0;
    CurDev.AdtNo = 55;
    trace->Clear();
    EXPECT_EQ(Routine("SectorProtectS29JL_46"), -1);
    EXPECT_FALSE(AnySwitchOn());
    // A catalogue download number 386 in a package without a scheme.
    CurDev.AdtNo = 0;
    CurDevEntry.DownNo = 386;
    CurDev.PinStyle = 239;  // 40 pins
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
    EXPECT_FALSE(AnySwitchOn());
    // Sector erase of a part whose sub-algorithm has no sector layout.
    Select("MX29LV160BTC");
    svIdCheck.Set(0);
    CurDev.DevFlags = 0x1000;
    SubAlgo = 250;  // past the layout table
    trace->Clear();
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_FALSE(AnySwitchOn());
}

TEST_F(JedecWordFlash, AdapterPinsAndSchemes) {
    Select("MX29LV160BTC");
    struct Case {
        std::uint32_t adapter, downNo;
        const char* name;
        Socket46 socket;
    };
    const Case cases[] = {
        {0, 74, "MX29LV160BTC", {7, 28, 26, 12, 0}},    {27, 74, "MX29LV160BTC", {7, 28, 26, 12, 1}},
        {80, 295, "MX29LV160BTC", {43, 16, 14, 46, 1}}, {80, 23, "MX29LV160BTC", {43, 16, 14, 0, 0}},
        {80, 74, "MSP55LV256", {43, 16, 14, 0, 1}},     {215, 74, "MX29LV160BTC", {43, 16, 14, 3, 2}},
        {92, 74, "MX29LV160BTC", {7, 28, 0, 11, 3}},    {107, 74, "MX29LV160BTC", {33, 0, 0, 26, 6}},
        {162, 74, "MX29LV160BTC", {35, 0, 0, 2, 7}},    {348, 74, "MX29LV160BTC", {35, 24, 6, 15, 3}},
        {55, 74, "MX29LV160BTC", {0, 0, 0, 0, 5}},      {0, 23, "MX26L6420MC", {7, 28, 26, 12, 1}},
        {0, 23, "MX29LV160BTC", {7, 28, 26, 12, 0}},    {0, 74, "MX29LV128DBTC", {7, 28, 26, 12, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adapter);
        CurDev.AdtNo = c.adapter;
        CurDevEntry.DownNo = c.downNo;
        CurDevName = c.name;
        const Socket46 s = JedecWordSocket();
        EXPECT_EQ((std::vector{s.a9, s.oe, s.ce, s.reset, s.scheme}),
                  (std::vector{c.socket.a9, c.socket.oe, c.socket.ce, c.socket.reset, c.socket.scheme}));
    }
}

// A word that never finishes in the last stretch of the range fails the
// program: the polling latch is read once more after the loop.
TEST_F(JedecWordFlash, AWordThatNeverFinishesAtTheEndFailsTheProgram) {
    Select("MX29LV160BTC");
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    std::fill(Chip().begin(), Chip().end(), 0xFF);
    Range(0x100, 0x13F);
    faults->chipNeverReadyFrom = 2 * 0x13F;
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
}

}  // namespace
}  // namespace fennick::test
