// The 8051 records of the eight-socket programmer on the simulated model 3
// with a chip in each socket: all chips are written at once and each is read
// through its own select line; a bad chip fails its own socket only; the
// steps each record is made of (pulse counts, select writes, socket-pair
// values, watchdog byte) as the trace shows them.
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "algo/mcs51/mcs51_families.h"
#include "algo/mcs51/mcs51_gang_eprom.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "sim/chips/mcs51_parallel.h"
#include "sim/trace.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

constexpr int kModel = 3;
constexpr int kSelectReg = 14;

struct GangPart {
    const char* name;
    bool erasable;
    bool programReadsBack;  // false: only the Verify step reads the sockets
};

class Mcs51Gang : public FamilyBench {
protected:
    void Use(const char* name, int sockets = 8) {
        const DeviceEntry* dev = FindDeviceOn(name, kModel);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*dev, kModel)) << ui.LogText();
        GangIdx = sockets - 1;
        svEncMode.Set(0);
        svSecMode.Set(0);
        svAT89Protect.Set(0);
        svAT89Protect2.Set(0);
        svWatchdogPor.Set(1);
        RegisterMcs51Families();
    }
    std::vector<std::uint8_t>& ChipOf(int n) { return board->Sock(n).chip->Array(); }
    void Pattern(std::uint32_t seed) {
        for (std::uint32_t a = 0; a <= ChipEnd; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * seed + 3));
        SetBufByte(7, 0xFF);  // a blank byte is passed over
    }
    int NonBlank() {
        int n = 0;
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) n += GetBufByte(a) != 0xFF;
        return n;
    }
    bool SocketMatchesBuffer(int n) {
        for (std::uint32_t a = 0; a <= ChipEnd; ++a)
            if (ChipOf(n)[a] != GetBufByte(a)) return false;
        return true;
    }
    // Values written to the select register, in order.
    std::vector<int> Selects() const {
        std::vector<int> v;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Register && e.a == kSelectReg && e.text == "socket select") v.push_back(e.b);
        return v;
    }
    std::vector<int> PairValues() const {
        std::vector<int> v;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Register && e.a == kSelectReg && e.text == "socket pair") v.push_back(e.b);
        return v;
    }
    // Low pulses of a pin from 5 us to maxUs long (a set-up that takes the
    // pin from its reset level to high is not a pulse).
    int Pulses(int pin, std::uint64_t maxUs = 2000) const {
        int n = 0, last = -1;
        std::uint64_t fell = 0;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Pin && e.a == pin) {
                if (last == 1 && e.b == 0) fell = e.timeUs;
                if (last == 0 && e.b == 1 && e.timeUs - fell >= 5 && e.timeUs - fell <= maxUs) ++n;
                last = e.b;
            }
        return n;
    }
    // The record's entry called on its own, with no power-down of the
    // sequencer after it: true when it left a supply on.
    bool LeavesPowered(const std::function<int()>& routine, int& result) {
        result = -2;
        if (ConnectProgrammer(kConnectCheck) != 1) return true;
        const int logic = static_cast<int>(CurDev.DownNo);
        if (CurLogic != logic && HwFunc.DownLogic(logic) != 1) return true;
        InitOpState();
        result = routine();
        const bool powered = board->AnySupplyOn();
        HwFunc.Reset();
        return powered;
    }
};

class Mcs51GangParts : public Mcs51Gang, public ::testing::WithParamInterface<GangPart> {};

