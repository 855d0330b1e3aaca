#include <gmock/gmock.h>

#include <utility>
#include <vector>

#include "algo/parallel/jedec_boot16_engine.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/operations.h"
#include "engine/sequencer.h"
#include "hw/family_bench.h"

namespace fennick::test {
namespace {

using ::testing::IsEmpty;

// Word-wide boot-block flash (algorithm 41) and the sector protection of
// algorithm 52 on the simulated Yorvane-III's parallel-bus engine.
class JedecBoot16Engine : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        const DeviceEntry* dev = FindDevice("AT49F1025");
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, 8)) << ui.LogText();
        prog = usb;
        svIdCheck.Set(1);
        svEraseBeforePgm.Set(1);
        AutoMask.Set(kAutoWordSet | kAutoErase | kAutoBlank | kAutoProgram | kAutoVerify);
        Range(0x1FF0, 0x200F);
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = 0;
        BufEnd = 2 * (ChipEnd - ChipStart) + 1;
        for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) Buffer16[w - ChipStart] = Pattern(w);
    }
    static std::uint16_t Pattern(std::uint32_t w) { return static_cast<std::uint16_t>((w - ChipStart) * 0x9E37u + 0x1234u); }
    std::uint16_t ChipWord(std::uint32_t w) {
        auto& m = prog->board().Sock().chip->Array();
        return static_cast<std::uint16_t>(m[2 * w] | m[2 * w + 1] << 8);
    }
    int Routine(const char* name) {
        for (auto& [n, r] : JedecBoot16OptionRoutines())
            if (std::string_view(n) == name) return r();
        return 0;
    }
    std::vector<std::pair<std::uint32_t, int>> BusWrites() {
        std::vector<std::pair<std::uint32_t, int>> w;
        for (const auto& e : prog->trace().Events())
            if (e.kind == sim::TraceKind::Register && e.text.starts_with("bus write "))
                w.emplace_back(static_cast<std::uint32_t>(std::stoul(e.text.substr(10), nullptr, 16)), e.b & 0xFF);
        return w;
    }
    sim::UsbProgrammer* prog = nullptr;
};

TEST_F(JedecBoot16Engine, AutoThenReadGiveBackTheInputByEngineAndBySoftwareCycles) {
    for (int sub : {0, 2}) {
        SCOPED_TRACE(sub);
        SubAlgo1 = static_cast<std::uint8_t>(sub);
        auto& m = prog->board().Sock().chip->Array();
        std::fill(m.begin(), m.end(), 0x00);
        Range(0x1FF0, 0x200F);
        ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
        EXPECT_FALSE(prog->board().AnySupplyOn());
        for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) ASSERT_EQ(ChipWord(w), Pattern(w)) << std::hex << w;
        for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) Buffer16[w - ChipStart] = 0;
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) ASSERT_EQ(Buffer16[w - ChipStart], Pattern(w));
    }
    EXPECT_THAT(Errors(*prog), IsEmpty());
}

TEST_F(JedecBoot16Engine, TheLockoutIsWrittenAndReadAndThenRefusesTheBootBlock) {
    ASSERT_EQ(Routine("RdBootBlockY3_41"), 1);
    EXPECT_TRUE(ui.LogHas("Boot block lockout disabled.")) << ui.LogText();
    prog->trace().Clear();
    ASSERT_EQ(Routine("PgmBootBlockY3_41"), 1);
    const std::vector<std::pair<std::uint32_t, int>> lockout{{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80},
                                                             {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x40}};
    EXPECT_EQ(BusWrites(), lockout);
    ASSERT_EQ(Routine("RdBootBlockY3_41"), 1);
    EXPECT_TRUE(ui.LogHas("Boot block lockout enabled.")) << ui.LogText();
    svEraseBeforePgm.Set(0);
    Range(0x10, 0x1F);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(ChipWord(0x10), 0xFFFF);
    EXPECT_FALSE(prog->board().AnySupplyOn());
}

TEST_F(JedecBoot16Engine, TheSectorDialogReadOnlyReadsAndItsWriteProtectsTheMarkedGroups) {
    auto marks = SectorProtByte.Get();
    std::fill(marks.begin(), marks.end(), 0);
    marks[1] = 1;
    ASSERT_EQ(Routine("SecProtCbY3"), 1) << ui.LogText();
    EXPECT_FALSE(prog->board().AnySupplyOn());
    // The Read writes nothing and changes no mark but by what it reads.
    marks[0] = 1;
    marks[1] = 0;
    prog->trace().Clear();
    ASSERT_EQ(Routine("RdSecProtY3_52"), 1) << ui.LogText();
    EXPECT_TRUE(BusWrites().empty());
    EXPECT_EQ(marks[0], 0);
    EXPECT_EQ(marks[1], 1);
    EXPECT_FALSE(prog->board().AnySupplyOn());
}

TEST(JedecBoot16Pins, MapsByPackage) {
    EXPECT_EQ(BootBlock16PinMap(44, true)->C(kCtrlCe), 5);
    EXPECT_EQ(BootBlock16PinMap(44, false)->C(kCtrlReset), 46);
    EXPECT_EQ(BootBlock16PinMap(40, false)->Addr[8], 43);
    EXPECT_FALSE(BootBlock16PinMap(32, false));
}

}  // namespace
}  // namespace fennick::test
