// HCS08 parts through background debug commands on the simulated USB
// programmers: the small-part programmer and the trim-byte record, flash
// security and its removal by mass erase.
#include "algo/mcu/hcs08_direct.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/progress.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"

namespace fennick::test {
namespace {

class Hcs08Direct : public NamedPartBench {
protected:
    void Fill(std::uint32_t start) {
        SetBufPage(0);
        std::fill(Buffer8, Buffer8 + 0x10000, 0xFF);
        for (std::uint32_t a = start; a < 0x10000; ++a) Buffer8[a] = static_cast<std::uint8_t>(a * 13 + (a >> 7));
        Buffer8[0xFFBF] = 0xFE;  // NVOPT as the part keeps it: never programmed from here
    }
};

TEST_P(Hcs08Direct, TheSmallPartRoundTripsAndSecurityHoldsUntilErase) {
    Use("MC9S08QD4");
    Fill(0xF000);
    for (int command : {kCmdErase, kCmdBlankCheck, kCmdProgram, kCmdVerify})
        ASSERT_EQ(Run(command), 1) << command << ui.LogText();
    EXPECT_TRUE(std::equal(Buffer8 + 0xF000, Buffer8 + 0xFFBF, Chip().begin() + 0xF000));
    const std::vector<std::uint8_t> image(Buffer8 + 0xF000, Buffer8 + 0x10000);
    std::fill(Buffer8 + 0xF000, Buffer8 + 0x10000, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), Buffer8 + 0xF000));

    // Security programs NVOPT secured; from the next power-up the flash
    // reads 00h and no longer verifies.
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0xFFBF] & 3, 0);
    std::copy(image.begin(), image.end(), Buffer8 + 0xF000);
    EXPECT_EQ(Run(kCmdVerify), -1);

    // Mass erase and blank check unsecure it; NVOPT is written unsecured.
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0xFFBF], 0xFE);
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// The part runs anywhere from 2.7 to 5.5 V, so a wrong programming supply
// would go unnoticed by it: the highest level any supply reaches while
// programming is the part's own.
TEST_P(Hcs08Direct, ProgrammingRunsAtThePartsOwnSupply) {
    Use("MC9S08QD4");
    Fill(0xF000);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    int topMv = 0;
    for (const auto& e : trace->Events())
        if (e.kind == sim::TraceKind::Supply) topMv = std::max(topMv, e.b);
    EXPECT_NEAR(topMv, pg.Vccp * 10, 100);
}

TEST_P(Hcs08Direct, TheTrimRecordTouchesOnlyItsTrimBytes) {
    Use("MC9S08AW16");
    SetBufPage(0);
    std::fill(Buffer8, Buffer8 + 0x10000, 0x00);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Buffer8[0xFFBE], 0x9C);
    EXPECT_TRUE(ui.LogHas("ICGTRM 0xFFBE's = 0x9c")) << ui.LogText();
    EXPECT_EQ(Buffer8[0xC000], 0x00) << "nothing but the trim is read";

    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0xFFBE], 0xFF);
    Buffer8[0xFFBE] = 0x9C;
    Buffer8[0xC000] = 0x12;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0xFFBE], 0x9C);
    EXPECT_EQ(Chip()[0xC000], 0xFF);
}

TEST_P(Hcs08Direct, AnEmptySocketFailsTheDividerCheck) {
    const DeviceEntry* dev = FindDevice("MC9S08QD4");
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(FamilyBench::Use(*dev, GetParam(), true));
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(Run(kCmdErase), -1);
}

TEST_P(Hcs08Direct, AnUnlistedRegionOrPackageIsRefusedUnpowered) {
    struct Case {
        int subAlgo, package;
    };
    for (const Case& c : {Case{2, 1006}, Case{0, 93}}) {
        auto& dev = const_cast<DeviceEntry&>(*FindDevice("MC9S08QD4"));
        const DeviceEntry kept = dev;
        dev.SubAlgo = static_cast<std::uint8_t>(c.subAlgo);
        dev.PinStyle = static_cast<std::int16_t>(c.package);
        ASSERT_TRUE(FamilyBench::Use(dev, GetParam()));
        trace->Clear();
        EXPECT_EQ(Run(kCmdRead), -1);
        EXPECT_TRUE(ui.LogHas("Wrong setting!"));
        for (const auto& e : trace->Events()) EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1);
        dev = kept;
    }
}

// ESC during the byte walk of the small part ends the read with 3.
TEST_P(Hcs08Direct, AUserBreakEndsTheWalk) {
    Use("MC9S08QD2");
    EscOnTrace esc("sAddr:");
    EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
}

INSTANTIATE_TEST_SUITE_P(Models, Hcs08Direct, ::testing::Values(4, 8));

}  // namespace
}  // namespace fennick::test
