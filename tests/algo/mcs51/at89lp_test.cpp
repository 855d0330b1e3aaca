// The AT89LP command parts on the simulated programmer: the serial parts of
// the USB models with their four areas, fuses and locks; the byte-wide record
// on both kinds of programmer, its fuse and lock arrays and its failure
// paths; the 20-pin parts by their bus frames; and the in-circuit link of the
// 80C51 parts against a small responder, on both kinds of programmer.
#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "algo/mcs51/at89lp5x_serial.h"
#include "algo/mcs51/at89lp_bytewide.h"
#include "algo/mcs51/icp_464.h"
#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_list.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/power_scope.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "platform/file_io.h"
#include "sim/chip_model.h"
#include "sim/trace.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

using ::testing::HasSubstr;

bool AnySwitchOn(const sim::Trace& t) {
    for (const auto& e : t.Events())
        if (e.kind == sim::TraceKind::Switch && e.b == 1) return true;
    return false;
}

// Bytes most significant bit first on a data pin, one bit a rising clock edge.
std::vector<int> MsbBytes(const sim::Trace& t, int data, int clock) {
    std::vector<int> out;
    int d = 0, c = 0, bits = 0, v = 0;
    for (const auto& e : t.Events()) {
        if (e.kind != sim::TraceKind::Pin) continue;
        if (e.a == data) d = e.b == 1;
        if (e.a != clock) continue;
        const bool rise = e.b == 1 && c == 0;
        c = e.b == 1;
        if (!rise) continue;
        v = v << 1 | d;
        if (++bits == 8) out.push_back(v), bits = 0, v = 0;
    }
    return out;
}

// Bus bytes that the programmer drives at rising strobe edges.
std::vector<int> BusBytes(const sim::Trace& t, const std::vector<int>& bus, int clock) {
    std::map<int, int> level;
    std::vector<int> out;
    int c = 0;
    for (const auto& e : t.Events()) {
        if (e.kind != sim::TraceKind::Pin) continue;
        level[e.a] = e.b;
        if (e.a != clock) continue;
        const bool rise = e.b == 1 && c == 0;
        c = e.b == 1;
        if (!rise) continue;
        int v = 0;
        bool driven = true;
        for (std::size_t i = 0; i < bus.size(); ++i) {
            const int l = level.count(bus[i]) ? level[bus[i]] : 2;
            if (l > 1) driven = false;
            v |= (l == 1) << i;
        }
        if (driven) out.push_back(v);
    }
    return out;
}

bool HasRun(const std::vector<int>& s, const std::vector<int>& run) {
    return std::search(s.begin(), s.end(), run.begin(), run.end()) != s.end();
}

const DeviceEntry* Row(const std::string& name, int pinStyle) {
    for (const auto& e : DeviceList)
        if (e.Name == name && e.PinStyle == pinStyle) return &e;
    return nullptr;
}

// ---- Serial parts (USB models) ----

constexpr std::uint16_t kAllAreas = 0x0F;
constexpr std::uint32_t kSig = 0x10100;

class LpSerial : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ASSERT_TRUE(Use(*FindDevice("AT89LP52"), 4)) << ui.LogText();
        Init_AT89LP5x_581(1);
        trace->Clear();
    }
    void Options(std::uint16_t fuses, std::uint8_t lock, std::uint16_t mask) {
        svAT89LP5x_581_Fuses.Set(fuses);
        svAT89LP5x_581_LockBits.Set(lock);
        Init_AT89LP5x_581(2);
        PrcStr.Mask = mask;
    }
    void Pattern() {
        for (std::uint32_t a = 0; a < 0x2000; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 7 + 1));
        for (std::uint32_t a = 0; a < 256; ++a) SetBufByte(0x2000 + a, static_cast<std::uint8_t>(a ^ 0x5A));
        for (std::uint32_t a = 0; a < 256; ++a) SetBufByte(kSig + a, static_cast<std::uint8_t>(255 - a));
    }
};

TEST_F(LpSerial, OptionInitialiserNamesFourAreasAndBuildsTheDefaultFuses) {
    EXPECT_EQ(Init_AT89LP5x_581(1), 4);
    EXPECT_EQ(AreaNames[1], "Data Memory (Size:0x100, 0x2000-0x20FF)");
    EXPECT_EQ(AreaNames[3], "User Signature Array (Size:0x100, 0x10100-0x101FF)");
    EXPECT_EQ(svAT89LP5x_581_Fuses.Get(), 0x8C);
    const std::array<std::uint8_t, 10> def{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF};
    EXPECT_EQ(AT89LPx.dFuses, def);
}

