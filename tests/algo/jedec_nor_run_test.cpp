#include <gmock/gmock.h>

#include <vector>

#include "algo/parallel/jedec_nor_engine.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/operations.h"
#include "engine/sequencer.h"
#include "hw/family_bench.h"
#include "hw/link_state.h"

namespace fennick::test {
namespace {

using ::testing::Contains;
using ::testing::IsEmpty;

// A 2 MB 16-bit NOR flash (MX29LV160B, bottom boot) on the simulated
// Yorvane-III's parallel-bus engine, through the family's record and the
// sequencer.
constexpr int kLogic = 74;

class JedecNorRun : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        Select("MX29LV160BTC");
        // A range across the 64 K-word boundary, starting inside a sector.
        Range(0xFFF0, 0x1000F);
    }
    void Select(const char* name) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, 8)) << ui.LogText();
        prog = usb;
        CurDev.DevFlags = 0;
        svIdCheck.Set(1);
        svEraseBeforePgm.Set(1);
        AutoMask.Set(kAutoWordSet | kAutoErase | kAutoBlank | kAutoProgram | kAutoVerify);
    }
    // The range's first word is the buffer's first.
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = 0;
        BufEnd = 2 * (ChipEnd - ChipStart) + 1;
        Fill();
    }

    // The word the buffer holds for a device word of the range.
    static std::uint16_t Pattern(std::uint32_t word) {
        return static_cast<std::uint16_t>((word - ChipStart) * 0x9E37u + 0x1234u);
    }
    void Fill() {
        for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) Buffer16[w - ChipStart] = Pattern(w);
    }
    std::uint16_t ChipWord(std::uint32_t w) {
        auto& m = prog->board().Sock().chip->Array();
        return static_cast<std::uint16_t>(m[2 * w] | m[2 * w + 1] << 8);
    }
    std::uint16_t BufWord(std::uint32_t w) { return Buffer16[w - ChipStart]; }
    int Routine(const char* name) {
        for (auto& [n, r] : JedecNorOptionRoutines())
            if (std::string_view(n) == name) return r();
        return 0;
    }

    sim::UsbProgrammer* prog = nullptr;
};

TEST_F(JedecNorRun, AutoThenReadGiveBackTheInputAndTheChipHoldsIt) {
    // Plain program cycles and chip erase, unlock bypass, erase by sector.
    for (std::uint32_t flags : {0x0000u, 0x0100u, 0x1000u}) {
        SCOPED_TRACE(flags);
        CurDev.DevFlags = flags;
        auto& m = prog->board().Sock().chip->Array();
        std::fill(m.begin(), m.end(), 0x00);
        Fill();
        ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
        EXPECT_TRUE(ui.LogHas("Verification ok.")) << ui.LogText();
        EXPECT_EQ(prog->LogicNumber(), kLogic);
        EXPECT_FALSE(prog->board().AnySupplyOn());
        for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) ASSERT_EQ(ChipWord(w), Pattern(w)) << std::hex << w;
        EXPECT_EQ(ChipWord(ChipStart - 1), 0xFFFF) << "erased, not programmed";
        EXPECT_EQ(ChipWord(ChipEnd + 1), 0xFFFF);

        for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) Buffer16[w - ChipStart] = 0;
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) ASSERT_EQ(BufWord(w), Pattern(w)) << std::hex << w;
    }
    EXPECT_THAT(Errors(*prog), IsEmpty());
}

TEST_F(JedecNorRun, TheOtherTsop48PartsAreProgrammedUpToTheirLastWord) {
    // The 128 Mbit part takes A22 on pin 15, the others RY/BY#; the words at
    // the top of the part show a line on the wrong pin.
    struct Case {
        const char* name;
        int mfgNo;
        std::uint32_t words;
        int subAlgo;
        std::uint16_t mfgId, devId;
    };
    const Case cases[] = {
        {"MX29LV128DB", 30, 0x800000, 101, 0xC2, 0x227A},
        {"S29JL032H", 100, 0x200000, 75, 0x01, 0x227E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.name);
        EXPECT_EQ(CurMfgNo, c.mfgNo);
        EXPECT_EQ(CurDev.Size, c.words);
        EXPECT_EQ(SubAlgo, c.subAlgo);
        EXPECT_EQ(pg.MfgId, c.mfgId);
        EXPECT_EQ(pg.DevId, c.devId);
        CurDev.DevFlags = 0x1000;  // the top sector only
        Range(c.words - 0x10, c.words - 1);
        ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
        for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) ASSERT_EQ(ChipWord(w), Pattern(w)) << std::hex << w;
        EXPECT_EQ(ChipWord(ChipStart - c.words / 2), 0xFFFF) << "nothing written half a part lower";
    }
}

