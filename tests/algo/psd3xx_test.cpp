// PSD3xx parts on the simulated USB programmers and the parallel-port model
// 0: the EPROM and the PAD, PORT and ACR areas behind it, programmed,
// verified under their masks and read back; the two ways the PAD is
// programmed, by silicon ID; the security bit; and the device checksum.
#include "algo/mcu/psd3xx.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"
#include "platform/file_io.h"
#include "sim/chip_model.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

class Psd3xx : public NamedPartBench {
protected:
    // The row of the model: the parallel-port model has rows of its own.
    void Use(const std::string& name) {
        const DeviceEntry* dev = FindDeviceOn(name, GetParam());
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*dev, GetParam())) << ui.LogText();
    }
    void FillAll(std::uint8_t seed) {
        const PsdLayout& l = PsdLayoutOf(CurDev.Algo);
        for (std::uint32_t a = 0; a <= l.epromEnd; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 7 + seed + (a >> 8)));
        for (std::uint32_t a = l.epromEnd + 1; a < CurDev.Size; ++a) SetBufByte(a, 0xFF);
        for (std::uint32_t i = 0; i < l.padRows * 16; ++i) SetBufByte(l.pad + i, static_cast<std::uint8_t>(0xF8 | (i * 5 + seed)));
        for (int i = 0; i < l.portBytes; ++i) SetBufByte(l.port + i, static_cast<std::uint8_t>(0x5A + i * 17 + seed));
        SetBufByte(l.acr + 0, 0xF2);
        SetBufByte(l.acr + 1, 0xF5);
        SetBufByte(l.acr + 2, 0xF1);  // bit 3 clear in the buffer: programmed as set
        SetBufByte(l.acr + 3, 0xFB);
        SetBufPage(0);
    }
    std::vector<std::uint8_t> Image() {
        std::vector<std::uint8_t> v(CurDev.Size);
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) v[a] = GetBufByte(a);
        SetBufPage(0);
        return v;
    }
    // Lengths of the high pulses on pin 45, in order.
    std::vector<std::uint64_t> Pulses() const {
        std::vector<std::uint64_t> out;
        std::uint64_t since = 0;
        int level = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin || e.a != 45) continue;
            if (e.b == 1 && level != 1) since = e.timeUs;
            if (e.b != 1 && level == 1) out.push_back(e.timeUs - since);
            level = e.b;
        }
        return out;
    }
};

// Every area goes in and comes back under its mask; a Read stores the
// masked bits, so its image verifies and sums as the programmed one.
TEST_P(Psd3xx, EveryAreaRoundTripsUnderItsMasks) {
    for (const char* name : {"PSD311", "PSD302"}) {
        SCOPED_TRACE(name);
        Use(name);
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        FillAll(3);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        const PsdLayout& l = PsdLayoutOf(CurDev.Algo);
        EXPECT_TRUE(std::equal(Chip().begin(), Chip().begin() + l.epromEnd + 1, Image().begin()));
        const std::uint32_t sum = CurDev.Algo == kAlgoPsd32K ? SumMcu_150() : SumMcu_151();
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) SetBufByte(a, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(GetBufByte(l.acr + 2), 0x01) << "ACR byte 2 bit 3 reads back inverted";
        EXPECT_EQ(GetBufByte(l.pad), 0x07 & (0xF8 | 3));
        SetBufPage(0);
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        EXPECT_EQ(CurDev.Algo == kAlgoPsd32K ? SumMcu_150() : SumMcu_151(), sum);
        EXPECT_EQ(Run(kCmdBlankCheck), -1);
    }
}

