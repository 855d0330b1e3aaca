// The flash 8051 records of the eight-socket programmer: every socket is
// programmed at once and read back alone, the 89C51-kind erase reaches a
// blank chip in each socket, and each record keeps its own pulse sequence
// (modes, addresses, widths) where the records share the frame.
#include <gmock/gmock.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "algo/parallel/bus_steps.h"
#include "buffer/device_buffer.h"
#include "core/program_state.h"
#include "core/progress.h"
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

constexpr int kGangModel = 3;
constexpr int kAle = 34;

// One PROG pulse as the chips saw it: the mode lines' levels as a code (bit
// i from line i), the address on P1, and the width.
struct Pulse {
    int mode;
    int addr;
    std::uint64_t widthUs;
    bool operator==(const Pulse&) const = default;
};

// Only a fall from a driven high starts a pulse: a set-up that drives a
// floating ALE low and then high gives none.
std::vector<Pulse> PulsesOf(const sim::Trace& trace, const std::vector<int>& modePins) {
    std::map<int, int> level;
    std::vector<Pulse> out;
    std::uint64_t fell = 0;
    bool inPulse = false;
    Pulse open{};
    for (const auto& e : trace.Events()) {
        if (e.kind != sim::TraceKind::Pin) continue;
        if (e.a == kAle && e.b == 0 && level[kAle] == 1) {
            fell = e.timeUs;
            inPulse = true;
            open = {0, 0, 0};
            for (std::size_t i = 0; i < modePins.size(); ++i) open.mode |= (level[modePins[i]] == 1) << i;
            for (int i = 0; i < 8; ++i) open.addr |= (level[5 + i] == 1) << i;
        } else if (e.a == kAle && e.b != 0 && inPulse) {
            inPulse = false;
            if (e.b == 1 && level[kAle] == 0) {
                open.widthUs = e.timeUs - fell;
                out.push_back(open);
            }
        }
        level[e.a] = e.b;
    }
    return out;
}

// A pulse of `us` as the port gives it: the width asked, plus the accesses
// around the edges.
bool Width(std::uint64_t got, std::uint64_t us) { return got >= us && got <= us + us / 40 + 20; }

int CountMode(const std::vector<Pulse>& pulses, int mode) {
    int n = 0;
    for (const auto& p : pulses) n += p.mode == mode;
    return n;
}

class GangFlash : public FamilyBench {
protected:
    void UseGang(const char* name, int sockets) {
        const DeviceEntry* dev = FindDeviceOn(name, kGangModel);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, kGangModel)) << ui.LogText();
        GangIdx = sockets - 1;
        svEncMode.Set(0);
        svSecMode.Set(0);
    }
    void Pattern(std::uint32_t size) {
        for (std::uint32_t a = 0; a < size; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 13 + 7));
    }
    std::vector<std::uint8_t> Expected(std::uint32_t size) {
        std::vector<std::uint8_t> v(size);
        for (std::uint32_t a = 0; a < size; ++a) v[a] = GetBufByte(a);
        return v;
    }
};

// 89C51 kind: erase, blank check, program, verify and read back on all
// eight sockets; every chip holds the image, and a range that starts
// inside a 256-byte block is addressed right from its first byte.
TEST_F(GangFlash, Flash89c51RoundTripOnEverySocket) {
    UseGang("P89C52", 8);
    const std::uint32_t size = 0x2000;
    Pattern(size);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    for (int s = 0; s < 8; ++s) EXPECT_EQ(board->Sock(s).chip->Array(), std::vector<std::uint8_t>(size, 0xFF)) << s;
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (int s = 0; s < 8; ++s) EXPECT_EQ(board->Sock(s).chip->Array(), Expected(size)) << "socket " << s;

    // Read back (socket 0) into a cleared buffer; then a byte that only
    // socket 5's chip lost fails that socket's verify alone.
    FillBuf(0, size - 1, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Expected(size), board->Sock(0).chip->Array());
    board->Sock(5).chip->Array()[0x1234] ^= 0x5A;
    EXPECT_EQ(Run(kCmdVerify), -1);
    for (int s = 0; s < 8; ++s) EXPECT_EQ(OpState.OpResult[static_cast<std::size_t>(s)], s == 5 ? -1 : 1) << s;

    // A stuck bit fails the verify at its own address.
    Run(kCmdErase);
    Pattern(size);
    faults->stuckBitAddr = 0x0345;
    faults->stuckBitMask = 0x01;
    SetBufByte(0x0345, 0x00);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("345"));
}