// Every area goes in and comes back; the fuses the settings ask for reach
// the chip, and a read brings them back into the settings.
TEST_F(LpSerial, EveryAreaRoundTripsAndTheFusesComeBackIntoTheSettings) {
    Options(0x8C | 0x40 | 0x01, 0, kAllAreas);  // user signature on, CS0 programmed
    Pattern();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < 0x2000; ++a) ASSERT_EQ(Chip()[a], static_cast<std::uint8_t>(a * 7 + 1)) << a;
    FillBuf(0, 0x20FF, 0x00);
    FillBuf(kSig, kSig + 255, 0x00);
    svAT89LP5x_581_Fuses.Set(0x8C);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(0x1234), static_cast<std::uint8_t>(0x1234 * 7 + 1));
    EXPECT_EQ(GetBufByte(0x2000 + 9), 9 ^ 0x5A);
    EXPECT_EQ(GetBufByte(kSig + 3), 252) << "fuse 06h as read from the chip lets the signature array be read";
    EXPECT_EQ(svAT89LP5x_581_Fuses.Get(), 0x8C | 0x40 | 0x01);
    EXPECT_EQ(svAT89LP5x_581_LockBits.Get(), 0) << "the lock mode stays as requested";
}

TEST_F(LpSerial, WithoutTheUserSignatureFuseTheArrayIsNeitherWrittenNorRead) {
    Options(0x8C, 0, kAllAreas);
    Pattern();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto sent = MsbBytes(*trace, 10, 12);
    EXPECT_FALSE(HasRun(sent, {0x52, 0x00, 0x00}));
    svAT89LP5x_581_Fuses.Set(0x8C);
    FillBuf(kSig, kSig + 255, 0x11);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(kSig), 0x11);
}

// An all-blank image and all-unprogrammed fuses send no page at all; a
// blank check never fails on the fuses.
TEST_F(LpSerial, BlankDataSendsNoPageAndBlankCheckPassesTheFuses) {
    Options(0x0C, 0, kAllAreas);  // every fuse byte FFh
    FillBuf(0, 0x20FF, 0xFF);
    FillBuf(kSig, kSig + 255, 0xFF);
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto sent = MsbBytes(*trace, 10, 12);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 0x50), 0);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 0x71), 0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    Options(0x8C, 0, kAllAreas);
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

// Locks secure the part: it no longer reads back; erase frees it and
// rewrites the default fuses.
TEST_F(LpSerial, SecurityLocksUntilEraseAndModeZeroTouchesNothing) {
    Options(0x8C, 2, 1);
    Pattern();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x10], 0xFF);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    Options(0x8C, 0, 1);
    trace->Clear();
    InitOpState();
    EXPECT_EQ(CurAlgoOps.Security(), 1);
    EXPECT_FALSE(AnySwitchOn(*trace));
}

// An sdcc-built program goes in through Auto and comes back unchanged.
TEST_F(LpSerial, ToolBuiltProgramRoundTrips) {
    const std::string fixtures = std::string(FENNICK_TEST_SOURCE_DIR) + "/tests/fixtures/mcs51/";
    FillBuf(0, 0x1FFF, 0xFF);
    ASSERT_EQ(LoadHexFile(fixtures + "blink.ihx", 0, 0), 1) << ui.LogText();
    const auto image = ReadWholeFile(fixtures + "blink.bin", 1 << 16);
    ASSERT_TRUE(image);
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    EXPECT_TRUE(std::equal(image->begin(), image->end(), Chip().begin()));
    FillBuf(0, 0x1FFF, 0x00);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < image->size(); ++a) ASSERT_EQ(GetBufByte(a), (*image)[a]) << a;
}

TEST_F(LpSerial, RefusalsAndFailures) {
    CurDev.PinStyle = 4;  // DIP20: no pins of this interface
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_THAT(ui.LogText(), HasSubstr("Wrong setting!"));
    EXPECT_FALSE(AnySwitchOn(*trace));
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty()) << "no pin 0 is driven";
    CurDev.PinStyle = 21;
    faults->chipNeverReady = true;
    Pattern();
    EXPECT_EQ(Run(kCmdProgram), -1) << "a page that never gets ready stops the program";
    faults->chipNeverReady = false;
    board->InsertChip("AT89LP52", nullptr, "");
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_THAT(ui.LogText(), HasSubstr("Enter programming mode fail!"));
    ASSERT_TRUE(Use(*FindDevice("AT89LP52"), 4)) << ui.LogText();
    EscOnTrace esc("Algo:");
    EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
    EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
}