// With silicon ID F3h the PAD takes 200 us pulses once PAD programming is
// open; the older die (0Fh) gets one 50 ms pulse a byte and never fails.
// A configuration byte whose masked bits are all 1 is not pulsed at all.
// On the parallel-port model an EPROM byte takes 100 us pulses, and the
// older die gets a 6 us pulse more after each byte (the ID that counts
// during the EPROM pass is the one the blank check before read); there a
// pulse lasts from one register write to another, and the millisecond
// timer adds its own: a few percent more.
TEST_P(Psd3xx, PadPulsesFollowTheSiliconId) {
    const bool lpt = GetParam() == 0;
    struct Case {
        const char* name;
        std::vector<std::uint64_t> usb, lpt;
    };
    const Case cases[] = {{"PSD311", {100, 200}, {100, 200}}, {"PSD301", {100, 50000}, {100, 6, 50000, 6}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.name);
        const PsdLayout& l = PsdLayoutOf(CurDev.Algo);
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) SetBufByte(a, 0xFF);
        SetBufByte(0x10, 0x00);       // one EPROM byte
        SetBufByte(l.pad + 17, 0xFA);  // one PAD byte: 02h under mask 07h
        SetBufByte(l.pad + 18, 0x07);  // masked bits all 1: no pulse
        SetBufByte(l.acr + 2, 0xF7);   // ACR byte 2 blank: bit 3 is held inverted
        SetBufPage(0);
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        const auto p = Pulses();
        const auto& want = lpt ? c.lpt : c.usb;
        ASSERT_EQ(p.size(), want.size()) << "the EPROM byte's and the PAD byte's pulses";
        EXPECT_EQ(static_cast<int>(pg.Tpwp), 100);
        for (std::size_t i = 0; i < p.size(); ++i) {
            if (lpt)
                EXPECT_NEAR(static_cast<double>(p[i]), static_cast<double>(want[i]), std::max(25.0, 0.03 * static_cast<double>(want[i]))) << i;
            else
                EXPECT_EQ(p[i], want[i]) << i;
        }
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    }
}

TEST_P(Psd3xx, ASecuredPartNoLongerReadsBack) {
    Use("PSD312");
    FillAll(9);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1);
    for (std::uint32_t a = 0; a < 0x100; ++a) SetBufByte(a, 0x55);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(0x20), 0x00);
    SetBufPage(0);
}

// The configuration cells are saved with the EPROM: a secured part stays
// secured when it is put back from its image, with its PAD and PORT as
// programmed, and an image of the EPROM alone still loads.
TEST_P(Psd3xx, SecurityAndConfigurationSurviveTheChipImage) {
    Use("PSD312");
    FillAll(3);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const std::vector<std::uint8_t> eprom = Chip();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    board->SaveChip();
    const std::string file = board->Sock().imageFile;
    const auto saved = ReadWholeFile(file, 1u << 20);
    ASSERT_TRUE(saved);
    auto again = sim::MakeChipModel("PSD312");
    again->LoadImage(*saved);
    EXPECT_EQ(again->SaveImage(), *saved);

    board->InsertChip(board->Sock().device, sim::MakeChipModel("PSD312"), file);
    EXPECT_EQ(Chip(), eprom);
    EXPECT_EQ(Run(kCmdVerify), -1);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(0x20), 0x00);
    SetBufPage(0);

    ASSERT_TRUE(WriteFileAtomic(file, eprom));
    board->InsertChip(board->Sock().device, sim::MakeChipModel("PSD312"), file);
    EXPECT_EQ(Chip(), eprom);
    FillAll(3);
    EXPECT_EQ(Run(kCmdVerify), -1) << "the configuration cells load erased";
    const PsdLayout& l = PsdLayoutOf(CurDev.Algo);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(0x20), eprom[0x20]);
    EXPECT_EQ(GetBufByte(l.port), 0xFF);
    SetBufPage(0);
}

TEST_P(Psd3xx, AStuckBitFailsProgramAtItsAddress) {
    Use("PSD301");
    for (std::uint32_t a = 0; a < CurDev.Size; ++a) SetBufByte(a, a == 0x123 ? 0x00 : 0xFF);
    SetBufPage(0);
    faults->stuckBitAddr = 0x123;
    faults->stuckBitMask = 0x10;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Chip addr:0000123h")) << ui.LogText();
}