TEST_F(GangFlash, Flash89c51RangeInsideABlockGetsItsHighAddress) {
    UseGang("P89C52", 2);
    Pattern(0x2000);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ChipStart = 0x1123;
    ChipEnd = 0x1130;
    BufStart = 0x1123;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(board->Sock(s).chip->Array()[0x1123], GetBufByte(0x1123)) << s;
        EXPECT_EQ(board->Sock(s).chip->Array()[0x0123], 0xFF) << s;
    }
}

// The erase: one 80 ms pulse, 8 KB of code, 32 table bytes (10 pulses each)
// and the three lock bits (10 each) programmed to 0 on every socket at
// once, two 80 ms pulses before the first blank pass, one more before each
// later pass, and the closing 240 ms pulse.
TEST_F(GangFlash, Flash89c51EraseKeepsItsPulseSequence) {
    UseGang("P89C54", 1);
    {
        StepRecorder rec(*trace);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    }
    // P2.6, P2.7 (the select lines), P3.6, P3.7 as the chip sees them: the
    // select register is no pin, so P2.7 is left out here (bit 1 always 0).
    const auto pulses = PulsesOf(*trace, {31, 0, 20, 21});
    std::vector<std::uint64_t> erase;
    int lock2 = 0;
    for (const auto& p : pulses) {
        if (p.mode != 0b0001) continue;
        if (p.widthUs >= 10000)
            erase.push_back(p.widthUs);
        else
            ++lock2;
    }
    ASSERT_EQ(erase.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Width(erase[static_cast<std::size_t>(i)], 80000)) << erase[i];
    EXPECT_TRUE(Width(erase[3], 240000)) << erase[3];
    EXPECT_EQ(CountMode(pulses, 0b1100), 0x2000);   // code up to 8 KB, whatever the size
    EXPECT_EQ(CountMode(pulses, 0b1000), 32 * 10);  // encryption area
    EXPECT_EQ(CountMode(pulses, 0b1101), 10);       // lock bit 1
    EXPECT_EQ(lock2, 10);                           // lock bit 2
    EXPECT_EQ(CountMode(pulses, 0b0101), 10);       // lock bit 3
}

// 89C51Rx2 kind on four sockets: the erase zeroes every byte and pulses each
// socket's charged bytes until all read blank; program, verify and a read
// that reports the option bytes of the chip being read.
TEST_F(GangFlash, Rx2RoundTripReportsTheChipsOptionBytes) {
    UseGang("P89C51RD2", 4);
    const std::uint32_t size = 0x10000;
    for (int s = 0; s < 4; ++s) board->Sock(s).chip->Array()[0x4321] = 0x00;
    Pattern(size);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    for (int s = 0; s < 4; ++s) EXPECT_EQ(board->Sock(s).chip->Array()[0x4321], 0xFF) << s;
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (int s = 0; s < 4; ++s) EXPECT_EQ(board->Sock(s).chip->Array(), Expected(size)) << s;
    FillBuf(0, size - 1, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Expected(size), board->Sock(0).chip->Array());
    // The line shows what the chip in the socket holds, whatever the last ReadId saw.
    const auto* chip = dynamic_cast<const sim::Mcs51State*>(board->Sock(0).chip.get());
    ASSERT_NE(chip, nullptr);
    char boot[40];
    std::snprintf(boot, sizeof boot, " Boot Vector Byte : %02Xh", chip->Option(1));
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr(boot));
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr(" Clock            : 12x Clock"));
}

// Security level 1 pulses addresses 0 and 1 in mode 6 and expects 6 in the
// security byte of every socket; from then on Program refuses the chips,
// read from the sockets themselves (no ReadId in between), before writing.
TEST_F(GangFlash, Rx2LocksComeFromTheChipsInTheSockets) {
    UseGang("P89C51RC2", 2);
    svRxSecMode.Set(1);
    {
        StepRecorder rec(*trace);
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        const auto pulses = PulsesOf(*trace, {14, 15, 21, 31});
        ASSERT_EQ(pulses.size(), 2u);
        EXPECT_EQ(pulses[0].mode, 6);
        EXPECT_EQ(pulses[0].addr, 0);
        EXPECT_EQ(pulses[1].mode, 6);
        EXPECT_EQ(pulses[1].addr, 1);
    }
    for (int s = 0; s < 2; ++s) {
        auto* st = dynamic_cast<sim::Mcs51State*>(board->Sock(s).chip.get());
        ASSERT_NE(st, nullptr);
        EXPECT_TRUE(st->LockBit(0) && st->LockBit(1) && !st->LockBit(2)) << s;
    }
    // An empty third socket shows no lock bits: it fails alone.
    GangIdx = 2;
    board->Sock(2).chip.reset();
    EXPECT_EQ(Run(kCmdSecurity), -1);
    for (int s = 0; s < 3; ++s) EXPECT_EQ(OpState.OpResult[static_cast<std::size_t>(s)], s == 2 ? -1 : 1) << s;
    GangIdx = 1;
    const auto before = board->Sock(1).chip->Array();
    Pattern(0x8000);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr(" Device secured!(Lock Bits 1,2)"));
    EXPECT_EQ(board->Sock(1).chip->Array(), before);
    svRxSecMode.Set(3);  // "None": nothing is powered
    StepRecorder rec(*trace);
    EXPECT_EQ(Run(kCmdSecurity), 1);
    EXPECT_TRUE(PulsesOf(*trace, {14, 15, 21, 31}).empty());
}

