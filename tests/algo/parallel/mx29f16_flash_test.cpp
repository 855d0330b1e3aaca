// Page-program flash of the MX29F16 family and the MX29F1615 on the pin
// drivers of the USB models: the round trip against the chip models, the
// sector protection of the dialog's routines, the refusals and the steps of
// each record on the pins.
#include <gmock/gmock.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "algo/parallel/mx29f16_flash.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_transport.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

std::uint16_t Pattern(std::uint32_t a) { return static_cast<std::uint16_t>((a * 0x9E37u) ^ (a >> 5) ^ 0x5A3C); }

class Mx29f16 : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
    }
    void Use(const std::string& name, int model = 5) {
        const DeviceEntry* dev = FindDeviceOn(name, model);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*dev, model)) << ui.LogText();
    }
    // Word cells first..last, the buffer from 0.
    void Fill(std::uint32_t first, std::uint32_t last) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = 0;
        BufEnd = 2 * (last - first) + 1;
        for (std::uint32_t a = first; a <= last; ++a) SetBufWord(a - first, Pattern(a));
    }
    void SetBufWord(std::uint32_t i, std::uint16_t v) {
        SetBufByte(2 * i, static_cast<std::uint8_t>(v));
        SetBufByte(2 * i + 1, static_cast<std::uint8_t>(v >> 8));
    }
    std::uint16_t BufWord(std::uint32_t i) { return static_cast<std::uint16_t>(GetBufByte(2 * i) | (GetBufByte(2 * i + 1) << 8)); }
    std::uint16_t ChipWord(std::uint32_t a) { return static_cast<std::uint16_t>(Chip()[2 * a] | (Chip()[2 * a + 1] << 8)); }
    static int Button(const std::function<int()>& routine) {
        const bool open = !UsbHandle && USB_Func.Open;
        if (open && USB_Func.Open() != 1) return -1;
        const int r = routine();
        if (open && USB_Func.Close) USB_Func.Close();
        return r;
    }
    bool AnySupplyEvent() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b == 1) return true;
        return false;
    }
    // Low-then-high pulses of a pin while VCC is on.
    int Pulses(int pin) const {
        int n = 0, last = -1;
        bool on = false;
        for (const auto& e : trace->Events()) {
            if (e.kind == sim::TraceKind::Switch && e.text == "vcc") on = e.b == 1;
            if (!on || e.kind != sim::TraceKind::Pin || e.a != pin) continue;
            if (last == 0 && e.b == 1) ++n;
            last = e.b;
        }
        return n;
    }
};

// Every record and package variant with a model: erase, blank check,
// program (the range starts past a 256-cell line and inside a page, and
// ends inside one), verify, read back and the chip's array; a stuck bit
// fails the verify at its address.
TEST_F(Mx29f16, RoundTripThroughThePins) {
    struct Case {
        const char* name;
        int model;
        std::uint32_t first, last;
    };
    for (const Case& c : {Case{"MX29F1615", 5, 0x1F3, 0x4A0}, Case{"MX29F1610AMC", 4, 0x7FFC5, 0x80107},
                          Case{"MX29F1610ATC", 6, 0x3F0, 0x512}, Case{"MX29L3211MC", 8, 0xFFF90, 0x1000A1},
                          Case{"MX29L8100TC", 5, 0x7FF00, 0x7FFF0}, Case{"MX29L3211TC", 7, 0xFFF10, 0x100033},
                          Case{"MX29F1610BTC", 9, 0xFFF01, 0xFFFFE}}) {
        SCOPED_TRACE(c.name);
        Use(c.name, c.model);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        Fill(c.first, c.last);
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t a = c.first; a <= c.last; ++a) ASSERT_EQ(ChipWord(a), Pattern(a)) << std::hex << a;
        EXPECT_EQ(ChipWord(c.first - 1), 0xFFFF);
        EXPECT_EQ(ChipWord(c.last + 1), 0xFFFF);
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t a = c.first; a <= c.last; ++a) SetBufWord(a - c.first, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = c.first; a <= c.last; ++a) ASSERT_EQ(BufWord(a - c.first), Pattern(a)) << std::hex << a;
        ASSERT_EQ(Button(CurDevEntry.Algo == 376 ? Id376 : Id42), 1) << ui.LogText();
        EXPECT_EQ(IdRd, 0xC2);
        EXPECT_EQ(IdRd2, static_cast<int>(CurDevEntry.DevId));
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(ChipWord(c.first), 0xFFFF);
        faults->stuckBitAddr = c.first + 7;
        faults->stuckBitMask = 0x10;
        SetBufWord(7, 0x0000);
        char where[32];
        std::snprintf(where, sizeof where, "Chip addr:%07Xh", c.first + 7);
        Run(kCmdProgram);
        EXPECT_EQ(Run(kCmdVerify), -1);
        EXPECT_TRUE(ui.LogHas(where)) << ui.LogText();
        faults->stuckBitMask = 0;
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
}