// ---- Byte-wide 40/44-pin parts, both kinds of programmer ----

class LpByteWide : public FamilyBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ASSERT_TRUE(Use(*Row("AT89LP51RD2", 21), GetParam())) << ui.LogText();
        LpFuseData_416.fill(0xFF);
        LpLockData_416.fill(0xFF);
        // A 4 KB part: the user signature follows at 1000h.
        CurDev.Size = 0x1000;
        ChipEnd = 0x0FFF;
        BufEnd = 0x0FFF;
        for (std::uint32_t a = 0; a <= 0x0FFF; ++a) SetBufByte(a, static_cast<std::uint8_t>(a ^ (a >> 8)));
    }
};

TEST_P(LpByteWide, CodeUserSignatureAndFusesRoundTrip) {
    LpFuseData_416[0x0A] = 0x00;  // user signature programming on: 200h bytes past the range
    LpFuseData_416[0x08] = 0x00;
    for (std::uint32_t a = 0; a < 0x200; ++a) SetBufByte(0x1000 + a, static_cast<std::uint8_t>(0x80 + a));
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x0ABC], static_cast<std::uint8_t>(0x0ABC ^ 0x0A));
    FillBuf(0, 0x11FF, 0);
    LpFuseData_416.fill(0xFF);
    LpFuseData_416[0x0A] = 0x00;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(0x0123), static_cast<std::uint8_t>(0x0123 ^ 0x01));
    EXPECT_EQ(GetBufByte(0x1005), 0x85);
    EXPECT_EQ(LpFuseData_416[0x08], 0x00) << "a read takes the chip's fuses";
    // A fuse 0Ah neither programmed nor unprogrammed: the range ends at the
    // code's end, not where the last operation left it.
    LpFuseData_416[0x0A] = 0x5A;
    FillBuf(0x1000, 0x11FF, 0x33);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(0x1005), 0x33);
}

