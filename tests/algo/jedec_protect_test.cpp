#include "algo/parallel/jedec_protect.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "algo/parallel/jedec_commands.h"
#include "core/frontend.h"
#include "sim/board.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

// The JEDEC commands and protection routines on the simulated 2 MB NOR
// flash, with the bus cycles put straight onto the socket pins as the bus
// engine puts them: 16-bit cycles keep the address bits above 15, byte
// cycles keep the high data byte.
constexpr int kAddr[21] = {25, 24, 23, 22, 21, 20, 19, 18, 8, 7, 6, 5, 4, 3, 2, 1, 48, 17, 16, 9, 10};
constexpr int kData[16] = {29, 31, 33, 35, 38, 40, 42, 44, 30, 32, 34, 36, 39, 41, 43, 45};
constexpr int kWe = 11, kReset = 12, kCe = 26, kOe = 28, kByte = 47, kVcc = 37, kA9 = 7, kNoPin = 13;

class BoardBus : public JedecBus {
public:
    explicit BoardBus(sim::Board& b, sim::VirtualClock& c) : board_(b), clock_(c) {}

    void Write(std::uint32_t address, std::uint32_t data, JedecForm form) override {
        const bool wide = form == JedecForm::Addr32Byte || form == JedecForm::Addr32Word;
        const bool word = form == JedecForm::Addr16Word || form == JedecForm::Addr32Word;
        address_ = wide ? address : (address_ & 0xFFFF0000u) | (address & 0xFFFF);
        data_ = word ? data & 0xFFFF : (data_ & 0xFF00) | (data & 0xFF);
        Address();
        Drive(kOe, 1);
        for (int i = 0; i < 16; ++i) Drive(kData[i], (data_ >> i) & 1);
        Drive(kWe, 0);
        Drive(kWe, 1);
        for (int d : kData) board_.SetDriver(d, false);
        ++writes;
        if ((data & 0xFF) == kJedecProtectSetup) ++protectPulses;
    }
    void SetAddress(std::uint32_t address) override {
        address_ = address;
        Address();
    }
    void SetAddressLow(std::uint8_t low) override {
        address_ = (address_ & ~0xFFu) | low;
        Address();
    }
    int Read(std::span<std::uint16_t> words) override {
        if (failReads) return -1;
        for (auto& w : words) {
            Drive(kOe, 0);
            w = 0;
            for (int i = 0; i < 16; ++i) w = static_cast<std::uint16_t>(w | board_.ReadLevel(kData[i]) << i);
            Drive(kOe, 1);
        }
        return 1;
    }
    void Pin(int pin, int level) override { Drive(pin, level); }
    void HighVoltage(int pin, bool on) override {
        board_.SetSwitch(pin, sim::SwitchKind::Vpp, on);
        if (on)
            ++highVoltageOn;
        else
            --highVoltageOn;
    }
    // The write-pulse latch: WE# low while it is on.
    void Latch(int latch, int value) override {
        if (latch == 4) Drive(kWe, value == 11 ? 0 : 1);
    }
    void Level(int channel, int level) override { board_.SetSupply(channel, level * 100); }
    void DelayUs(std::uint32_t us) override {
        clock_.Advance(us);
        board_.TimePassed();
    }
    void DelayMs(std::uint32_t ms) override { DelayUs(ms * 1000); }

    int writes = 0, protectPulses = 0, highVoltageOn = 0;
    bool failReads = false;

private:
    void Drive(int pin, int level) {
        // A pin on the programming supply keeps it; its driver stays off.
        if (board_.Pin(pin).vpp) return;
        board_.SetDriver(pin, true);
        board_.SetLevel(pin, level);
    }
    void Address() {
        for (int i = 0; i < 21; ++i) Drive(kAddr[i], static_cast<int>((address_ >> i) & 1));
    }

    sim::Board& board_;
    sim::VirtualClock& clock_;
    std::uint32_t address_ = 0;
    std::uint32_t data_ = 0;
};