// 99C58 without an identifier: 0xFF/0xFF and no supply switched on.
TEST_F(GangFlash, Plain99c58ReportsNoIdentifierUnpowered) {
    UseGang("99C58", 1);
    StepRecorder rec(*trace);
    IdRd = IdRd2 = 0;
    EXPECT_EQ(CurAlgoOps.ReadId(), 1);
    EXPECT_EQ(IdRd, 0xFF);
    EXPECT_EQ(IdRd2, 0xFF);
    for (const auto& e : trace->Events()) EXPECT_NE(e.kind, sim::TraceKind::Switch) << e.text;
}

// The 99C52 erase of a chip whose lock status is not 3: the blind pre-write
// (a 40 us pulse in mode 13 at address 3, then at every fourth address from
// 7), a 40 us security pulse of FFh in mode 12, then 400 ms erase pulses of
// 08h in mode 14, each followed by a status read, until the status reads 3
// again; then the 100 ms erase passes. A status that never clears (an empty
// socket) fails the erase after eight.
TEST_F(GangFlash, Secured99c52EraseClearsTheSecurityFirst) {
    UseGang("99C52", 1);
    auto* st = dynamic_cast<sim::Mcs51State*>(board->Sock(0).chip.get());
    ASSERT_NE(st, nullptr);
    sv99C5xSecMode.Set(3);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_NE(st->Option(0), 3);
    const auto tailOf = [this] {
        std::vector<std::pair<int, std::uint64_t>> tail;  // mode, width
        const auto pulses = PulsesOf(*trace, {20, 21, 31, 32});
        EXPECT_FALSE(pulses.empty());
        if (pulses.empty()) return tail;
        EXPECT_EQ((Pulse{13, 3, pulses[0].widthUs}), pulses[0]);
        EXPECT_TRUE(Width(pulses[0].widthUs, 40)) << pulses[0].widthUs;
        EXPECT_EQ(CountMode(pulses, 13), 1 + (0x2000 - 7 + 3) / 4);
        for (const auto& p : pulses)
            if (p.mode != 13) tail.emplace_back(p.mode, p.widthUs);
        return tail;
    };
    {
        StepRecorder rec(*trace);
        EXPECT_EQ(Run(kCmdErase), 1) << ui.LogText();
        const auto tail = tailOf();
        ASSERT_EQ(tail.size(), 4u);
        EXPECT_EQ(tail[0].first, 12);
        EXPECT_TRUE(Width(tail[0].second, 40));
        for (std::size_t i = 1; i < tail.size(); ++i) {
            EXPECT_EQ(tail[i].first, 14) << i;
            EXPECT_TRUE(Width(tail[i].second, i < 3 ? 400000 : 100000)) << tail[i].second;
        }
        EXPECT_EQ(st->Option(0), 3);
    }
    board->Sock(0).chip.reset();
    StepRecorder rec(*trace);
    EXPECT_EQ(Run(kCmdErase), -1);
    const auto tail = tailOf();
    ASSERT_EQ(tail.size(), 9u);
    EXPECT_EQ(tail[0].first, 12);
    for (std::size_t i = 1; i < tail.size(); ++i) {
        EXPECT_EQ(tail[i].first, 14) << i;
        EXPECT_TRUE(Width(tail[i].second, 400000)) << tail[i].second;
    }
}