// Verify compares the fuses and keeps the requested locks, so that a
// following Security still writes them; the lock state in the log is the
// chip's.
TEST_P(LpByteWide, VerifyComparesFusesAndKeepsTheRequestedLocks) {
    constexpr const char* kLocked = "-External execution above 32K when BMS = 1 is disabled";
    const auto count = [&] {
        const std::string log = ui.LogText();
        int n = 0;
        for (auto at = log.find(kLocked); at != std::string::npos; at = log.find(kLocked, at + 1)) ++n;
        return n;
    };
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    LpFuseData_416[0x03] = 0x00;
    LpLockData_416 = {0x00, 0x00, 0x00};
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_THAT(ui.LogText(), HasSubstr("-Error in Fuse Bits."));
    EXPECT_EQ(LpFuseData_416[0x03], 0x00);
    EXPECT_EQ(LpLockData_416, (std::array<int, 3>{0x00, 0x00, 0x00}));
    EXPECT_EQ(count(), 0) << "the locks asked for are not the chip's";
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    LpFuseData_416[0x03] = 0xFF;
    EXPECT_EQ(Run(kCmdVerify), -1) << "the secured part no longer reads back";
    const int secured = count();
    EXPECT_GT(secured, 0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    EXPECT_EQ(count(), secured) << "the erased part is no longer reported locked";
}

TEST_P(LpByteWide, ATimeOutFailsAnAbortStopsAndAnOtherPackageIsRefused) {
    faults->chipNeverReady = true;
    EXPECT_EQ(Run(kCmdSecurity), -1);
    trace->Clear();
    EXPECT_EQ(Run(kCmdErase), -1);
    faults->chipNeverReady = false;
    {
        EscOnTrace esc("SubAlgo:");
        EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    }
    CurDev.PinStyle = 4;
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_FALSE(AnySwitchOn(*trace));
}

INSTANTIATE_TEST_SUITE_P(Models, LpByteWide, ::testing::Values(4, 0));

using LpBench = FamilyBench;

// The 44-pin form on its adapter, and the enter sequence it takes.
TEST_F(LpBench, The44PinFormEntersByTheTwoSerialSequences) {
    ASSERT_TRUE(Use(*Row("AT89LP51RC2", 56), 4)) << ui.LogText();
    LpFuseData_416.fill(0xFF);
    LpLockData_416.fill(0xFF);
    trace->Clear();
    InitOpState();
    ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
    EXPECT_EQ(IdRd, 0x1E);
    EXPECT_EQ(IdRd2, 0x62);
    const auto entry = MsbBytes(*trace, 9, 11);
    EXPECT_TRUE(HasRun(entry, {0xAA, 0x55, 0xAC, 0x53, 0xAA, 0x55, 0xAC, 0x35}));
}

// ---- 20-pin parts: their frames on the bus ----

TEST_F(LpBench, The20PinPartsProgramTheirFuseBitsThenEachPage) {
    ASSERT_TRUE(Use(*FindDevice("AT89LP4052"), 4)) << ui.LogText();
    svAT89LPx05xFuses.Set(0x04);  // user row off: the range ends at the code's end
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    FillBuf(0, 0x0FFF, 0xFF);
    SetBufByte(0x0021, 0x3C);
    trace->Clear();
    InitOpState();
    ASSERT_EQ(CurAlgoOps.Program(), 1) << ui.LogText();
    const auto bytes = BusBytes(*trace, {26, 27, 28, 29, 30, 31, 32, 33}, 19);
    EXPECT_TRUE(HasRun(bytes, {0xAA, 0xAC, 0x53})) << "entry";
    EXPECT_TRUE(HasRun(bytes, {0xAA, 0xE1, 0x00, 0x00, 0xF4})) << "fuse bits | F0h";
    EXPECT_TRUE(HasRun(bytes, {0xAA, 0x50, 0x00, 0x20, 0xFF, 0x3C}));
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0x50), 1) << "blank pages are not sent";
    EXPECT_FALSE(board->AnySupplyOn());
    svLockBitsLPx05x.Set(2);
    trace->Clear();
    EXPECT_EQ(CurAlgoOps.Security(), 1);
    EXPECT_FALSE(AnySwitchOn(*trace)) << "selection 2 touches nothing";
}

// ---- 20-pin parts against their chip model, both kinds of programmer ----

class Lp20 : public FamilyBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ASSERT_TRUE(Use(*FindDevice("AT89LP2052"), GetParam())) << ui.LogText();
        svAT89LPx05xFuses.Set(0x0F);  // user row off
        svLockBitsLPx05x.Set(2);
        svBlankBeforePgm.Set(0);  // a locked part is programmed again below
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = 0x7FF;
        for (std::uint32_t a = 0; a <= 0x7FF; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 5 + 3));
    }
};

// Code and, with its fuse bit clear, the user row one page past the code go
// in and come back; the fuse bits reach the chip and a type-2 read stores
// them, a verify against other bits fails on them.
TEST_P(Lp20, CodeUserRowAndFuseBitsRoundTrip) {
    svAT89LPx05xFuses.Set(0x0A);  // user row programming and the crystal bypass on
    for (std::uint32_t a = 0; a < 32; ++a) SetBufByte(0x800 + a, static_cast<std::uint8_t>(0xC0 + a));
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x123], static_cast<std::uint8_t>(0x123 * 5 + 3));
    FillBuf(0, 0x81F, 0x00);
    svAT89LPx05xFuses.Set(0x08);  // the user row read too
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svAT89LPx05xFuses.Get(), 0x0A) << "the chip's fuse bits";
    EXPECT_EQ(GetBufByte(0x456), static_cast<std::uint8_t>(0x456 * 5 + 3));
    EXPECT_EQ(GetBufByte(0x805), 0xC5);
    svAT89LPx05xFuses.Set(0x02);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("-Error in Fuse Bits.")) << ui.LogText();
    // A range that stops short of the code's end takes no user row: the
    // code cells past it stay erased.
    svAT89LPx05xFuses.Set(0x0A);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ChipEnd = BufEnd = 0x3FF;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x3FF], static_cast<std::uint8_t>(0x3FF * 5 + 3));
    for (std::uint32_t a = 0x400; a < 0x420; ++a) ASSERT_EQ(Chip()[a], 0xFF) << a;
}

