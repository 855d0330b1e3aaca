// The GAL6001/6002 record on simulated programmers with the chip model in
// the socket: a JEDEC file to the chip and back, security and the erase that
// frees it, the erase counter, a stuck fuse, the signature's values and
// refusals, an abort, and the register maps worked out by hand.
#include "algo/pld/gal_6001.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/op_state.h"
#include "pld_bench.h"
#include "sim/chips/gal_6001.h"

namespace fennick::test {
namespace {

class Gal6001Bench : public PldBench {
protected:
    // The signature bytes after the fuse map and the security byte.
    int SignatureByte(int k) { return Chip()[(Fuses() + 7) / 8 + 1 + static_cast<std::size_t>(k)]; }
    void Seat(const char* device, const sim::Gal6001Codes& codes) {
        board->Sock().chip = sim::MakeGal6001Chip(device, codes);
        ASSERT_NE(board->Sock().chip, nullptr);
    }
    // The level of the programming channel (0.1 V) at the widest write
    // pulse (strobe low with program/verify high) and its width in
    // microseconds; the highest level on the channel.
    struct Pulse {
        int level = 0, top = 0;
        std::uint64_t widest = 0;
    };
    Pulse Levels(int channel, int strobe, int progVerify) const {
        Pulse p;
        int now = 0;
        std::uint64_t fell = 0;
        bool low = false, writing = false;
        for (const auto& e : trace->Events()) {
            if (e.kind == sim::TraceKind::Supply && e.a == channel) now = e.b / 100, p.top = std::max(p.top, now);
            if (e.kind != sim::TraceKind::Pin) continue;
            if (e.a == progVerify) writing = e.b == 1;
            if (e.a != strobe) continue;
            if (e.b == 0 && !low && writing) fell = e.timeUs, low = true, p.level = now;
            if (e.b == 1 && low) p.widest = std::max(p.widest, e.timeUs - fell), low = false;
        }
        return p;
    }
};

// Every position of every register kind lands on its own fuse, and together
// they are the whole map.
TEST(Gal6001Map, EveryFuseHasExactlyOnePositionAndTheHandWorkedOnesHold) {
    struct Kind {
        int kind, count;
    };
    const Kind kinds[] = {{0, 78}, {1, 1}, {2, 64}, {3, 1}};
    for (bool sixOhTwo : {false, true}) {
        SCOPED_TRACE(sixOhTwo ? "6002" : "6001");
        const std::uint32_t size = sixOhTwo ? 8330 : 8294;
        std::vector<int> hits(size, 0);
        for (const Kind& k : kinds)
            for (int a = 0; a < k.count; ++a)
                for (int i = 0; i <= Gal6001LastPosition(k.kind, sixOhTwo); ++i)
                    if (const auto f = Gal6001PositionFuse(k.kind, a, i, sixOhTwo)) {
                        ASSERT_LT(*f, size) << "kind " << k.kind << " a " << a << " position " << i;
                        ++hits[*f];
                    }
        for (std::uint32_t f = 0; f < size; ++f) ASSERT_EQ(hits[f], 1) << "fuse " << f;
    }
    // Row 5 position 30 and row 0 position 20; column 0 positions 0 and 103;
    // the user register's first position; the architecture register's ends.
    EXPECT_EQ(Gal6001PositionFuse(0, 5, 30, false), 8081u);
    EXPECT_EQ(Gal6001PositionFuse(0, 0, 20, false), 7296u);
    EXPECT_EQ(Gal6001PositionFuse(0, 77, 94, false), 7259u);
    EXPECT_EQ(Gal6001PositionFuse(2, 0, 0, false), 7260u);
    EXPECT_EQ(Gal6001PositionFuse(2, 0, 103, false), 7280u);
    EXPECT_EQ(Gal6001PositionFuse(2, 63, 0, false), 78u);
    EXPECT_EQ(Gal6001PositionFuse(1, 97, 20, false), 8222u);
    EXPECT_EQ(Gal6001PositionFuse(1, 97, 20, true), 8258u);
    EXPECT_EQ(Gal6001PositionFuse(3, 64, 0, false), 8221u);
    EXPECT_EQ(Gal6001PositionFuse(3, 64, 23, false), 8217u);
    EXPECT_EQ(Gal6001PositionFuse(3, 64, 65, false), 8155u);
    EXPECT_EQ(Gal6001PositionFuse(3, 64, 0, true), 8257u);
    EXPECT_EQ(Gal6001PositionFuse(3, 64, 95, true), 8173u);
    EXPECT_FALSE(Gal6001PositionFuse(0, 0, 95, false));
    EXPECT_FALSE(Gal6001PositionFuse(3, 64, 68, false));
}

struct Gal6001Case {
    const char* device;
    int model;
};

class Gal6001RoundTrip : public Gal6001Bench, public ::testing::WithParamInterface<Gal6001Case> {};

TEST_P(Gal6001RoundTrip, AJedecFileGoesToTheChipAndBackAndSecurityHoldsUntilErased) {
    Attach(GetParam().device, GetParam().model);
    const std::vector<int> map = JedecRoundTrip();

    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    FillMap(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), 1) << "a secured part reads 1 at " << n;
    for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, map[n]);
    EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part does not verify";

    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << "the erase frees it";
}