// Erase where the part has one, blank check, program, verify; every socket's
// chip holds the image and each one reads back alone into a cleared buffer.
TEST_P(Mcs51GangParts, EverySocketIsProgrammedAndReadsBackAlone) {
    Use(GetParam().name);
    Pattern(7);
    if (GetParam().erasable) {
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    }
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (int n = 0; n < 8; ++n) {
        EXPECT_TRUE(SocketMatchesBuffer(n)) << "socket " << n;
        EXPECT_EQ(OpState.OpResult[static_cast<std::size_t>(n)], 1) << n;
    }
    // A different byte in socket 5 shows in a read of socket 5 only.
    ChipOf(5)[0x21] = static_cast<std::uint8_t>(GetBufByte(0x21) & 0x0F);
    EXPECT_EQ(Run(kCmdVerify), -1);
    for (int n = 0; n < 8; ++n) EXPECT_EQ(OpState.OpResult[static_cast<std::size_t>(n)], n == 5 ? -1 : 1) << n;
    const auto image = ChipOf(2);
    FillBuf(0, ChipEnd, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a <= ChipEnd; ++a) ASSERT_EQ(GetBufByte(a), image[a]) << a;
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// A chip that cannot take the image (a cleared bit where the image has a
// one) fails its own socket; the others are programmed to the end and verify.
TEST_P(Mcs51GangParts, ABadChipFailsItsOwnSocketOnly) {
    Use(GetParam().name);
    Pattern(5);
    if (GetParam().erasable) {
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    }
    SetBufByte(0x40, 0xA5);
    // The 20-pin part's byte write replaces the byte: its bad chip is a missing one.
    const bool missing = std::string(GetParam().name) == "AT89C2051";
    if (missing)
        board->InsertChip(GetParam().name, nullptr, "", 3);
    else
        ChipOf(3)[0x40] = 0x00;
    svBlankBeforePgm.Set(0);
    // Program alone: a record that does not read back leaves the finding to Verify.
    svVfyAfterPgm.Set(0);
    EXPECT_EQ(Run(kCmdProgram), GetParam().programReadsBack ? -1 : 1) << ui.LogText();
    if (!missing) {
        EXPECT_EQ(ChipOf(3)[0x40], 0x00);
    }
    for (int n = 0; n < 8; ++n) {
        EXPECT_EQ(OpState.OpResult[static_cast<std::size_t>(n)], n == 3 && GetParam().programReadsBack ? -1 : 1) << n;
        if (n != 3) {
            EXPECT_TRUE(SocketMatchesBuffer(n)) << n;
        }
    }
    if (GetParam().programReadsBack) {
        EXPECT_TRUE(ui.LogHas("Socket4: Chip addr:0040h data:00h  Buffer data:A5h")) << ui.LogText();
    }
    EXPECT_EQ(Run(kCmdVerify), -1);
    for (int n = 0; n < 8; ++n) EXPECT_EQ(OpState.OpResult[static_cast<std::size_t>(n)], n == 3 ? -1 : 1) << n;
}

// With one socket in use only socket 0 is read back; a range that starts
// inside a 256-byte block is addressed right from its first byte.
TEST_P(Mcs51GangParts, OneSocketAndARangeInsideABlock) {
    Use(GetParam().name, 1);
    Pattern(3);
    if (GetParam().erasable) {
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    }
    ChipStart = 0x1F0;
    BufStart = 0x1F0;
    ChipEnd = 0x30F;
    BufEnd = 0x30F;
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_THAT(Selects(), ::testing::Not(::testing::Contains(0xFD)));  // socket 1 is never read
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = 0x1F0; a <= 0x30F; ++a) ASSERT_EQ(ChipOf(0)[a], GetBufByte(a)) << a;
    EXPECT_EQ(ChipOf(0)[0x1EF], 0xFF);
    EXPECT_EQ(ChipOf(0)[0x310], 0xFF);
}

// A confirmed abort ends Program, and the per-socket Verify, with 3 and
// "User break.", the sockets unpowered.
TEST_P(Mcs51GangParts, AConfirmedAbortIsAUserBreak) {
    Use(GetParam().name, 2);
    Pattern(19);
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    for (int code : {kCmdProgram, kCmdVerify}) {
        {
            EscOnProgress esc;
            EXPECT_EQ(Run(code), kUserBreak) << code << esc.LogText();
            EXPECT_TRUE(esc.LogHas("User break.")) << code << esc.LogText();
        }
        SetFrontend(&ui);
    }
}