// The 99C52 erase of an unsecured chip: the blank check comes first, and a
// confirmed abort in it ends the erase with 3 before the blind pre-write,
// the chips untouched and unpowered; without the abort the pre-write (mode
// 13) follows the check.
TEST_F(GangFlash, Unsecured99c52EraseStopsBeforeThePrewriteOnAnAbort) {
    UseGang("99C52", 2);
    Pattern(0x2000);
    for (int s = 0; s < 2; ++s) board->Sock(s).chip->Array() = Expected(0x2000);
    ui.answers.assign(8, true);
    {
        StepRecorder rec(*trace);
        InitOpState();
        AbortReq = 1;
        EXPECT_EQ(CurAlgoOps.Erase(), 3);
        EXPECT_FALSE(board->AnySupplyOn());
        EXPECT_EQ(CountMode(PulsesOf(*trace, {20, 21, 31, 32}), 13), 0);
        for (int s = 0; s < 2; ++s) EXPECT_EQ(board->Sock(s).chip->Array(), Expected(0x2000)) << s;
    }
    StepRecorder rec(*trace);
    EXPECT_EQ(Run(kCmdErase), 1) << ui.LogText();
    const auto pulses = PulsesOf(*trace, {20, 21, 31, 32});
    ASSERT_FALSE(pulses.empty());
    EXPECT_EQ(pulses.front().mode, 13);
    for (int s = 0; s < 2; ++s) EXPECT_EQ(board->Sock(s).chip->Array(), std::vector<std::uint8_t>(0x2000, 0xFF)) << s;
}

// 99C52 on four sockets: a chip that cannot take a byte (a bit already 0)
// fails its own socket after the four program and verify passes; the other
// chips are verified to the end and hold the image.
TEST_F(GangFlash, Bad99c52FailsItsOwnSocketOnly) {
    UseGang("99C52", 4);
    Pattern(0x2000);
    board->Sock(2).chip->Array()[0x0456] = 0x00;
    ASSERT_NE(GetBufByte(0x0456), 0x00);
    // The record itself: the sequencer's blank check would stop at socket 3.
    InitOpState();
    EXPECT_EQ(CurAlgoOps.Program(), -1);
    EXPECT_EQ(OpState.SocketsFailed, 1u << 2);
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("Socket3: Chip addr:0456h"));
    EXPECT_FALSE(board->AnySupplyOn());
    for (int s = 0; s < 4; ++s) {
        if (s == 2) continue;
        EXPECT_EQ(board->Sock(s).chip->Array(), Expected(0x2000)) << s;
    }
    EXPECT_EQ(Run(kCmdVerify), -1);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(OpState.OpResult[static_cast<std::size_t>(s)], s == 2 ? -1 : 1) << s;
}

// The 99C58 lock bits: ten 1 ms pulses of FFh in mode 15, and ten more in
// mode 12 for lock bit 2.
TEST_F(GangFlash, Plain99c58LockBitsTakeTenPulsesEach) {
    UseGang("99C58", 1);
    svSecMode169.Set(1);
    StepRecorder rec(*trace);
    EXPECT_EQ(Run(kCmdSecurity), 1);
    const auto pulses = PulsesOf(*trace, {20, 21, 31, 32});
    ASSERT_EQ(pulses.size(), 20u);
    for (std::size_t i = 0; i < pulses.size(); ++i) {
        EXPECT_EQ(pulses[i].mode, i < 10 ? 15 : 12) << i;
        EXPECT_TRUE(Width(pulses[i].widthUs, 1000)) << pulses[i].widthUs;
    }
}

// 99C58 with lock bits: lock bit 2 stops the read-back of every socket, and
// the erase (its code has P2.7 low: every select line low) frees the chips.
TEST_F(GangFlash, Locked99c58ReadsNoMoreUntilErased) {
    UseGang("99C58", 2);
    Pattern(0x8000);
    for (int s = 0; s < 2; ++s) board->Sock(s).chip->Array() = Expected(0x8000);
    svSecMode169.Set(1);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    for (int s = 0; s < 2; ++s) {
        auto* st = dynamic_cast<sim::Mcs51State*>(board->Sock(s).chip.get());
        ASSERT_NE(st, nullptr);
        EXPECT_FALSE(st->LockBit(0) || st->LockBit(1)) << s;
        EXPECT_EQ(board->Sock(s).chip->Array(), std::vector<std::uint8_t>(0x8000, 0xFF)) << s;
    }
}

// A confirmed abort during Program and during the erase ends
// with 3 and "User break.", the sockets unpowered.
TEST_F(GangFlash, Flash89c51AbortIsAUserBreak) {
    UseGang("P89C52", 2);
    Pattern(0x2000);
    for (int code : {kCmdProgram, kCmdErase}) {
        struct EscOnProgress : RecordingFrontend {
            void SetProgress(int percent) override {
                RecordingFrontend::SetProgress(percent);
                if (percent > 0 && !pressed) AbortReq = pressed = 1;
            }
            int pressed = 0;
        } esc;
        esc.answers.assign(8, true);
        EXPECT_EQ(Run(code), 3) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break")) << esc.LogText();
    }
}

}  // namespace
}  // namespace fennick::test