INSTANTIATE_TEST_SUITE_P(Devices, Gal6001RoundTrip,
                         ::testing::Values(Gal6001Case{"GAL6001", 0}, Gal6001Case{"GAL6001", 8},
                                           Gal6001Case{"GAL6001(PLCC28)", 4}, Gal6001Case{"GAL6002", 0},
                                           Gal6001Case{"GAL6002", 8}, Gal6001Case{"GAL6002(PLCC28)", 5},
                                           Gal6001Case{"EEPLD-6001-V1", 0}),
                         [](const auto& info) {
                             std::string n =
                                 std::string(info.param.device) + "_model" + std::to_string(info.param.model);
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// The algorithm code chooses fixed values or takes the coded ones; other
// codes, other devices and a voltage code past the list are refused.
TEST_F(Gal6001Bench, TheSignatureChoosesVoltageAndPulseOrRefuses) {
    struct Row {
        sim::Gal6001Codes codes;
        int result;
        int vpp;
        std::uint64_t pulseMs;
    };
    const Row rows[] = {
        {{1}, 1, 157, 80},
        {{2}, 1, 165, 10},
        {{5, -1, -1, 14, 23, 14}, 1, 165, 50},
        {{5, -1, -1, 15, 7, 14}, 1, 86, 55},
        {{5, -1, -1, 3, 31, 14}, -1, 0, 0},
        {{5, -1, -1, 3, 23, 31}, -1, 0, 0},
        {{3}, -1, 0, 0},
        {{1, 66}, -1, 0, 0},
        {{2, 68}, 1, 165, 10},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.codes.algorithmCode * 100 + r.codes.programVoltageCode);
        Attach("GAL6001", 0);
        Seat("GAL6001", r.codes);
        trace->Clear();
        EXPECT_EQ(Run(kCmdSecurity), r.result) << ui.LogText();
        const Pulse p = Levels(2, 25, 35);
        if (r.result != 1) {
            EXPECT_TRUE(ui.LogHas("Incorrect device ID.")) << ui.LogText();
            EXPECT_LE(p.top, 120) << "no level from a refused signature";
            continue;
        }
        EXPECT_EQ(p.level, r.vpp);
        EXPECT_GE(p.widest, r.pulseMs * 1000);
        EXPECT_LT(p.widest, r.pulseMs * 1000 + 1500);
    }
}

TEST_F(Gal6001Bench, EraseCountsUpInTheSignatureToItsTopOnlyWhereTheRecordKeepsTheCount) {
    struct Row {
        const char* device;
        sim::Gal6001Codes codes;
        int before, after;
    };
    const Row rows[] = {
        {"GAL6001", {1, -1, -1, -1, -1, -1, 5}, 5, 6},
        {"GAL6001", {1, -1, -1, -1, -1, -1, 127}, 127, 127},
        {"GAL6001", {5, -1, 3, 3, 23, 14, 5}, 5, 5},    // coded values: no count
        {"GAL6002", {2, -1, -1, -1, -1, -1, 5}, 5, 5},  // SubAlgo 2: no count
        {"EEPLD-6001-V1", {1, -1, -1, -1, -1, -1, 5}, 5, 5},  // SubAlgo 1: no count
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.device) + " " + std::to_string(r.before));
        Attach(r.device, 8);
        Seat(r.device, r.codes);
        EXPECT_EQ(SignatureByte(0), r.before);
        const std::uint8_t code = static_cast<std::uint8_t>(SignatureByte(1));
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(SignatureByte(0), r.after);
        EXPECT_EQ(SignatureByte(1), code) << "the rest of the signature is kept";
    }
}