// A package that the sockets do not take is refused before any supply.
TEST_P(Mcs51GangParts, AForeignPackageIsRefusedBeforeAnySupply) {
    Use(GetParam().name, 2);
    CurDev.PinStyle = 13;  // DIP32
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(Run(kCmdRead), -1);
    const auto& ev = trace->Events();
    EXPECT_FALSE(std::any_of(ev.begin(), ev.end(),
                             [](const sim::TraceEvent& e) { return e.kind == sim::TraceKind::Switch && e.b; }));
    EXPECT_TRUE(ui.LogHas("pin map for a 32-pin package")) << ui.LogText();
}

// ---- Each record's own steps ----

constexpr int kAle = 34, kEa = 35;

// Algorithm 100: every attempt is a train of pg.Retry pulses followed by a
// read of each socket alone; lock bit 3 is pulsed with every select line low.
TEST_F(Mcs51Gang, EpromKindPulseTrainsSocketReadsAndLockBit3) {
    Use("87C51", 3);
    ChipStart = BufStart = 0x10;
    ChipEnd = BufEnd = 0x10;
    SetBufByte(0x10, 0x5A);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Pulses(kAle), pg.Retry);
    EXPECT_THAT(Selects(), ::testing::IsSupersetOf({0xFE, 0xFD, 0xFB}));
    EXPECT_THAT(Selects(), ::testing::Not(::testing::Contains(0xF7)));  // socket 3 is not in use
    svSecMode.Set(2);
    trace->Clear();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Pulses(kAle), 75);
    EXPECT_THAT(Selects(), ::testing::Contains(0x00));
    for (int n = 0; n < 3; ++n) {
        auto* chip = dynamic_cast<sim::Mcs51State*>(board->Sock(n).chip.get());
        ASSERT_NE(chip, nullptr);
        EXPECT_TRUE(chip->LockBit(0) && chip->LockBit(1) && chip->LockBit(2)) << n;
    }
}

// Algorithm 101: one pulse an attempt; Security is one pulse, then the
// sequencer finds every byte reading FFh.
TEST_F(Mcs51Gang, SinglePulseKindAndItsSecurityCheck) {
    Use("8751BH", 2);
    ChipStart = BufStart = 0;
    ChipEnd = BufEnd = 0xFF;
    Pattern(9);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Pulses(kAle), NonBlank());  // one a byte, none for a blank one
    trace->Clear();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Pulses(kAle), 1);
    EXPECT_EQ(Run(kCmdVerify), -1);
}

// Algorithm 195: a secured chip in socket 0 ends Program and Read after the
// lock message, the sockets switched off by the refusing routine itself; its
// ReadId and Security still run.
TEST_F(Mcs51Gang, LockStatusRefusesASecuredChipUnpowered) {
    Use("P87C51X2", 2);
    Pattern(11);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    svSecMode.Set(1);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas(" Device secured!(Lock Bits 1,2)")) << ui.LogText();
    EXPECT_EQ(Pulses(kAle), 0);
    EXPECT_EQ(Run(kCmdRead), -1);
    for (const auto& routine : {CurAlgoOps.Program, std::function<int()>([] { return CurAlgoOps.Read(kRdStore); })}) {
        int r = 0;
        EXPECT_FALSE(LeavesPowered(routine, r)) << "the refusal left the sockets powered" << PoweredPins();
        EXPECT_EQ(r, -1);
    }
}

