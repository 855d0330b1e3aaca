// AT17-type configuration PROMs on a simulated USB programmer, through the
// catalogue and the sequencer: the array in configuration mode, pages
// through the two-wire programming mode, the option fuses.
#include <gmock/gmock.h>

#include <string>

#include "algo/serial/at17_usb.h"
#include "buffer/device_buffer.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/usb/usb_transport.h"
#include "hw/family_bench.h"
#include "sim/chips/at17_prom.h"

namespace fennick::test {
namespace {

class At17Usb : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
        svInsertTest.Set(1);
        svIdCheck.Set(1);
    }
    void Part(const std::string& name) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, 8)) << ui.LogText();
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
    }
    static std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>(a * 7 + (a >> 8)); }
    void Fill(std::uint32_t first, std::uint32_t last) {
        for (std::uint32_t a = first; a <= last; ++a) SetBufByte(a, Pattern(a));
    }
    // Program a range that starts and ends inside pages, check the cells
    // around it, then read it back from its first byte.
    void ProgramAndReadBack(std::uint32_t first, std::uint32_t last) {
        Range(first, last);
        Fill(first, last);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_TRUE(ui.LogHas("Verification ok.")) << ui.LogText();
        EXPECT_EQ(Chip()[first - 1], 0xFF);
        EXPECT_EQ(Chip()[first], Pattern(first));
        EXPECT_EQ(Chip()[last], Pattern(last));
        EXPECT_EQ(Chip()[last + 1], 0xFF);
        for (std::uint32_t a = first; a <= last; ++a) SetBufByte(a, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = first; a <= last; a += 37) ASSERT_EQ(GetBufByte(a), Pattern(a)) << std::hex << a;
        EXPECT_EQ(GetBufByte(last), Pattern(last));
    }
};

TEST_F(At17Usb, ThreeByteAddressPartProgramsAndReadsARangeInsidePages) {
    Part("AT17C512");
    ProgramAndReadBack(0x1F05, 0x2093);
}

TEST_F(At17Usb, TwoDiePartCrossesFromTheLowerToTheUpperDie) {
    Part("AT17LV002");
    ProgramAndReadBack(0x1FF41, 0x200C2);
}

// The PLCC parts on the pins of their adapters.
TEST_F(At17Usb, PlccPartsProgramAndReadOnTheirAdapterPins) {
    for (const char* name : {"AT17LV010(PLCC20)", "AT17C65(PLCC20)", "AT17LV002(PLCC44)"}) {
        SCOPED_TRACE(name);
        Part(name);
        ProgramAndReadBack(0x141, 0x1C0);
    }
}

TEST_F(At17Usb, OldPartIdentifiesUnderProgrammingVoltageAndProgramsTwoByteAddresses) {
    Part("AT17C65");
    ProgramAndReadBack(0x141, 0x1C0);
}

