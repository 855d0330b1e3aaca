// The flash 8051 parts on the one 44-pin socket map (P89V66x and SST89 RC)
// on the simulated programmer: the target byte on A8..A15 picks the status,
// boot-vector and security writes, the SST89 RC second block goes in by its
// device addresses or after the block switch by programmer kind, the option
// flags reach the chip, and the failure paths end unpowered.
#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "algo/mcs51/mcs51_families.h"
#include "algo/mcs51/mcs51_option_lists.h"
#include "algo/mcs51/sst89_rc.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "sim/chips/mcs51_parallel.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

struct Write {
    int mode = 0;
    std::uint32_t addr = 0;
    int data = 0;
};

const std::vector<int> kMode{16, 18, 19, 21};
const std::vector<int> kAddr{4, 5, 6, 7, 8, 9, 10, 11, 26, 27, 28, 29, 30, 31, 32, 33};
const std::vector<int> kData{45, 44, 43, 42, 41, 40, 39, 38};
constexpr int kStrobe = 34;

// The low pulses of the write strobe while the socket is powered.
std::vector<Write> Writes(const sim::Trace& t) {
    std::map<int, int> level;
    auto bits = [&](const std::vector<int>& pins) {
        int v = 0;
        for (std::size_t i = 0; i < pins.size(); ++i)
            if (level.count(pins[i]) == 0 || level[pins[i]] != 0) v |= 1 << i;
        return v;
    };
    std::vector<Write> out;
    int vccOn = 0;
    for (const auto& e : t.Events()) {
        if (e.kind == sim::TraceKind::Switch && e.text.find("vcc") != std::string::npos) vccOn += e.b ? 1 : -1;
        if (e.kind != sim::TraceKind::Pin) continue;
        const int before = level.count(e.a) ? level[e.a] : 2;
        level[e.a] = e.b;
        if (e.a == kStrobe && vccOn > 0 && e.b == 0 && before == 1)
            out.push_back({bits(kMode), static_cast<std::uint32_t>(bits(kAddr)), bits(kData)});
    }
    return out;
}
// Writes other than code programs (mode 14), as "mode@high".
std::vector<std::string> Targets(const std::vector<Write>& w) {
    std::vector<std::string> s;
    for (const auto& x : w)
        if (x.mode != 14) s.push_back(std::to_string(x.mode) + "@" + std::to_string(x.addr >> 8));
    return s;
}
bool AnySwitchOn(const sim::Trace& t) {
    return std::any_of(t.Events().begin(), t.Events().end(),
                       [](const sim::TraceEvent& e) { return e.kind == sim::TraceKind::Switch && e.b; });
}

class Plcc44Parts : public FamilyBench {
protected:
    void UseDevice(const char* name, int model) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        ASSERT_NE(board->Sock().chip, nullptr) << name;
        svP89V66xLockBitKey.Set(3);
        svP89V66xStatusBit.Set(0);
        svP89V66xBootVector.Set(0xFF);
        svP89V66xClock.Set(0);
        OptList89CSSTRC.fill(0);
        OptList89CSSTRC[kOptListBootVector] = 0xFF;
        RegisterMcs51Families();
    }
    sim::Mcs51State& State() { return dynamic_cast<sim::Mcs51State&>(*board->Sock().chip); }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
    }
    void Pattern(std::uint32_t first, std::uint32_t last, int seed) {
        for (std::uint32_t a = first; a <= last; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 7 + seed));
    }
    void UserBreakOnProgram() {
        EscOnProgress esc;
        SetFrontend(&esc);
        EXPECT_EQ(Run(kCmdProgram), kUserBreak) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
        SetFrontend(&ui);
    }
};

class P89v66xModels : public Plcc44Parts, public ::testing::WithParamInterface<int> {};