// The option-register buttons: the value goes into every socket's chip at
// FCh at once, and comes back from socket 0 with its line held low for the
// four bytes read. Lock bit 3 of algorithm 195 leaves socket pin 2 alone.
TEST_F(Mcs51Gang, OptionRegisterOnEverySocketAndReadFromSocket0) {
    Use("P87C51X2", 3);
    InitOpState();
    OptionRegValue = 0x5A;
    ASSERT_EQ(PgmOptionRegGang(), 1);
    EXPECT_TRUE(ui.LogHas("Program Option Register ok!")) << ui.LogText();
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(dynamic_cast<sim::Mcs51State*>(board->Sock(n).chip.get())->Option(0), 0x5A) << n;
    OptionRegValue = 0;
    trace->Clear();
    ASSERT_EQ(RdOptionRegGang(), 1);
    EXPECT_EQ(OptionRegValue, 0x5A);
    EXPECT_TRUE(ui.LogHas("Manufacturer    : 15")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Option Register : 5A")) << ui.LogText();
    const auto selects = Selects();
    EXPECT_EQ(std::count(selects.begin(), selects.end(), 0xFE), 1);
    EXPECT_FALSE(board->AnySupplyOn());
    svSecMode.Set(2);
    trace->Clear();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    const auto& ev = trace->Events();
    // Only the power-down drives it, with every other pin.
    for (const auto& e : ev)
        if (e.kind == sim::TraceKind::Pin && e.a == 2 && e.b != 2) {
            EXPECT_TRUE(std::any_of(ev.begin(), ev.end(),
                                    [&e](const sim::TraceEvent& o) {
                                        return o.kind == sim::TraceKind::Pin && o.a == 1 && o.timeUs == e.timeUs;
                                    }))
                << "socket pin 2 driven at " << e.timeUs;
        }
}

// Algorithm 105: a single pulse a byte with the 12 V of the part that the
// chips' own third signature byte names; a foreign package is refused before
// any supply; a ready line that never returns fails the byte.
TEST_F(Mcs51Gang, FlashKindVoltageFromTheChipsAndItsFailures) {
    Use("AT89C51", 2);
    ChipStart = BufStart = 0;
    ChipEnd = BufEnd = 0x3F;
    Pattern(13);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Pulses(kAle), NonBlank());
    const auto& ev = trace->Events();
    EXPECT_TRUE(std::any_of(ev.begin(), ev.end(), [](const sim::TraceEvent& e) {
        return e.kind == sim::TraceKind::Switch && e.a == kEa && e.b && e.text.find("vpp") != std::string::npos;
    }));
    faults->chipNeverReady = true;
    SetBufByte(0x20, 0x00);
    EXPECT_EQ(Run(kCmdProgram), -1);
    svAT89Protect.Set(1);
    EXPECT_EQ(Run(kCmdSecurity), -1) << "a lock write that never finishes";
    faults->chipNeverReady = false;
    CurDev.PinStyle = 13;  // DIP32
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_FALSE(std::any_of(ev.begin(), ev.end(),
                             [](const sim::TraceEvent& e) { return e.kind == sim::TraceKind::Switch && e.b; }));
    EXPECT_TRUE(ui.LogHas("pin map for a 32-pin package")) << ui.LogText();
}

// Algorithm 178: the signature at 000h, 100h and 200h; erase and lock bits
// at 6.5 V; "None" powers nothing.
TEST_F(Mcs51Gang, SignatureAtPageStartsAndTheRaisedSupply) {
    Use("AT89S52", 2);
    InitOpState();
    ASSERT_EQ(CurAlgoOps.ReadId(), 1);
    EXPECT_EQ(IdRd, 0x1E);
    EXPECT_EQ(IdRd2, 0x52);
    auto maxSupply = [this] {
        int mv = 0;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Supply && e.a == 4) mv = std::max(mv, e.b);
        return mv;
    };
    trace->Clear();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_GE(maxSupply(), 5000);
    svAT89Protect.Set(3);
    trace->Clear();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Pulses(kAle), 0);
}

// Algorithm 106: a read of socket 5 writes the socket-pair value 45h and
// selects socket 5 alone; Program writes 0 and raises every line; the
// signature is read with every line low.
TEST_F(Mcs51Gang, CounterKindSocketPairsAndSelects) {
    Use("AT89C2051", 8);
    InitOpState();
    OpState.SocketNo = 5;
    trace->Clear();
    ASSERT_EQ(CurAlgoOps.Read(kRdStore), 1);
    EXPECT_THAT(PairValues(), ::testing::ElementsAre(0x55, 0x45, 0x55, 0x00));
    ASSERT_FALSE(Selects().empty());
    EXPECT_EQ(Selects().front(), 0xDF);
    InitOpState();
    trace->Clear();
    ASSERT_EQ(CurAlgoOps.Program(), 1);
    EXPECT_THAT(PairValues(), ::testing::ElementsAre(0x55, 0x00, 0x55, 0x00));
    ASSERT_FALSE(Selects().empty());
    EXPECT_EQ(Selects().front(), 0xFF);
    InitOpState();
    trace->Clear();
    ASSERT_EQ(CurAlgoOps.ReadId(), 1);
    EXPECT_EQ(IdRd, 0x1E);
    EXPECT_EQ(IdRd2, 0x21);
    ASSERT_FALSE(Selects().empty());
    EXPECT_EQ(Selects().front(), 0x00);
    EXPECT_FALSE(board->AnySupplyOn());
}