// Lock bit 1 keeps the code from further programming, lock bits 1 and 2
// also from the reads; the set-up reports each, and the chip erase frees
// the part.
TEST_P(Lp20, LockBitsAsThePartAppliesThem) {
    for (int selection : {0, 1}) {
        SCOPED_TRACE(selection);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        svLockBitsLPx05x.Set(selection);
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        ui.log.clear();
        SetBufByte(0x10, 0x00);
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_NE(Chip()[0x10], 0x00) << "the lock keeps the byte";
        EXPECT_TRUE(ui.LogHas(selection == 0 ? "-Device secured!(Lock bit 1)" : "-Device secured!(Lock bit 1&2)"))
            << ui.LogText();
        SetBufByte(0x10, static_cast<std::uint8_t>(0x10 * 5 + 3));
        EXPECT_EQ(Run(kCmdVerify), selection == 0 ? 1 : -1) << ui.LogText();
        svLockBitsLPx05x.Set(2);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    }
}

// A part that never leaves busy fails the write; an abort gives 3; the
// socket ends unpowered after each.
TEST_P(Lp20, ATimeOutFailsAndAnAbortStops) {
    faults->chipNeverReady = true;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_FALSE(board->AnySupplyOn());
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_FALSE(board->AnySupplyOn());
    faults->chipNeverReady = false;
    EscOnTrace esc("SubAlgo:");
    EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
}

INSTANTIATE_TEST_SUITE_P(Models, Lp20, ::testing::Values(0, 4));

// ---- In-circuit link of algorithm 464 ----

constexpr int kRst = 13, kClk = 38, kData = 39;

// Answers the link's frames: bits least significant first, taken on the
// rising clock edge; a read command's answer goes out bit by bit, the first
// as soon as the command's last bit is in. Status reads give 00h for the
// first `silent` reads, then 7Ch, and busy (80h) for `busyReads` reads after
// a program command; command 5 answers 11h, 22h, 33h, 44h in turn.
class IcpResponder : public sim::ChipModel {
public:
    int silent = 0, busyReads = 0;
    std::vector<int> commands;
    void PinsChanged(sim::SocketPins& s) override {
        const bool powered = s.Millivolts(44) > 0;
        const int clk = s.DrivenLevel(kClk) == 1;
        const int rst = s.DrivenLevel(kRst) == 1;
        if (!powered) {
            rises_ = 0, bits_ = 0, out_ = -1, operand_ = false;
            s.Drive(kData, -1);
            lastClk_ = clk, lastRst_ = rst;
            return;
        }
        if (rst && !lastRst_) ++rises_;
        lastRst_ = rst;
        const bool rise = clk && !lastClk_;
        lastClk_ = clk;
        if (rises_ < 7 || !rise) return;
        if (out_ >= 0) {
            if (++out_ < 8) {
                s.Drive(kData, (answer_ >> out_) & 1);
            } else {
                out_ = -1;
                s.Drive(kData, -1);
            }
            return;
        }
        shift_ |= (s.DrivenLevel(kData) == 1) << bits_;
        if (++bits_ < 8) return;
        const int b = shift_;
        bits_ = 0, shift_ = 0;
        if (operand_) {
            operand_ = false;
            if (lastCmd_ == 14 && b == 0x48) pendingBusy_ = busyReads;
            return;
        }
        if (dataLeft_ > 0) {
            --dataLeft_;
            return;
        }
        commands.push_back(b);
        lastCmd_ = b;
        if (b == 8 || b == 10 || b == 14) operand_ = true;
        if (b == 20) dataLeft_ = page;
        if (b == 15 || b == 5) {
            answer_ = b == 5 ? 0x11 * (1 + (crcIndex_++ % 4)) : StatusAnswer();
            out_ = 0;
            s.Drive(kData, answer_ & 1);
        }
    }
    std::vector<std::uint8_t>& Array() override { return array_; }
    int page = 64;

private:
    int StatusAnswer() {
        if (silent > 0) {
            --silent;
            return 0x00;
        }
        if (pendingBusy_ > 0) {
            --pendingBusy_;
            return 0x80;
        }
        return 0x7C;
    }
    std::vector<std::uint8_t> array_ = std::vector<std::uint8_t>(16, 0);
    int rises_ = 0, bits_ = 0, shift_ = 0, out_ = -1, answer_ = 0, lastCmd_ = 0, dataLeft_ = 0, pendingBusy_ = 0;
    int crcIndex_ = 0;
    int lastClk_ = 0, lastRst_ = 0;
    bool operand_ = false;
};