// A range that starts inside a 256-byte block gets its high address at the
// first byte; blank bytes are not written; boot vector, status bit and
// clock bit follow the code and read back into the settings, and Verify
// checks each of them.
TEST_P(P89v66xModels, CodeAndStatusByteRoundTrip) {
    UseDevice("P89V664", GetParam());
    Range(0x1F80, 0x207F);
    Pattern(0x1F80, 0x207F, 3);
    SetBufByte(0x1F90, 0xFF);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    svP89V66xBootVector.Set(0x5A);
    svP89V66xStatusBit.Set(1);
    svP89V66xClock.Set(1);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto w = Writes(*trace);
    std::size_t written = 0;
    for (std::uint32_t a = 0x1F80; a <= 0x207F; ++a) written += GetBufByte(a) != 0xFF;
    EXPECT_EQ(w.size(), written + 3);
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(w.front().addr, 0x1F80u);
    EXPECT_THAT(Targets(w), ::testing::ElementsAre("9@240", "8@224", "3@147"));
    for (std::uint32_t a = 0x1F80; a <= 0x207F; ++a) ASSERT_EQ(Chip()[a], GetBufByte(a)) << a;
    EXPECT_EQ(State().Option(0), 0x5A);
    EXPECT_EQ(State().Option(1), 0x80);
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    svP89V66xStatusBit.Set(0);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("-Error in \"Status bit\"!")) << ui.LogText();
    svP89V66xBootVector.Set(0);
    svP89V66xClock.Set(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svP89V66xBootVector.Get(), 0x5A);
    EXPECT_EQ(svP89V66xStatusBit.Get(), 1);
    EXPECT_EQ(svP89V66xClock.Get(), 1);
    // One sense of the clock setting on both option-form orders.
    SubAlgo1 = 1;
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    SubAlgo1 = 0;
    faults->stuckBitAddr = 0x2001;
    faults->stuckBitMask = static_cast<std::uint8_t>(~GetBufByte(0x2001));
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_EQ(OpState.CurAddr, 0x2001u);
}

INSTANTIATE_TEST_SUITE_P(Models, P89v66xModels, ::testing::Values(0, 4));

// The clock setting has one sense in Program, Read and Verify on both
// option-form orders (SubAlgo1 0 lists 6x first, 1 lists 12x first): 1
// programs the clock bit (status bit 3 reads 0), a read of such a part gives
// 1, and Verify fails only when the setting and the part differ.
TEST_F(Plcc44Parts, P89v66xOneClockBitSense) {
    for (int sub : {0, 1}) {
        for (int programmed : {0, 1}) {
            SCOPED_TRACE(::testing::Message() << "SubAlgo1 " << sub << ", clock bit " << programmed);
            UseDevice("P89V660", 4);
            SubAlgo1 = sub;
            Range(0, 0xFF);
            Pattern(0, 0xFF, 5);
            ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
            svP89V66xClock.Set(static_cast<std::uint8_t>(programmed));
            ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
            EXPECT_EQ((State().Option(1) & 0x08) == 0, programmed == 1);
            svP89V66xClock.Set(static_cast<std::uint8_t>(1 - programmed));
            ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
            EXPECT_EQ(svP89V66xClock.Get(), programmed);
            EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
            svP89V66xClock.Set(static_cast<std::uint8_t>(1 - programmed));
            ui.log.clear();
            ui.logStyles.clear();
            EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
            EXPECT_TRUE(ui.LogHas("-Error in \"12x Clock\"!")) << ui.LogText();
        }
    }
    SubAlgo1 = 0;
}

// Each security mode writes its security bits and checks them in the status
// byte; "None" powers nothing. Two bits stop the read until the erase.
TEST_F(Plcc44Parts, P89v66xSecurityModes) {
    struct Case {
        int mode;
        std::vector<std::string> writes;
        std::uint8_t bits;
    };
    for (const Case& c :
         {Case{0, {"3@144"}, 0x1}, Case{1, {"3@144", "3@145"}, 0x3}, Case{2, {"3@144", "3@145", "3@146"}, 0x7}}) {
        SCOPED_TRACE(c.mode);
        UseDevice("P89V660", 0);
        Range(0, 0xFF);
        Pattern(0, 0xFF, 1);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        svP89V66xLockBitKey.Set(static_cast<std::uint8_t>(c.mode));
        trace->Clear();
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_EQ(Targets(Writes(*trace)), c.writes);
        EXPECT_EQ(State().Option(1) & 0x07, c.bits);
        EXPECT_EQ(Run(kCmdVerify), c.mode == 0 ? 1 : -1);
        CurOp = kCmdRead;
        ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
        const char* names[] = {"(Security bit 1)", "(Security bit 2)", "(Security bit 3)"};
        EXPECT_TRUE(ui.LogHas(names[c.mode])) << ui.LogText();
    }
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    svP89V66xLockBitKey.Set(3);
    trace->Clear();
    EXPECT_EQ(Run(kCmdSecurity), 1);
    EXPECT_FALSE(AnySwitchOn(*trace));
}