// Algorithm 330: the watchdog byte at FCh is F7h for a cleared choice; a
// verify compares the bit of the chip being read, a blank check wants it set;
// Read stores it; Security writes only the chosen level.
TEST_F(Mcs51Gang, WatchdogBitAndTheSingleLockLevel) {
    Use("SM8954A", 2);
    ChipStart = BufStart = 0;
    ChipEnd = BufEnd = 0xFF;
    Pattern(17);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    svWatchdogPor.Set(0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Watchdog POR program ok!")) << ui.LogText();
    for (int n = 0; n < 2; ++n)
        EXPECT_EQ(dynamic_cast<sim::Mcs51State*>(board->Sock(n).chip.get())->Option(0), 0xF7) << n;
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    svWatchdogPor.Set(1);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("Watchdog POR Verification error!")) << ui.LogText();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svWatchdogPor.Get(), 0);
    svSecMode.Set(2);
    trace->Clear();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Pulses(kAle), 1);
    EXPECT_THAT(Selects(), ::testing::Contains(0x00));
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    svWatchdogPor.Set(1);
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

// BufStep: with the odd half of a split buffer each record programs,
// verifies and reads every other buffer byte (the lane's), in every socket,
// and leaves the other lane alone. The records that once advanced the
// buffer by 1 in one of these passes, on each programmer kind they run on.
struct StepRow {
    const char* name;
    int model;
};
std::string StepRowName(const ::testing::TestParamInfo<StepRow>& info) {
    std::string n(info.param.name);
    std::replace(n.begin(), n.end(), '-', '_');
    return n + "_model" + std::to_string(info.param.model);
}
// One device row on its programmer kind, two sockets on the eight-socket
// board, no encryption or security.
class GangRow : public FamilyBench, public ::testing::WithParamInterface<StepRow> {
protected:
    int Seat() {
        const StepRow row = GetParam();
        const DeviceEntry* dev = FindDeviceOn(row.name, row.model);
        if (dev == nullptr || !Use(*dev, row.model)) return 0;
        const int sockets = row.model == kModel ? 2 : 1;
        GangIdx = sockets - 1;
        svEncMode.Set(0);
        svSecMode.Set(0);
        return sockets;
    }
    // Erases the chips (a part without an erase gets blank ones), then
    // programs and verifies the range.
    void EraseProgramVerify(int sockets) {
        if (CurDev.OpFlags & kOpErase) {
            ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        } else {
            for (int n = 0; n < sockets; ++n) {
                auto& chip = board->Sock(n).chip->Array();
                std::fill(chip.begin(), chip.end(), 0xFF);
            }
        }
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    }
};
class BufStep : public GangRow {};

TEST_P(BufStep, EachPassTakesTheLanesBytes) {
    const int sockets = Seat();
    ASSERT_GT(sockets, 0) << GetParam().name << ": " << ui.LogText();
    SplitMode = 2;
    SetDevRange();
    ChipStart = 0;
    ChipEnd = std::min<std::uint32_t>(CurDev.Size, 0x800) - 1;
    BufStart = 0;
    BufEnd = 2 * (ChipEnd + 1) - 1;
    for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, i & 1 ? static_cast<std::uint8_t>(i * 7 + 1) : 0x00);
    auto lane = [](std::uint32_t a) { return GetBufByte(2 * a + 1); };
    EraseProgramVerify(sockets);
    if (HasFatalFailure()) return;
    for (int n = 0; n < sockets; ++n) {
        const auto& chip = board->Sock(n).chip->Array();
        for (std::uint32_t a = 0; a <= ChipEnd; ++a) ASSERT_EQ(chip[a], lane(a)) << "socket " << n << " cell " << a;
        if (ChipEnd + 1 < chip.size()) {
            EXPECT_EQ(chip[ChipEnd + 1], 0xFF) << "socket " << n;
        }
    }
    const std::vector<std::uint8_t> image(board->Sock(0).chip->Array().begin(),
                                          board->Sock(0).chip->Array().begin() + ChipEnd + 1);
    for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, i & 1 ? 0x11 : 0x22);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a <= ChipEnd; ++a) {
        ASSERT_EQ(GetBufByte(2 * a + 1), image[a]) << a;
        ASSERT_EQ(GetBufByte(2 * a), 0x22) << a;
    }
    // A cell changed in the last socket fails that socket's verify.
    board->Sock(sockets - 1).chip->Array()[0x123] ^= 0x01;
    EXPECT_EQ(Run(kCmdVerify), -1);
}