TEST_F(JedecNorRun, AWrongIdentifierStopsBeforeProgramming) {
    prog->faults().wrongId = true;
    ui.answers.push_back(true);  // stop at the signature question
    EXPECT_EQ(Run(kCmdAuto), -1);
    EXPECT_EQ(ChipWord(ChipStart), 0xFFFF);
    EXPECT_FALSE(prog->board().AnySupplyOn());
}

TEST_F(JedecNorRun, AWordThatFailsInTheLastStretchFailsTheProgram) {
    // Programming a 1 over a 0: the part never finishes, the engine's polling
    // latches the error on the last word, past every progress point.
    svVfyAfterPgm.Set(0);
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    prog->board().Sock().chip->Array()[2 * ChipEnd] = 0x00;
    Buffer16[ChipEnd - ChipStart] = 0xFF01;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Program error.")) << ui.LogText();
    EXPECT_FALSE(prog->board().AnySupplyOn());
}

TEST_F(JedecNorRun, BlankWordsAreNeverWritten) {
    // Over cells that hold 0, a write of FFFFh would never finish.
    svVfyAfterPgm.Set(0);
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    auto& m = prog->board().Sock().chip->Array();
    std::fill(m.begin(), m.end(), 0x00);
    for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) Buffer16[w - ChipStart] = 0xFFFF;
    Buffer16[3] = 0x0000;
    EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(ChipStart), 0x0000);
    EXPECT_THAT(Errors(*prog), IsEmpty());
}

TEST_F(JedecNorRun, EraseByChipOrBySectorAndAPartThatNeverFinishes) {
    auto& m = prog->board().Sock().chip->Array();
    std::fill(m.begin(), m.end(), 0x00);
    CurDev.DevFlags = 0x1000;  // the sectors of the range: 0x8000-0xFFFF and 0x10000-0x17FFF words
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(0x8000), 0xFFFF);
    EXPECT_EQ(ChipWord(0x17FFF), 0xFFFF);
    EXPECT_EQ(ChipWord(0x7FFF), 0x0000) << "the sector before the range keeps its data";
    EXPECT_EQ(ChipWord(0x18000), 0x0000);

    CurDev.DevFlags = 0;
    CurDev.Size = 0x8000;  // a part below 64 K cells still gets an erase budget
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(0), 0xFFFF);

    prog->faults().chipNeverReady = true;
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_TRUE(ui.LogHas("Erase error.")) << ui.LogText();
    EXPECT_FALSE(prog->board().AnySupplyOn());
}

TEST_F(JedecNorRun, AChipEraseThatNeverFinishesIsGivenUpAfterItsBudget) {
    // Tries of one status read each, the last one traced with its number.
    // The two dies side by side take commands the part in the socket does
    // not know; only their budget is looked at.
    struct Case {
        const char* name;
        int mfgNo;
        const char* budget;
        const char* lastTry;
    };
    const Case cases[] = {
        {"SST39VF1601", 56, "Chip Erase Time : Approximately 0 Sec", "799 0x"},
        {"MSP55LV128", 100, "Chip Erase Time : Approximately 160 Sec", "159999 0x"},
        {"MSP55LV256", 100, "Chip Erase Time : Approximately 1 Sec", nullptr},
    };
    ui.traceVisible = true;
    prog->faults().chipNeverReady = true;
    svIdCheck.Set(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurDevName = CurDevEntry.Name = c.name;
        CurMfgNo = c.mfgNo;
        ui.trace.clear();
        const int r = Run(kCmdErase);
        EXPECT_THAT(ui.trace, Contains(c.budget));
        if (c.lastTry) {
            EXPECT_EQ(r, -1);
            EXPECT_THAT(ui.trace, Contains(::testing::StartsWith("0 0x")));
            EXPECT_THAT(ui.trace, Contains(::testing::StartsWith(c.lastTry)));
        }
        EXPECT_FALSE(prog->board().AnySupplyOn());
    }
}