class Icp464 : public FamilyBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ASSERT_TRUE(Use(*Row("AT89LP51RD2", 21), GetParam())) << ui.LogText();
        auto r = std::make_unique<IcpResponder>();
        chip = r.get();
        board->InsertChip(CurDevName, std::move(r), "");
        pg.Page = 64;
        SubAlgo = 4;
        InitOpState();
        trace->Clear();
    }
    // One operation as the algorithm's entries run it: set-up, the
    // transfers, power-down.
    template <typename F>
    int Powered(int action, F transfers) {
        int r = IcpInit_464(action);
        if (r == 1) r = transfers();
        IcpPowerOff_464();
        PowerDownSocket();
        return r;
    }
    IcpResponder* chip = nullptr;
};

TEST_P(Icp464, SyncsOnTheHundredthReadAndFailsOnTheHundredAndFirst) {
    chip->silent = 99;
    EXPECT_EQ(Powered(2, [] { return 1; }), 1) << ui.LogText();
    int resets = 0;
    for (const auto& e : trace->Events())
        if (e.kind == sim::TraceKind::Pin && e.a == kRst && e.b == 1) ++resets;
    EXPECT_EQ(resets, 7) << "seven entry pulses";
    chip->silent = 100;
    EXPECT_EQ(Powered(2, [] { return 1; }), -1);
    EXPECT_THAT(ui.LogText(), HasSubstr("SYNC Fail."));
    EXPECT_FALSE(board->AnySupplyOn());
}

TEST_P(Icp464, ReadsDecodeAndPollsAreBounded) {
    EXPECT_EQ(Powered(2,
                      [&] {
                          EXPECT_EQ(IcpRdByteQ_464(15), 0x7C);
                          EXPECT_EQ(IcpRd32_464(), 0x44332211u);
                          const auto before = chip->commands.size();
                          EXPECT_EQ(IcpPollReady_464(10, 0), -1);
                          EXPECT_EQ(chip->commands.size(), before) << "a count of 0 reads nothing";
                          return 1;
                      }),
              1);
}

// A page goes out as one data frame of Page + 1 bytes, blank or not, and a
// page of an unchosen sector is not sent at all.
TEST_P(Icp464, PagesAreLoadedAddressedAndPolled) {
    chip->busyReads = 3;
    FillBuf(0, 0x7F, 0x00);
    svLpc9SectorSel.Set(0);
    EXPECT_EQ(Powered(1, [] { return PgmLoop8Page(0, 0x7F, IcpPgmPage_464); }), 1) << ui.LogText();
    EXPECT_EQ(std::count(chip->commands.begin(), chip->commands.end(), 20), 2);
    EXPECT_TRUE(HasRun(chip->commands, {14, 8, 20, 8, 10, 14, 15, 15, 15, 15}));
    chip->commands.clear();
    svLpc9SectorSel.Set(1);
    svLpc9SectorMask.Set(0x02);  // four areas: only the second chosen
    EXPECT_EQ(Powered(1, [] { return PgmLoop8Page(0, 0x7F, IcpPgmPage_464); }), 1);
    EXPECT_EQ(std::count(chip->commands.begin(), chip->commands.end(), 20), 0);
    chip->commands.clear();
    svLpc9SectorSel.Set(0);
    EXPECT_EQ(Powered(1, [] { return PgmLoop8Page(0xFF00, 0xFF3F, IcpPgmExtPage_464); }), 1);
    EXPECT_TRUE(HasRun(chip->commands, {14, 8, 20, 14, 8, 10, 14}));
    svLpc9SectorSel.Set(1);
    SubAlgo = 0;  // no area count: every sector chosen, nothing divided by it
    chip->commands.clear();
    EXPECT_EQ(Powered(1, [] { return PgmLoop8Page(0, 0x3F, IcpPgmPage_464); }), 1);
    EXPECT_EQ(std::count(chip->commands.begin(), chip->commands.end(), 20), 1);
    svLpc9SectorSel.Set(0);
}

TEST_P(Icp464, AnotherPackageIsRefusedBeforeAnySupply) {
    CurDev.PinStyle = 4;
    EXPECT_EQ(IcpInit_464(1), -1);
    EXPECT_FALSE(AnySwitchOn(*trace));
}

INSTANTIATE_TEST_SUITE_P(Models, Icp464, ::testing::Values(4, 0));

}  // namespace
}  // namespace fennick::test