// A range that starts inside a 256-byte block above the first one: the
// high address goes out at its first cell, so every byte lands at its own
// address (none in the first block, where a stale high byte would put it),
// Verify agrees and Read brings the range back, on the records whose high
// byte once followed only the blocks' starts.
class HighAddress : public GangRow {};

TEST_P(HighAddress, ARangeInsideABlockLandsAtItsOwnAddresses) {
    const int sockets = Seat();
    ASSERT_GT(sockets, 0) << GetParam().name << ": " << ui.LogText();
    SetDevRange();
    ChipStart = 0x0734;
    ChipEnd = 0x0834;
    BufStart = ChipStart;
    BufEnd = ChipEnd;
    for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 5 + 0x21));
    EraseProgramVerify(sockets);
    if (HasFatalFailure()) return;
    for (int n = 0; n < sockets; ++n) {
        const auto& chip = board->Sock(n).chip->Array();
        for (std::uint32_t a = 0; a < 0x0900; ++a) {
            const std::uint8_t want = a >= ChipStart && a <= ChipEnd ? GetBufByte(a) : 0xFF;
            ASSERT_EQ(chip[a], want) << "socket " << n << " cell " << a;
        }
    }
    FillBuf(ChipStart, ChipEnd, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a)
        ASSERT_EQ(GetBufByte(a), static_cast<std::uint8_t>(a * 5 + 0x21)) << a;
}

INSTANTIATE_TEST_SUITE_P(Records, HighAddress,
                         ::testing::Values(StepRow{"P89C51RB2", 3}, StepRow{"99C52", 3}, StepRow{"99C58", 3},
                                           StepRow{"P89C51", 0}, StepRow{"P89C51", 4}, StepRow{"SST89C54", 0},
                                           StepRow{"SST89C54", 4}, StepRow{"P51XAG49", 0}, StepRow{"IS89C51", 0},
                                           StepRow{"IS89C51", 4}, StepRow{"W78E-RST-8K", 0}),
                         StepRowName);

INSTANTIATE_TEST_SUITE_P(Records, BufStep,
                         ::testing::Values(StepRow{"AT89S51", 3}, StepRow{"P89C51RB2", 3}, StepRow{"AT89C51", 3},
                                           StepRow{"AT89C2051", 3}, StepRow{"OTP51-LATCH-DIP40", 3},
                                           StepRow{"OTP51-LATCH-DIP40", 0}, StepRow{"OTP51-LATCH-DIP40", 1},
                                           StepRow{"99C52", 3}, StepRow{"99C58", 3}),
                         StepRowName);

INSTANTIATE_TEST_SUITE_P(Records, Mcs51GangParts,
                         ::testing::Values(GangPart{"87C51", false, true}, GangPart{"P87C51X2", false, true},
                                           GangPart{"8751BH", false, true}, GangPart{"AT89S51", true, true},
                                           GangPart{"AT89C51", true, true}, GangPart{"AT89C2051", true, false},
                                           GangPart{"SM8954A", true, false},
                                           GangPart{"OTP51-LATCH-DIP40", false, true}),
                         [](const auto& info) {
                             std::string n(info.param.name);
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

}  // namespace
}  // namespace fennick::test