TEST_F(JedecNorRun, ASectorThatNeverFinishesIsGivenUpAfter600ReadsOneMillisecondApart) {
    ui.traceVisible = true;
    CurDev.DevFlags = 0x1000;
    prog->faults().chipNeverReady = true;
    const std::uint64_t start = prog->board().NowUs();
    EXPECT_EQ(Run(kCmdErase), -1);
    const std::uint64_t waited = prog->board().NowUs() - start;
    EXPECT_THAT(ui.trace, Contains(::testing::StartsWith("00008000 600 ")));
    EXPECT_THAT(ui.trace, ::testing::Not(Contains(::testing::StartsWith("00008000 601 "))));
    EXPECT_THAT(ui.trace, Contains(::testing::MatchesRegex("00008000 600 [0-9a-f]{4}")));
    // 600 ms of waits, plus the reads' own round trips on the link (about
    // 1 ms each) and the identifier check and power sequences around them.
    EXPECT_GE(waited, 600'000u);
    EXPECT_LT(waited, 1'800'000u);
    EXPECT_FALSE(prog->board().AnySupplyOn());
}

TEST_F(JedecNorRun, TheDialogRoutinesSetAndReadTheProtection) {
    auto marks = SectorProtByte.Get();
    std::fill(marks.begin(), marks.end(), 0);
    marks[1] = marks[4] = marks[34] = 1;
    const std::vector<std::uint8_t> wanted(marks.begin(), marks.begin() + 35);
    ASSERT_EQ(Routine("SecUnProtect29LVY3"), 1) << ui.LogText();
    EXPECT_FALSE(prog->board().AnySupplyOn());
    std::fill(marks.begin(), marks.end(), 0);
    ASSERT_EQ(Routine("RdSecProtY3_46"), 1) << ui.LogText();
    EXPECT_EQ(std::vector<std::uint8_t>(marks.begin(), marks.begin() + 35), wanted);

    // Group 4 (words 0x8000-0xFFFF) now refuses the first words of the range.
    svEraseBeforePgm.Set(0);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(ChipWord(ChipStart), 0xFFFF);
    EXPECT_THAT(Errors(*prog), IsEmpty());
}

TEST_F(JedecNorRun, PollingModeFollowsTheDeviceNotThePreviousOne) {
    ui.traceVisible = true;
    CurDev.PollMode = 17;
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    EXPECT_THAT(ui.trace, Contains("lcPollingMode:bmPolToggle"));
    ui.trace.clear();
    CurDev.PollMode = 3;
    ASSERT_EQ(Run(kCmdBlankCheck), 1);
    EXPECT_THAT(ui.trace, Contains("lcPollingMode:bmPolD7"));
}

class JedecNorCatalogue : public FamilyBench {};

TEST_F(JedecNorCatalogue, EveryPartTheFamilyTellsApartIsSelectableAndHasAPinMap) {
    for (const char* name : {"MSP55LV128", "MSP55LV256", "MX26L6420", "MX29LV160BTC", "Am29F400BB", "MX29LV128DB",
                             "MX29LV320BTC", "MX29LV640BTC", "S29JL032H", "Am29BL802CB"}) {
        SCOPED_TRACE(name);
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr);
        EXPECT_EQ(dev->Algo, kAlgoJedecNor);
        const PinInfoRow& package = PinInfo(dev->PinStyle);
        const auto map = JedecNorPinMap(package.PinCount, name);
        ASSERT_TRUE(map);
        // No supply of the package lands on a signal of the map.
        std::vector<int> signals(map->Addr.begin(), map->Addr.end());
        signals.insert(signals.end(), map->Data.begin(), map->Data.end());
        signals.insert(signals.end(), map->Ctrl.begin(), map->Ctrl.end());
        for (std::string_view list : {package.VccSocketPins, package.GndSocketPins}) {
            EXPECT_FALSE(list.empty());
            for (std::size_t at = 0; at < list.size();) {
                const std::size_t comma = std::min(list.find(',', at), list.size());
                const int pin = std::stoi(std::string(list.substr(at, comma - at)));
                EXPECT_THAT(signals, ::testing::Not(Contains(pin))) << "supply on socket pin " << pin;
                at = comma + 1;
            }
        }
    }
}

TEST(JedecNorPins, MapsByPackageAndName) {
    struct Case {
        int pins;
        const char* name;
        int a18, ryBy, a19, we;
    };
    const Case cases[] = {
        {44, "Am29F400BB", 3, 4, 0, 45},     {44, "Am29F200BT", 4, 3, 0, 45},      {44, "MX29LV160BMC", 4, 255, 45, 46},
        {48, "MX29LV160BTC", 16, 15, 9, 11}, {48, "Am29LV800BB", 16, 255, 15, 11}, {56, "Am29BL802CB", 16, 15, 9, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto m = JedecNorPinMap(c.pins, c.name);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->Addr[18], c.a18);
        EXPECT_EQ(m->C(kCtrlRyBy), c.ryBy);
        EXPECT_EQ(m->Addr[19], c.a19);
        EXPECT_EQ(m->C(kCtrlWe), c.we);
        EXPECT_TRUE(ParPinMapValid(*m));
    }
    EXPECT_EQ(JedecNorPinMap(44, "MSP55LV128")->C(kCtrlReset), kParNoCtrl);
    EXPECT_FALSE(JedecNorPinMap(56, "Am29LV400"));
    EXPECT_FALSE(JedecNorPinMap(32, "Am29F010"));
}

}  // namespace
}  // namespace fennick::test