// The 32 KB parts' checksum takes the PAD only from 8140h: a PAD byte below
// it changes nothing, one above it counts under its mask.
TEST(Psd3xxChecksum, SumsThePadFrom8140h) {
    test::TempDir dir;
    LibraryPath = dir.path();
    ASSERT_EQ(AllocBuffers(), 1);
    SubAlgo = 0;
    for (std::uint32_t a = 0; a < 0x81E5; ++a) SetBufByte(a, 0);
    const std::uint32_t zero = SumMcu_150();
    SetBufByte(0x8040, 0xFF);
    EXPECT_EQ(SumMcu_150(), zero);
    SetBufByte(0x8148, 0xFF);
    SetBufByte(0x8141, 0xFF);
    SetBufByte(0x81D0, 0xFF);
    EXPECT_EQ(SumMcu_150(), zero + 0x03 + 0x07 + 0x07);
    FreeBuffers();
}

INSTANTIATE_TEST_SUITE_P(Models, Psd3xx, ::testing::Values(0, 4, 8));

// The parallel-port model's register writes, the programming-voltage
// switches of pins 3 and 4 and the program-level supply, in order, from
// each ground switch on to the VCC relay off.
class Psd3xxRegisters : public Psd3xx {
protected:
    void Watch() {
        trace->KeepRegisterAccess(true);
        trace->Clear();
    }
    std::vector<std::string> Steps() const {
        std::vector<std::string> out;
        bool on = false;
        for (const auto& e : trace->Events()) {
            if (e.kind == sim::TraceKind::Switch && e.a == 36 && e.b == 1) on = true;
            if (!on) continue;
            if (e.kind == sim::TraceKind::Write && (e.a <= 2 || e.a == 4 || e.a == 5 || e.a == 9))
                out.push_back("r" + std::to_string(e.a) + "=" + std::to_string(e.b));
            if (e.kind == sim::TraceKind::Switch && (e.a == 3 || e.a == 4) && e.text == "vpp")
                out.push_back("vpp" + std::to_string(e.a) + (e.b ? "+" : "-"));
            if (e.kind == sim::TraceKind::Switch && e.a == 48) out.push_back(e.b ? "vcc+" : "vcc-");
            if (e.kind == sim::TraceKind::Supply && e.a == 4 && e.b == 5100) out.push_back("program level");
            if (e.kind == sim::TraceKind::Switch && e.a == 48 && e.b == 0) on = false;
        }
        return out;
    }
    bool HasRun(const std::vector<std::string>& run) const {
        const auto s = Steps();
        return std::search(s.begin(), s.end(), run.begin(), run.end()) != s.end();
    }
};

// Power-up and mode entry, the program level, the ACR selected by a strobe
// on pin 3, ACR byte 3 addressed and pulsed with FDh and the select line,
// power-down.
TEST_P(Psd3xxRegisters, SecurityPulsesAcrByte3AtTheProgramLevel) {
    Use("PSD302");
    Watch();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    const std::vector<std::string> want = {
        "r0=0", "r1=0", "r2=0", "r4=31", "r5=19", "vcc+", "r5=3",                              // power-up
        "r0=6", "vpp4+", "r4=27", "r4=31", "vpp3+", "r9=0", "r5=1", "vpp3-", "r0=0",          // mode entry
        "program level",                                                                       //
        "r0=0", "r1=0", "r2=0", "vpp4-", "r9=4", "r5=1", "r0=0", "vpp3+", "vpp3-",             // area 4
        "r0=0", "r1=0", "r2=0", "r5=3", "vpp4+",                                               //
        "r0=6", "r1=0", "r2=0", "r9=253", "r5=1", "r4=29", "r5=129", "r5=1", "r4=31", "r5=3",  // the pulse
        "r5=19", "vpp4-", "vcc-"};
    EXPECT_EQ(Steps(), want);
}