// The steps on the pins: the 16-bit part writes three command cycles and
// its page with CE# as the strobe, with 10 V on BYTE#/VPP around them; the
// family's parts pulse WE# and leave their chip enable low. A part whose
// programming supply is not raised ignores the commands.
TEST_F(Mx29f16, EachRecordKeepsItsStrobesAndSupply) {
    Use("MX29F1615");
    ASSERT_EQ(Run(kCmdErase), 1);
    Fill(0x100, 0x13F);  // one page of 64 words
    trace->Clear();
    ASSERT_EQ(Button(Pgm376), 1) << ui.LogText();
    EXPECT_EQ(Pulses(14), 3 + 64 + 1) << "command, page, and the end of the status reads";
    int vppOn = 0;
    for (const auto& e : trace->Events())
        if (e.kind == sim::TraceKind::Switch && e.a == 35 && e.b == 1 && e.text == "vpp") ++vppOn;
    EXPECT_EQ(vppOn, 1) << "the supply is raised once for the page";

    Use("MX29L8100TC");
    ASSERT_EQ(Run(kCmdErase), 1);
    Fill(0x100, 0x13F);
    trace->Clear();
    ASSERT_EQ(Button(Pgm42), 1) << ui.LogText();
    EXPECT_EQ(Pulses(11), 3 + 64 + 3) << "command, page, and the exit at the power-down";
    EXPECT_EQ(Pulses(26), 1) << "CE# stays low until the power-down";
}

// The words on D0-D15 at each CE# strobe of the 16-bit part: the program
// command word is 00A0h, the others are doubled.
TEST_F(Mx29f16, TheProgramWordIsNotDoubled) {
    Use("MX29F1615");
    const int data[16] = {17, 19, 21, 23, 26, 28, 30, 32, 18, 20, 22, 24, 27, 29, 31, 33};
    auto strobes = [&] {
        std::map<int, int> level;
        std::vector<unsigned> words;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin) continue;
            if (e.a == 14 && e.b == 0 && level[14] == 1) {
                unsigned w = 0;
                for (int i = 0; i < 16; ++i)
                    if (level[data[i]] == 1) w |= 1u << i;
                words.push_back(w);
            }
            level[e.a] = e.b;
        }
        return words;
    };
    trace->Clear();
    ASSERT_EQ(Button(Era376), 1);
    auto w = strobes();
    ASSERT_GE(w.size(), 6u);
    EXPECT_EQ(std::vector<unsigned>(w.begin(), w.begin() + 6),
              (std::vector<unsigned>{0xAAAA, 0x5555, 0x8080, 0xAAAA, 0x5555, 0x1010}));
    Fill(0x40, 0x7F);
    trace->Clear();
    ASSERT_EQ(Button(Pgm376), 1);
    w = strobes();
    ASSERT_GE(w.size(), 4u);
    EXPECT_EQ(std::vector<unsigned>(w.begin(), w.begin() + 4),
              (std::vector<unsigned>{0xAAAA, 0x5555, 0x00A0, Pattern(0x40)}));
}

// A page whose last cell has bit 7 clear ends when the part shows that bit,
// and a part that never finishes fails the page, the erase after its
// status reads, unpowered; a confirmed abort ends the erase with 3.
TEST_F(Mx29f16, PollingEndsOnTheLastCellAndTimesOut) {
    Use("MX29F1610AMC");
    ASSERT_EQ(Run(kCmdErase), 1);
    Fill(0, 0x3F);
    SetBufWord(0x3F, 0x1234);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(0x3F), 0x1234);
    faults->chipNeverReady = true;
    Fill(0x40, 0x7F);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(Run(kCmdErase), -1);
    faults->chipNeverReady = false;
    {
        EscOnTrace esc("EraMX29F16Y2() 1 ");
        faults->chipNeverReady = true;
        EXPECT_EQ(Run(kCmdErase), 3) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    }
    SetFrontend(&ui);
}

// The control lines of each package variant: the pins held high when VCC
// comes on (byte/word mode, both chip enables, OE#, WE#, write protect, reset
// and the extra high pin), the one that strobes the commands, and the chip
// enables that go low once VCC is up.
TEST_F(Mx29f16, EachVariantDrivesItsControlPins) {
    struct Case {
        const char* name;
        int pinStyle;
        std::set<int> high;
        int we;
        std::vector<int> lowAfterVcc;
    };
    const Case cases[] = {
        {"MX29F16", 199, {26, 28, 13, 16, 14}, 13, {26}},
        {"MX29L3211MC", 229, {35, 14, 16, 3}, 3, {14}},
        {"MX29F1610AMC", 229, {35, 14, 16, 3, 46}, 3, {14}},
        {"MX29L3211TC", 228, {1, 24, 27, 36}, 36, {24}},
        {"MX29F1610BTC", 228, {1, 24, 27, 13}, 13, {24}},
        {"MX29L8100TC", 228, {47, 26, 28, 11, 14, 12}, 11, {26}},
        {"MX29F1610ATC", 228, {47, 26, 25, 28, 13, 12, 48}, 13, {26, 25}},
    };
    Use("MX29L8100TC");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurDevName = c.name;
        CurDev.PinStyle = static_cast<std::uint16_t>(c.pinStyle);
        trace->Clear();
        ASSERT_EQ(Button(Id42), 1) << ui.LogText();
        std::map<int, int> level;
        std::vector<int> lowAfterVcc;
        bool vcc = false;
        for (const auto& e : trace->Events()) {
            if (e.kind == sim::TraceKind::Switch && e.text == "vcc" && e.b == 1) {
                std::set<int> high;
                for (const auto& [pin, l] : level)
                    if (l == 1) high.insert(pin);
                EXPECT_EQ(high, c.high);
                vcc = true;
                continue;
            }
            if (e.kind != sim::TraceKind::Pin) continue;
            if (vcc && e.b == 0 && level[e.a] == 1 && lowAfterVcc.size() < c.lowAfterVcc.size()) lowAfterVcc.push_back(e.a);
            level[e.a] = e.b;
        }
        EXPECT_EQ(lowAfterVcc, c.lowAfterVcc);
        EXPECT_EQ(Pulses(c.we), 3 * 2 + 3) << "two identifier reads and the exit";
    }
}