// A write that never finishes fails Program and each erase step with -1; a
// variant without table entries and a security mode past the list are
// refused before any supply; a confirmed abort is a user break.
TEST_F(Plcc44Parts, P89v66xFailures) {
    for (int model : {0, 4}) {
        SCOPED_TRACE(model);
        UseDevice("P89V662", model);
        Range(0, 0xFF);
        Pattern(0, 0xFF, 2);
        faults->chipNeverReady = true;
        EXPECT_EQ(Run(kCmdErase), -1) << ui.LogText();
        EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
        faults->chipNeverReady = false;
    }
    UseDevice("P89V662", 4);
    SubAlgo1 = 2;
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    SubAlgo1 = 0;
    svP89V66xLockBitKey.Set(4);
    EXPECT_EQ(Run(kCmdSecurity), -1);
    EXPECT_FALSE(AnySwitchOn(*trace));
    Range(0, 0x3FFF);
    Pattern(0, 0x3FFF, 2);
    UserBreakOnProgram();
}

// SST89 RC on the parallel-port models: blank bytes are skipped and every
// byte read back; the second block goes to device addresses F800h..FFFEh
// (never FFFFh). On the USB models every byte goes out and the second block
// follows the block switch at 000h..7FFh. Read always takes the switch.
TEST_F(Plcc44Parts, Sst89RcSecondBlockByProgrammerKind) {
    for (int model : {0, 4}) {
        SCOPED_TRACE(model);
        UseDevice("SST89E58RC", model);
        Range(0x7F00, 0xFFFF);
        FillBuf(0, 0xFFFF, 0xFF);
        Pattern(0x7F00, 0x7FFF, 4);
        Pattern(0xF800, 0xFFFF, 6);
        SetBufByte(0x7F10, 0xFF);
        svBlankBeforePgm.Set(0);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        const auto w = Writes(*trace);
        const auto programs = std::count_if(w.begin(), w.end(), [](const Write& x) { return x.mode == 14; });
        const bool usb = model == 4;
        long notBlank = 0;
        for (std::uint32_t a = 0x7F00; a <= 0x7FFF; ++a) notBlank += GetBufByte(a) != 0xFF;
        for (std::uint32_t a = 0xF800; a <= 0xFFFE; ++a) notBlank += GetBufByte(a) != 0xFF;
        EXPECT_EQ(programs, usb ? 0x100 + 0x800 : notBlank);
        // The USB pass switches blocks after the first block and writes the
        // second at 000h..7FFh; the parallel-port pass never switches.
        const auto lastProgram = std::find_if(w.rbegin(), w.rend(), [](const Write& x) { return x.mode == 14; });
        const auto sw = std::find_if(w.begin(), lastProgram.base(), [](const Write& x) { return x.mode == 5; });
        EXPECT_EQ(sw != lastProgram.base(), usb);
        if (usb && sw != lastProgram.base()) {
            const auto after = std::count_if(sw, lastProgram.base(), [](const Write& x) { return x.mode == 14; });
            EXPECT_EQ(after, 0x800);
            EXPECT_TRUE(std::all_of(sw + 1, lastProgram.base(), [](const Write& x) { return x.addr < 0x800; }));
        }
        const auto high =
            std::count_if(w.begin(), w.end(), [](const Write& x) { return x.mode == 14 && x.addr >= 0xF800; });
        long highNotBlank = 0;
        for (std::uint32_t a = 0xF800; a <= 0xFFFE; ++a) highNotBlank += GetBufByte(a) != 0xFF;
        EXPECT_EQ(high, usb ? 0 : highNotBlank);
        for (std::uint32_t a = 0xF800; a <= 0xFFFE; ++a) ASSERT_EQ(Chip()[a], GetBufByte(a)) << a;
        EXPECT_EQ(Chip()[0xFFFF], usb ? GetBufByte(0xFFFF) : 0xFF);
        SetBufByte(0xFFFF, Chip()[0xFFFF]);
        trace->Clear();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        // Each verify pass (two supply levels) reads the second block after the switch.
        EXPECT_THAT(Targets(Writes(*trace)), ::testing::ElementsAre("5@209", "5@209"));
        faults->stuckBitAddr = 0xF900;
        faults->stuckBitMask = static_cast<std::uint8_t>(~GetBufByte(0xF900));
        EXPECT_EQ(Run(kCmdVerify), -1);
        EXPECT_EQ(OpState.CurAddr, 0x100u);  // device address 100h after the block switch
        faults->stuckBitMask = 0;
    }
}