// The EPROM's high address bits and the PAD rows and bytes in registers 0-2
// ahead of each read strobe (register 4 at 30), worked from the layouts.
TEST_P(Psd3xxRegisters, AddressesReachTheirRegisters) {
    struct Case {
        const char* name;
        std::uint32_t first;
        std::vector<std::vector<std::string>> runs;
    };
    const Case cases[] = {
        // 32 KB: 7F00h puts bits 8-11 and 12-14 in bits 0-3 and 5-7 of
        // register 1; chip row 27 byte 15 of the PAD.
        {"PSD311", 0x7EFF, {{"r1=239", "r0=0", "r4=30"}, {"r0=2", "r1=216", "r2=15", "r4=30"}}},
        // 64 KB: E100h puts bits 8-12 and 13 in bits 0-4 and 7 of register
        // 1, bits 14-15 in register 2; buffer row 0 is chip row 4, row 27
        // row 31, row 28 row 0 with register 0 bit 2 (and bit 1 for byte 9).
        {"PSD302",
         0xE0FF,
         {{"r1=129", "r2=3", "r0=0", "r4=30"},
          {"r0=0", "r1=32", "r2=0", "r4=30"},
          {"r0=0", "r1=248", "r2=3", "r4=30"},
          {"r0=6", "r1=0", "r2=9", "r4=30"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.name);
        ChipStart = BufStart = c.first;
        Watch();
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        SetBufPage(0);
        for (const auto& run : c.runs) EXPECT_TRUE(HasRun(run)) << run[0] << " " << run[1];
    }
}

// A byte that does not take gets 30 pulses of 100 us on the 32 KB parts and
// 25 on the 64 KB parts, addressed once before them, and fails.
TEST_P(Psd3xxRegisters, AStuckEpromByteTakesItsAttemptsAddressedOnce) {
    for (const auto& [name, attempts] : {std::pair{"PSD301", 30}, std::pair{"PSD302", 25}}) {
        SCOPED_TRACE(name);
        Use(name);
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) SetBufByte(a, a == 0x123 ? 0x00 : 0xFF);
        SetBufPage(0);
        faults->stuckBitAddr = 0x123;
        faults->stuckBitMask = 0x10;
        Watch();
        EXPECT_EQ(Run(kCmdProgram), -1);
        const auto p = Pulses();
        ASSERT_EQ(p.size(), static_cast<std::size_t>(attempts));
        for (std::uint64_t us : p) EXPECT_NEAR(static_cast<double>(us), 100.0, 25.0);
        const auto s = Steps();
        const auto first = std::find(s.begin(), s.end(), "r5=129");
        const auto last = std::find(s.rbegin(), s.rend(), "r5=129").base();
        ASSERT_LT(first, last);
        EXPECT_EQ(std::count_if(first, last, [](const std::string& x) { return x.rfind("r0=", 0) == 0; }), 0);
    }
}

// A break asked for once the silicon ID is read is taken at the first PAD
// byte: a user break, the EPROM read into the buffer, the PAD there as it
// was, the socket unpowered (Run checks).
TEST_P(Psd3xxRegisters, ABreakAfterTheSiliconIdStopsBeforeThePad) {
    Use("PSD311");
    const PsdLayout& l = PsdLayoutOf(CurDev.Algo);
    for (std::uint32_t a = 0; a < CurDev.Size; ++a) SetBufByte(a, 0x55);
    SetBufPage(0);
    EscOnTrace esc("SiliconID() ID:");
    EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
    EXPECT_TRUE(esc.LogHas("User break")) << esc.LogText();
    EXPECT_EQ(GetBufByte(0x7FFF), 0xFF);
    EXPECT_EQ(GetBufByte(l.pad), 0x55);
    SetBufPage(0);
}

INSTANTIATE_TEST_SUITE_P(ParallelPort, Psd3xxRegisters, ::testing::Values(0));

}  // namespace
}  // namespace fennick::test