class JedecProtect : public ::testing::Test {
protected:
    void SetUp() override {
        SetFrontend(&ui);
        board.InsertChip("MX29LV160BTC", sim::MakeChipModel("MX29LV160BTC"), "");
        ASSERT_TRUE(board.Sock().chip);
        board.SetSupply(0, 3300);
        board.SetSupply(3, 3300);
        board.SetSupply(1, 12000);
        board.SetSupply(2, 12000);
        for (int p : {kWe, kReset, kCe, kOe, kByte}) Drive(p, 1);
        board.SetSwitch(27, sim::SwitchKind::Gnd, true);
        board.SetSwitch(46, sim::SwitchKind::Gnd, true);
        board.SetSwitch(kVcc, sim::SwitchKind::Vcc, true);
        Drive(kCe, 0);
        // Bottom boot block: 16 K, 2 x 8 K, 32 K, 31 x 64 K bytes, in words.
        std::uint32_t a = 0;
        for (std::uint32_t bytes : {0x4000u, 0x2000u, 0x2000u, 0x8000u}) {
            target.groups.push_back(a);
            a += bytes / 2;
        }
        for (int i = 0; i < 31; ++i, a += 0x8000) target.groups.push_back(a);
        target.marks = marks;
        target.resetPin = kReset;
        target.a9Pin = kA9;
        target.oePin = kOe;
        target.cePin = kCe;
    }
    void TearDown() override { SetFrontend(nullptr); }
    void Drive(int pin, int level) {
        board.SetDriver(pin, true);
        board.SetLevel(pin, level);
    }
    std::array<std::uint8_t, 35> ReadMarks() {
        std::array<std::uint8_t, 35> got{};
        got.fill(9);
        ProtectTarget read = target;
        read.marks = got;
        EXPECT_EQ(SectorStatus29ROM(bus, read, 0), 1);
        return got;
    }
    // Tries to program word 0 of each group; true where the word changed.
    std::vector<bool> Programmable() {
        std::vector<bool> r;
        JedecCommands cmd(bus, kJedecByteCommands);
        for (std::uint32_t g : target.groups) {
            cmd.ProgramWord(g, 0x1234);
            bus.DelayUs(50);
            auto& m = board.Sock().chip->Array();
            r.push_back(m[2 * g] == 0x34);
        }
        return r;
    }

    RecordingFrontend ui;
    sim::VirtualClock clock;
    sim::Trace trace;
    sim::Faults faults;
    sim::Board board{clock, trace, faults};
    BoardBus bus{board, clock};
    std::array<std::uint8_t, 35> marks{};
    ProtectTarget target;
};

TEST_F(JedecProtect, TheSequenceLeavesExactlyTheMarkedGroupsProtected) {
    for (int g : {0, 2, 34}) marks[static_cast<std::size_t>(g)] = 1;
    for (int subAlgo1 : {0, 1, 4}) {
        SCOPED_TRACE(JedecProtectMethod(subAlgo1)->name);
        ASSERT_EQ(RunProtectSequence(bus, target, *JedecProtectMethod(subAlgo1)), 1) << ui.LogText();
        EXPECT_EQ(ReadMarks(), marks);
        EXPECT_EQ(bus.highVoltageOn, 0) << "no pin is left on the programming supply";
    }
    const auto writable = Programmable();
    for (std::size_t g = 0; g < marks.size(); ++g) EXPECT_EQ(writable[g], marks[g] == 0) << "group " << g;
    EXPECT_THAT(trace.Errors(), ::testing::IsEmpty());
}

TEST_F(JedecProtect, ProtectingNoMarkedGroupSendsNoPulse) {
    EXPECT_EQ(SectorProtect29ROM(bus, target, kReset, 1), 1);
    EXPECT_EQ(bus.protectPulses, 1) << "only the set-up cycle";
}

TEST_F(JedecProtect, AGroupThatNeverProtectsFailsAndStopsTheSequence) {
    JedecCommands(bus, kJedecByteCommands).ProgramWord(0x0002, 0x0000);  // reads as "not protected"
    bus.DelayUs(50);
    target.resetPin = kNoPin;  // the 12 V never reach RESET#
    const int before = bus.protectPulses;
    EXPECT_EQ(RunProtectSequence(bus, target, *JedecProtectMethod(0)), -1);
    EXPECT_EQ(bus.protectPulses - before, 1 + 25) << "25 tries at the first group, then nothing more";
    EXPECT_EQ(bus.highVoltageOn, 0);
}