// Both blocks round trip on each kind of programmer: erase, blank check,
// program, verify, a read into a cleared buffer, and the chip's own cells
// compared (block 0 up to 7FFFh, block 1 at F800h..FFFEh; the cells between
// are none of the part's and stay blank).
TEST_F(Plcc44Parts, Sst89RcRoundTripOverBothBlocks) {
    for (int model : {0, 4}) {
        SCOPED_TRACE(model);
        UseDevice("SST89E58RC", model);
        Range(0, 0xFFFF);
        FillBuf(0, 0xFFFF, 0xFF);
        Pattern(0, 0x7FFF, 3);
        Pattern(0xF800, 0xFFFE, 9);
        const std::vector<std::uint8_t> image = [&] {
            std::vector<std::uint8_t> v(0x10000);
            for (std::uint32_t a = 0; a < v.size(); ++a) v[a] = GetBufByte(a);
            return v;
        }();
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t a = 0; a <= 0xFFFE; ++a) ASSERT_EQ(Chip()[a], image[a]) << a;
        FillBuf(0, 0xFFFF, 0x00);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = 0; a <= 0x7FFF; ++a) ASSERT_EQ(GetBufByte(a), image[a]) << a;
        for (std::uint32_t a = 0xF800; a <= 0xFFFE; ++a) ASSERT_EQ(GetBufByte(a), image[a]) << a;
    }
}

// Each set flag is one write at its mode and address, in the form's order,
// then the boot vector; with no flag the boot vector still goes. A secure
// page stops the read until the erase.
TEST_F(Plcc44Parts, Sst89RcSecurityWritesTheFormsFlags) {
    UseDevice("SST89E58RC", 4);
    Range(0, 0xFFFF);
    FillBuf(0, 0xFFFF, 0xFF);
    Pattern(0, 0xFF, 8);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    trace->Clear();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_THAT(Targets(Writes(*trace)), ::testing::ElementsAre("9@240"));
    // Flags 0, 7 and 11 of the form, and its boot vector.
    for (int flag : {0, 7, 11}) OptList89CSSTRC[static_cast<std::size_t>(kOptListFirstFlag + flag)] = 1;
    OptList89CSSTRC[kOptListBootVector] = 0x3C;
    trace->Clear();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    const auto w = Writes(*trace);
    EXPECT_THAT(Targets(w), ::testing::ElementsAre("3@144", "5@178", "8@226", "9@240"));
    EXPECT_EQ(w.back().data, 0x3C);
    EXPECT_EQ(State().Option(0), 0x01);
    EXPECT_EQ(State().Option(1), 0x04);
    EXPECT_EQ(State().Option(2), 0x04);
    EXPECT_EQ(Run(kCmdVerify), -1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

// Another package than the 44-pin one is refused before any supply; a byte
// whose ready pin never rises fails Program on the parallel-port models; a
// confirmed abort is a user break.
TEST_F(Plcc44Parts, Sst89RcFailures) {
    UseDevice("SST89E58RC", 0);
    CurDev.PinStyle = 21;  // DIP40
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_FALSE(AnySwitchOn(*trace));
    UseDevice("SST89E58RC", 0);
    Range(0, 0xFFFF);
    FillBuf(0, 0xFFFF, 0xFF);
    Pattern(0, 0xFF, 8);
    faults->chipNeverReadyFrom = 0x40;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(OpState.CurAddr, 0x40u);
    faults->chipNeverReadyFrom = -1;
    UseDevice("SST89E58RC", 4);
    Range(0, 0xFFFF);
    UserBreakOnProgram();
}

}  // namespace
}  // namespace fennick::test