// Refusals before any supply: a full-speed connection, a package without a
// pin map and a page that would cross a 256-cell line.
TEST_F(Mx29f16, RefusesBeforeAnySupply) {
    Use("MX29L8100TC");
    Fill(0, 0x3F);
    trace->Clear();
    UsbMaxPkt = 64;
    EXPECT_EQ(Button(Pgm42), -1);
    EXPECT_TRUE(ui.LogHas("USB2.0 Only.")) << ui.LogText();
    EXPECT_EQ(Button(SectorStatusMX29F16Y2), -1);
    UsbMaxPkt = 512;
    CurDev.PinStyle = 200;  // a 42-pin package
    EXPECT_EQ(Button([] { return Rd42(2); }), -1);
    EXPECT_TRUE(ui.LogHas("No pin assignment for MX29F16")) << ui.LogText();
    CurDev.PinStyle = CurDevEntry.PinStyle;
    pg.Page = 48;
    EXPECT_EQ(Button(Pgm42), -1);
    EXPECT_EQ(Button(Pgm376), -1);
    EXPECT_TRUE(ui.LogHas("Wrong page size: 48")) << ui.LogText();
    EXPECT_FALSE(AnySupplyEvent());
    EXPECT_EQ(Chip()[0], 0xFF);
}

// Sector protection as the dialog runs it: the status read, protecting the
// chosen groups one by one (the other groups get no command), a protected
// group refusing program and erase, and the chip unprotect of the
// MX29F1610 with the chosen groups protected again.
TEST_F(Mx29f16, SectorProtectionIsReadAndSet) {
    Use("MX29L8100TC");
    auto marks = SectorProtByte.Get();
    ASSERT_EQ(Button(SectorStatusMX29F16Y2), 1) << ui.LogText();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(marks[i], 0) << i;
    for (int i = 0; i < 8; ++i) marks[i] = i == 2 || i == 5;
    ASSERT_EQ(Button(SecProt42), 1) << ui.LogText();
    for (int i = 0; i < 8; ++i) marks[i] = 9;
    ASSERT_EQ(Button(SectorStatusMX29F16Y2), 1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(marks[i], i == 2 || i == 5 ? 1 : 0) << i;
    // Group 2 is words 0x20000-0x2FFFF.
    Fill(0x20000, 0x2003F);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(ChipWord(0x20000), 0xFFFF);
    Fill(0x10000, 0x1003F);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    Fill(0x20000, 0x2003F);
    ChipStart = 0;
    ChipEnd = 0x7FFFF;
    Chip()[2 * 0x20010] = 0x00;
    ASSERT_EQ(Run(kCmdErase), 1);
    EXPECT_EQ(Chip()[2 * 0x20010], 0x00) << "the protected group keeps its cells";
    EXPECT_EQ(ChipWord(0x10000), 0xFFFF);
    // Protecting again what is protected sends no command: no DATA poll.
    ui.trace.clear();
    ASSERT_EQ(Button(SecProt42), 1);
    bool tried = false;
    for (const auto& l : ui.trace) tried = tried || l.starts_with("SectorProtectMX29F8100()");
    EXPECT_FALSE(tried);

    Use("MX29F1610AMC");
    for (int i = 0; i < 8; ++i) marks[i] = 1;
    ASSERT_EQ(Button(SecProt42), 1) << ui.LogText();
    for (int i = 0; i < 8; ++i) marks[i] = i == 7;
    ASSERT_EQ(Button(SecProt42), 1) << ui.LogText();
    ASSERT_EQ(Button(SectorStatusMX29F16Y2), 1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(marks[i], i == 7 ? 1 : 0) << i;
    // With the boot-sector layouts every group reads one address.
    SubAlgo = 157;
    ui.trace.clear();
    ASSERT_EQ(Button(SectorStatusMX29F16Y2), 1);
    bool fixed = false;
    for (const auto& l : ui.trace) fixed = fixed || l.find("   7E000 ") != std::string::npos;
    EXPECT_TRUE(fixed);
}

}  // namespace
}  // namespace fennick::test