TEST_F(JedecProtect, RefusesWhatItCannotDo) {
    EXPECT_EQ(JedecProtectMethod(7), nullptr);
    EXPECT_EQ(JedecProtectMethod(-1), nullptr);

    std::array<std::uint8_t, 4> few{};
    ProtectTarget small = target;
    small.marks = few;
    const int before = bus.writes;
    EXPECT_EQ(SectorStatus29ROM(bus, small, 0), -1);
    EXPECT_EQ(SectorProtect29ROM(bus, small, kReset, 0), -1);
    EXPECT_EQ(bus.writes, before) << "nothing is sent for groups without a mark";

    bus.failReads = true;
    marks.fill(7);
    EXPECT_EQ(SectorStatus29ROM(bus, target, 0), -1);
    EXPECT_EQ(marks[0], 7) << "no mark is set from a failed read";
    EXPECT_EQ(SectorUnProtect29ROM(bus, target, kReset), -1);
    EXPECT_EQ(bus.highVoltageOn, 0);
}

TEST(JedecUnprotectCycles, EachGroupIsVerifiedAtItsOwnAddressInThePartsForm) {
    // Every group reads unprotected: one pass, then the verify of each group.
    struct Recorder : JedecBus {
        void Write(std::uint32_t a, std::uint32_t d, JedecForm) override {
            if (d == kJedecProtectVerify) events.push_back(fmt("W%X", a));
        }
        void SetAddress(std::uint32_t a) override { events.push_back(fmt("A%X", a)); }
        void SetAddressLow(std::uint8_t low) override { events.push_back(fmt("L%X", low)); }
        int Read(std::span<std::uint16_t> words) override {
            for (auto& w : words) w = 0;
            events.push_back("R");
            return 1;
        }
        void Pin(int, int) override {}
        void HighVoltage(int, bool) override {}
        void Latch(int, int) override {}
        void Level(int, int) override {}
        void DelayUs(std::uint32_t) override {}
        void DelayMs(std::uint32_t) override {}
        static std::string fmt(const char* f, std::uint32_t v) {
            char b[16];
            std::snprintf(b, sizeof b, f, v);
            return b;
        }
        std::vector<std::string> events;
    };
    struct Case {
        const char* part;
        bool groupFirst, shortVerify;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"most parts", false, false, {"W42", "R", "W10042", "R"}},
        {"K8Q2815UQB", true, false, {"A0", "W42", "R", "A10000", "W10042", "R"}},
        {"other Samsung parts", false, true, {"W2", "L42", "R", "W10002", "L42", "R"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        Recorder rec;
        std::array<std::uint8_t, 2> marks{};
        ProtectTarget t;
        t.groups = {0, 0x10000};
        t.marks = marks;
        t.addressGroupFirst = c.groupFirst;
        t.shortUnprotectVerify = c.shortVerify;
        EXPECT_EQ(SectorUnProtect29ROM(rec, t, 12), 1);
        EXPECT_EQ(rec.events, c.events);
    }
}

TEST(JedecCommandCycles, PrefixAndDoubledData) {
    struct Recorder : JedecBus {
        void Write(std::uint32_t a, std::uint32_t d, JedecForm) override { cycles.push_back({a, d}); }
        void SetAddress(std::uint32_t) override {}
        void SetAddressLow(std::uint8_t) override {}
        int Read(std::span<std::uint16_t>) override { return 1; }
        void Pin(int, int) override {}
        void HighVoltage(int, bool) override {}
        void Latch(int, int) override {}
        void Level(int, int) override {}
        void DelayUs(std::uint32_t) override {}
        void DelayMs(std::uint32_t) override {}
        std::vector<std::pair<std::uint32_t, std::uint32_t>> cycles;
    } rec;
    const JedecCommandSet dual{0xAAA, 0x555, JedecForm::Addr16Word, true};
    JedecCommands(rec, dual).ChipErase();
    using P = std::pair<std::uint32_t, std::uint32_t>;
    EXPECT_THAT(rec.cycles, ::testing::ElementsAre(P{0xAAA, 0xAAAA}, P{0x555, 0x5555}, P{0xAAA, 0x8080},
                                                   P{0xAAA, 0xAAAA}, P{0x555, 0x5555}, P{0xAAA, 0x1010}));
    EXPECT_THAT(JedecCommands(rec, kJedecByteCommands).ProgramPrefix(),
                ::testing::ElementsAre(0x5555AAAAu, 0x2AAA5555u, 0x5555A0A0u, 0u));
    EXPECT_THAT(JedecCommands(rec, JedecCommandSet{0x555, 0xAAA, JedecForm::Addr16Word, true}).ProgramPrefix(),
                ::testing::ElementsAre(0x0555AAAAu, 0x0AAA5555u, 0x0555A0A0u, 0u));
}

}  // namespace
}  // namespace fennick::test