// The polarity fuse written from the settings, then sensed by the read,
// which must hold RESET/OE at the inactive level to see the data.
TEST_F(At17Usb, PolarityFuseIsProgrammedAndSensedByTheRead) {
    for (const char* name : {"AT17C512", "AT17C256", "AT17C002"}) {
        SCOPED_TRACE(name);
        Part(name);
        Range(0x40, 0x7F);
        Fill(0x40, 0x7F);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_TRUE(ui.LogHas("RESET Polarity is Active Low!")) << ui.LogText();
        EXPECT_EQ(svAt17ResetPolarity.Get(), 0);

        svAt17ResetPolarity.Set(1);
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        svAt17ResetPolarity.Set(0);
        ui.log.clear();
        for (std::uint32_t a = 0x40; a <= 0x7F; ++a) SetBufByte(a, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_TRUE(ui.LogHas("RESET Polarity is Active High!")) << ui.LogText();
        EXPECT_EQ(svAt17ResetPolarity.Get(), 1);
        EXPECT_EQ(GetBufByte(0x40), Pattern(0x40));
        EXPECT_EQ(GetBufByte(0x7F), Pattern(0x7F));
    }
}

// The oscillator fuse is written only on the parts that have it, with the
// byte each kind takes for "disable" and "enable".
TEST_F(At17Usb, OscillatorFuseBytesPerKind) {
    const struct {
        const char* name;
        int subAlgo1;  // -1: the row's own
        int disabled, enabled;
    } cases[] = {
        {"AT17LV040", -1, 0x00, 0xFF},  // one die
        {"AT17C002", 1, 0xFF, 0x00},    // two dies
        {"AT17C512", -1, 0xFF, 0xFF},   // no oscillator setting: the byte is never written
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Part(c.name);
        if (c.subAlgo1 >= 0) SubAlgo1 = static_cast<std::uint8_t>(c.subAlgo1);
        svAt17ResetPolarity.Set(0);
        svAt17Oscillator.Set(1);
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_EQ(sim::At17OscillatorFuse(*board->Sock().chip), c.disabled);
        svAt17Oscillator.Set(0);
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_EQ(sim::At17OscillatorFuse(*board->Sock().chip), c.enabled);
    }
}

// The form's read button reports the polarity and stores it; the routines
// run outside an operation, on a port opened for them.
TEST_F(At17Usb, OptionRoutinesReadAndProgramThePolarity) {
    Part("AT17C010");
    ASSERT_EQ(USB_Func.Open(), 1);
    EXPECT_EQ(RdPolarityAT17Cxx(), 0);
    svAt17ResetPolarity.Set(1);
    EXPECT_EQ(PgmPolarityAT17Cxx(), 1) << ui.LogText();
    svAt17ResetPolarity.Set(0);
    EXPECT_EQ(RdPolarityAT17Cxx(), 1);
    EXPECT_EQ(svAt17ResetPolarity.Get(), 1);
    USB_Func.Close();
}

// The flash kind: the stream addressed at the range's first byte, the closing
// byte changing no cell, the bulk erase ending at the first erased status.
TEST_F(At17Usb, FlashPartProgramsFromTheRangeStartAndErases) {
    Part("AT17F040");
    ProgramAndReadBack(0x12345, 0x12543);
    ui.trace.clear();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x12345], 0xFF);
    EXPECT_THAT(ui.trace, ::testing::Contains("EraAT17FxxY2 read_d:FF"));
    EXPECT_THAT(ui.trace, ::testing::Contains("EraAT17FxxY2 read_d:00"));
    Range(0x12300, 0x125FF);
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

TEST_F(At17Usb, AnAbortDuringTheFlashEraseIsReportedAsOne) {
    Part("AT17F040");
    EscOnTrace esc("EraAT17FxxY2 read_d");
    EXPECT_EQ(Run(kCmdErase), 3) << esc.LogText();
}

// Each kind's identifier location, read as the main window's command does: the old parts under 11.5 V on nCS, the
// newer ones beyond the array, the two-die parts on the lower die, the flash
// parts through their identifier command.
TEST_F(At17Usb, EachKindReadsItsIdentifier) {
    for (const char* name : {"AT17C65", "AT17C512", "AT17LV040", "AT17C002", "AT17F040"}) {
        SCOPED_TRACE(name);
        Part(name);
        IdRd = IdRd2 = -1;
        ASSERT_EQ(USB_Func.Open(), 1);
        InitOpState();  // as the main window's identifier read does
        EXPECT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
        USB_Func.Close();
        EXPECT_EQ(IdRd, pg.MfgId);
        EXPECT_EQ(IdRd2, pg.DevId);
        EXPECT_FALSE(board->AnySupplyOn());
    }
}

TEST_F(At17Usb, AnUnknownPackageFailsUnpowered) {
    DeviceEntry dev = *FindDevice("AT17C512");
    dev.PinStyle = 12;  // DIP28: no pin table row
    ASSERT_TRUE(Use(dev, 8)) << ui.LogText();
    Range(0, 0xFF);
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Wrong setting!!!")) << ui.LogText();
    for (const auto& e : trace->Events())
        EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << e.text << " " << e.a << " switched on";
}

}  // namespace
}  // namespace fennick::test