TEST_F(Gal6001Bench, AStuckFuseFailsAtItsAddress) {
    for (int model : {0, 8}) {
        SCOPED_TRACE(model);
        Attach("GAL6001", model);
        ASSERT_EQ(Run(kCmdErase), 1);
        FillMap(0);
        faults->stuckBitAddr = 1000;  // fuse 8003 (row 5, position 29) stays intact
        faults->stuckBitMask = 0x08;
        EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
        EXPECT_EQ(OpState.FailAddr, 8003u);
        EXPECT_EQ(Run(kCmdVerify), -1);
        EXPECT_EQ(OpState.FailAddr, 8003u);
        faults->stuckBitMask = 0;
    }
}

TEST_F(Gal6001Bench, ARefusedSignatureOrPackageLeavesTheMapAndTheChipAlone) {
    Attach("GAL6001", 8);
    faults->wrongId = true;
    FillMap(0);
    SetBufBit(7, 1);
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Incorrect device ID.")) << ui.LogText();
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), n == 7 ? 1 : 0) << n;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(Run(kCmdErase), -1);
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(ChipFuse(n), 1) << n;
    faults->wrongId = false;

    Attach("GAL6001", 0);
    CurDev.PinStyle = 0;  // an 8-pin package
    trace->Clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("No pin assignment for GAL register")) << ui.LogText();
    for (const auto& e : trace->Events())
        ASSERT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1 && e.text != "gnd") << "switched on: " << e.text;
}

// A confirmed abort is the user's break, in Program's read-back as in Read;
// an aborted read changes only the fuses it read.
TEST_F(Gal6001Bench, AConfirmedAbortIsTheUsersBreakAndAReadChangesOnlyWhatItRead) {
    for (int model : {0, 8}) {
        SCOPED_TRACE(model);
        Attach("GAL6001", model);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        FillMap(0);
        {
            EscAtPercent esc(30);
            EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
            EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
        }
        EXPECT_EQ(ChipFuse(8293), 1) << "the user register had no pulse";
        FillMap(1);
        {
            EscAtPercent esc(30);
            EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
            EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
        }
        EXPECT_EQ(GetBufBit(0), 0) << "row 0 was read";
        EXPECT_EQ(GetBufBit(8293), 1) << "the user register was not: the map keeps its fuse";
    }
}

// The record's own steps on both transports: one write pulse a register
// (78 rows, the user register, 64 columns, the architecture register) and
// each register shifted in and read back.
TEST_F(Gal6001Bench, ProgramKeepsItsPulseAndClockCountsOnBothTransports) {
    struct Row {
        const char* device;
        int pulses, clocks;
    };
    const Row rows[] = {{"GAL6001", 144, 238 + 143 * 238 + 68 * 2}, {"GAL6002", 144, 238 + 143 * 238 + 104 * 2}};
    for (const Row& r : rows)
        for (int model : {0, 8}) {
            SCOPED_TRACE(std::string(r.device) + " model " + std::to_string(model));
            Attach(r.device, model);
            FillMap(1);
            trace->Clear();
            ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
            int pulses = 0, clocks = 0, cycles = 0;
            bool writing = false, on = false;
            for (const auto& e : trace->Events()) {
                if (e.kind == sim::TraceKind::Switch && e.text == "vpp") {
                    if (e.b == 1 && !on) ++cycles;
                    on = e.b == 1;
                }
                if (e.kind != sim::TraceKind::Pin || cycles != 1 || !on) continue;
                if (e.a == 35) writing = e.b == 1;
                if (e.a == 25 && e.b == 0 && writing) ++pulses;
                if (e.a == 22 && e.b == 1) ++clocks;
            }
            EXPECT_EQ(pulses, r.pulses);
            EXPECT_EQ(clocks, r.clocks);
        }
}

}  // namespace
}  // namespace fennick::test
