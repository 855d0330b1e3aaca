// The parallel programming modes of the PIC16C5x and PIC17C4x parts, by
// the pins the simulated programmer drives: mode entry, the pulses and
// read-back of one programmed word, and the power-down, on a direct and a
// queued model.
#include <gmock/gmock.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "algo/pic/pic16c5x_parallel.h"
#include "algo/pic/pic17c4x_parallel.h"
#include "algo/pic/pic_tables.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"
#include "sim/chip_model.h"

namespace fennick::test {
namespace {

using sim::TraceKind;

// The pin levels the programmer drove, replayed event by event.
struct PinReplay {
    std::map<int, int> level;
    void Apply(const sim::TraceEvent& e) {
        if (e.kind == TraceKind::Pin) level[e.a] = e.b;
    }
    std::uint32_t Word(std::span<const int> pins) const {
        std::uint32_t w = 0;
        for (std::size_t i = 0; i < pins.size(); ++i) {
            auto it = level.find(pins[i]);
            if (it != level.end() && it->second == 1) w |= 1u << i;
        }
        return w;
    }
};

// One pulse of a strobe: its start, its length and the word on the bus as
// it began.
struct Pulse {
    std::uint64_t startUs, lengthUs;
    std::uint32_t word;
};

class PicParallel : public CatalogueBench {
protected:
    // Program alone: no ID check, blank check or verify around it.
    void Use(const std::string& name) {
        CatalogueBench::Use(name);
        svIdCheck.Set(0);
        svVfyAfterPgm.Set(0);
        svBlankBeforePgm.Set(0);
        svEraseBeforePgm.Set(0);
    }
    void Blank() {
        for (std::uint32_t a = 0; a < 0x10000; ++a) SetPicBufWord(a, 0xFFFF);
        SetBufPage(0);
    }
    // Pulses of a strobe that idles at `idle`, with the bus word at their start.
    std::vector<Pulse> Pulses(int strobe, int idle, std::span<const int> bus) const {
        std::vector<Pulse> out;
        PinReplay r;
        bool active = false;
        for (const auto& e : trace->Events()) {
            r.Apply(e);
            if (e.kind != TraceKind::Pin || e.a != strobe) continue;
            if (!active && e.b == 1 - idle) {
                out.push_back({e.timeUs, 0, r.Word(bus)});
                active = true;
            } else if (active && e.b == idle) {
                out.back().lengthUs = e.timeUs - out.back().startUs;
                active = false;
            }
        }
        return out;
    }
    // Rising edges of a pin before a time.
    int RisesBefore(int pin, std::uint64_t t) const {
        int n = 0, last = 0;
        for (const auto& e : trace->Events()) {
            if (e.timeUs > t) break;
            if (e.kind == TraceKind::Pin && e.a == pin) {
                if (e.b == 1 && last != 1) ++n;
                last = e.b;
            }
        }
        return n;
    }
    bool TraceHas(const std::string& text) const {
        for (const auto& l : ui.trace)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    std::string TraceText() const {
        std::string t;
        for (const auto& l : ui.trace) t += l + "\n";
        return t;
    }
    // The order in which supply switches closed and opened: "vcc+", "vpp-"...
    std::vector<std::string> Supplies() const {
        std::vector<std::string> out;
        for (const auto& e : trace->Events())
            if (e.kind == TraceKind::Switch && (e.text == "vcc" || e.text == "vpp" || e.text == "pic vpp"))
                out.push_back(std::string(e.text == "vcc" ? "vcc" : "vpp") + (e.b ? "+" : "-") + std::to_string(e.a));
        return out;
    }
};

// ---- PIC16C5x ----

constexpr std::array<int, 12> kBus18 = {32, 33, 16, 17, 21, 22, 23, 24, 25, 26, 27, 28};
constexpr int kStrobe18 = 18, kClock18 = 31, kMclr18 = 19;

// A stand-in for the PIC16C54 in its program/verify mode, as this mode
// drives it (no data-sheet model): with VPP on MCLR its counter starts at
// FFFh and steps on each falling OSC1 edge; a falling T0CKI with the data
// lines driven is a program pulse, and the word takes the driven bits
// (clearing only) at the pulse `pulsesToProgram` of its address; while the
// programmer leaves the data lines free the part drives its counter's word.
class Pic16C54StandIn : public sim::ChipModel {
public:
    static inline int pulsesToProgram = 1000;
    std::vector<std::uint8_t>& Array() override { return array_; }
    void PinsChanged(sim::SocketPins& s) override {
        if (s.Millivolts(kMclr18) < 10000) {
            counter_ = 0xFFF;
            pulses_ = 0;
            clock_ = strobe_ = -1;
            for (int p : kBus18) s.Drive(p, -1);
            return;
        }
        const int clock = s.DrivenLevel(kClock18), strobe = s.DrivenLevel(kStrobe18);
        if (clock_ == 1 && clock == 0) {
            counter_ = (counter_ + 1) & 0xFFF;
            pulses_ = 0;
        }
        clock_ = clock;
        const bool driven = s.DrivenLevel(kBus18[0]) != -1;
        if (strobe_ == 1 && strobe == 0 && driven && ++pulses_ == pulsesToProgram) {
            std::uint32_t w = 0;
            for (std::size_t i = 0; i < kBus18.size(); ++i)
                if (s.DrivenLevel(kBus18[i]) == 1) w |= 1u << i;
            words_[counter_] = Word() & w;
        }
        strobe_ = strobe;
        for (std::size_t i = 0; i < kBus18.size(); ++i) s.Drive(kBus18[i], driven ? -1 : (Word() >> i) & 1);
    }
    static inline std::map<std::uint32_t, std::uint32_t> words_;

private:
    std::uint32_t Word() const {
        const auto it = words_.find(counter_);
        return it == words_.end() ? 0xFFF : it->second;
    }
    std::vector<std::uint8_t> array_ = std::vector<std::uint8_t>(0x400, 0xFF);
    std::uint32_t counter_ = 0xFFF;
    int pulses_ = 0, clock_ = -1, strobe_ = -1;
};
const sim::ChipModelRegistrar kPic16C54StandIn("PIC16C54", [] { return std::make_unique<Pic16C54StandIn>(); });

// A word that reads back right at the eighth pulse is programmed; one that
// needs a ninth fails. Each shows up on a read of the part.
TEST_P(PicParallel, Pic16C54WordVerifiesWithinEightPulses) {
    if (GetParam() != 0) GTEST_SKIP() << "the queued models do not read back while programming";
    for (const int needed : {1, 8, 9}) {
        SCOPED_TRACE(needed);
        Use("PIC16C54");
        Pic16C54StandIn::words_.clear();
        Pic16C54StandIn::pulsesToProgram = needed;
        Blank();
        SetPicBufWord(0x3, 0x5A5);
        trace->Clear();
        EXPECT_EQ(Run(kCmdProgram), needed <= 8 ? 1 : -1) << ui.LogText();
        std::size_t pulses = 0;
        for (const auto& p : Pulses(kStrobe18, 1, kBus18)) pulses += p.lengthUs >= 100;
        EXPECT_EQ(pulses, needed <= 8 ? static_cast<std::size_t>(needed) : 8u);
        Blank();
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(PicBufWord(0x3) & 0xFFF, needed <= 8 ? 0x5A5u : 0xFFFu);
        EXPECT_EQ(PicBufWord(0x2) & 0xFFF, 0xFFFu);
        // The configuration read names each ID word in the routine's own words.
        EXPECT_TRUE(TraceHas("RdConfigPIC16C5x() ID[i]:")) << TraceText();
    }
    Pic16C54StandIn::pulsesToProgram = 1000;
}

// Mode entry with VCC before VPP on MCLR, the counter stepped from FFFh to
// word 0 and on to ChipStart before the first pulse, and on the direct
// model eight pulses of the word that never reads back before Program
// gives up.
TEST_P(PicParallel, Pic16C54ProgramsFromChipStartWithEightPulsesAtMost) {
    Use("PIC16C54");
    pg.Tpwp = 100;
    Blank();
    ChipStart = 0x10;
    BufStart = 2 * ChipStart;  // buffer bytes: word n of the chip is word n of the buffer
    SetPicBufWord(0x10, 0x0A5);
    trace->Clear();
    const int r = Run(kCmdProgram);
    // Program pulses are the long ones; the verify reads hold the strobe
    // low briefly with the bus floating.
    std::vector<Pulse> program, reads;
    for (const auto& p : Pulses(kStrobe18, 1, kBus18)) (p.lengthUs >= 100 ? program : reads).push_back(p);
    ASSERT_FALSE(program.empty()) << ui.LogText();
    for (const auto& p : program) EXPECT_EQ(p.word, 0x0A5u);
    EXPECT_EQ(RisesBefore(kClock18, program.front().startUs), 1 + 0x10);
    const auto s = Supplies();
    ASSERT_GE(s.size(), 4u) << ::testing::PrintToString(s);
    EXPECT_EQ(s[0].substr(0, 4), "vcc+") << ::testing::PrintToString(s);
    EXPECT_EQ(s[1], "vpp+19") << ::testing::PrintToString(s);
    EXPECT_EQ(s[2], "vpp-19") << ::testing::PrintToString(s);
    if (GetParam() == 0) {
        // Each pulse is followed by its verify read; eight, then Program gives up.
        EXPECT_EQ(r, -1);
        EXPECT_EQ(program.size(), 8u);
        EXPECT_GE(reads.size(), 8u);
        for (std::size_t i = 0; i + 1 < program.size(); ++i) {
            bool readBetween = false;
            for (const auto& rd : reads)
                readBetween = readBetween || (rd.startUs > program[i].startUs && rd.startUs < program[i + 1].startUs);
            EXPECT_TRUE(readBetween) << i;
        }
    } else {
        // The queued models pulse twice, the second eleven times as long,
        // and do not read back.
        EXPECT_EQ(r, 1) << ui.LogText();
        ASSERT_EQ(program.size(), 2u);
        EXPECT_GE(program[1].lengthUs, 1100u);
        EXPECT_LT(program[0].lengthUs, 1100u);
    }
}

// Security burns the configuration word the buffer holds, even right after
// the working value was left at 0 (all protected) by something else.
TEST_P(PicParallel, Pic16C54SecurityTakesTheWordFromTheBuffer) {
    Use("PIC16C54");
    Blank();
    SetPicBufWord(0xFFF, 0x00D);
    PicCfgWord = 0;
    trace->Clear();
    Run(kCmdSecurity);
    std::vector<Pulse> program;
    for (const auto& p : Pulses(kStrobe18, 1, kBus18))
        if (p.lengthUs >= 100) program.push_back(p);
    ASSERT_FALSE(program.empty()) << ui.LogText();
    // SubAlgo 0 (even): bits 11:4 stay unprogrammed.
    EXPECT_EQ(program.front().word, 0xFFDu);
    EXPECT_GE(program.front().lengthUs, 10000u);
    EXPECT_TRUE(TraceHas("Sec() pgm_d:0ffd")) << TraceText();
}

// The ID pulses land on the ID words after the whole program memory, also
// when the user's range ends early (they would burn program words there).
TEST_P(PicParallel, Pic16C54IdsFollowTheWholeProgramMemory) {
    Use("PIC16C54");
    Pic16C54StandIn::words_.clear();
    Blank();
    const auto idRises = [this](std::uint32_t chipEnd) {
        ChipEnd = chipEnd;
        trace->Clear();
        Run(kCmdSecurity);
        std::vector<Pulse> program;
        for (const auto& p : Pulses(kStrobe18, 1, kBus18))
            if (p.lengthUs >= 100) program.push_back(p);
        EXPECT_GE(program.size(), 2u) << ui.LogText();
        if (program.size() < 2) return -1;
        return RisesBefore(kClock18, program[1].startUs) - RisesBefore(kClock18, program[0].startUs);
    };
    // From FFFh to word 0, then past the 200h program words.
    EXPECT_EQ(idRises(0x1FF), 1 + 0x200);
    EXPECT_EQ(idRises(0x0FF), 1 + 0x200);
}

// On the PIC16C56 model: a programmed cell cannot go back to 1, and once
// Security has burnt a clear CP only words 0-3Fh still read.
TEST_P(PicParallel, Pic16C56CellsOnlyClearAndProtectionHidesAllButTheFirst64Words) {
    Use("PIC16C56");
    Blank();
    SetPicBufWord(0x10, 0x0A5);
    SetPicBufWord(0x50, 0x5A5);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    Blank();
    SetPicBufWord(0x10, 0xF5A);
    // The parallel port reads each word back as it pulses it; the queued
    // models leave that to Verify.
    const int programmed = Run(kCmdProgram);
    EXPECT_NE(GetParam() == 0 ? programmed : Run(kCmdVerify), 1) << ui.LogText();
    Blank();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(PicBufWord(0x10) & 0xFFF, 0x0A5u & 0xF5Au);
    EXPECT_EQ(PicBufWord(0x50) & 0xFFF, 0x5A5u);
    SetPicBufWord(0xFFF, 0xFF5);  // CP (bit 3) clear
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    Blank();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(PicBufWord(0x10) & 0xFFF, 0x0A5u & 0xF5Au);
    EXPECT_EQ(PicBufWord(0x50) & 0xFFF, 0u);
    EXPECT_EQ(PicBufWord(0xFFF) & 0xFFF, 0xFF5u);
    EXPECT_FALSE(board->AnySupplyOn());
}

TEST(Pic16C5xSecurity, TheWordAndFilterByNameAndSubAlgo) {
    struct Case {
        std::uint32_t cfg;
        int subAlgo;
        bool otp;
        std::uint16_t word, filter;
    } cases[] = {
        {0x005, 0, false, 0xFF5, 0x000F},  // even SubAlgo: bits 11:4 set
        {0x005, 1, false, 0x005, 0x000F},  // odd, protected: only bits 3:0 remain
        {0x00D, 1, false, 0xFFD, 0x000F},  // odd, unprotected (bit 3 set)
        {0x004, 1, true, 0x007, 0x0FFF},   // "OTP": oscillator 11, compared on 12 bits
    };
    for (const auto& c : cases) {
        const auto s = Sec16C5xWordOf(c.cfg, c.subAlgo, c.otp);
        EXPECT_EQ(s.word, c.word) << std::hex << c.cfg << " " << c.subAlgo;
        EXPECT_EQ(s.filter, c.filter);
    }
}

// A package the mode has no pins for is refused before any supply is on.
TEST_P(PicParallel, AnUnlistedPackageIsRefusedUnpowered) {
    for (const char* name : {"PIC16C54", "PIC17C42"}) {
        Use(name);
        CurDev.PinStyle = 110;  // an 8-pin package
        trace->Clear();
        EXPECT_EQ(Run(kCmdProgram), -1);
        for (const auto& e : trace->Events()) EXPECT_FALSE(e.kind == TraceKind::Switch && e.b == 1) << name;
        EXPECT_TRUE(ui.LogHas("No pin assignment")) << ui.LogText();
    }
}

// ---- PIC17C4x ----

constexpr std::array<int, 16> kBus40 = {6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22};
constexpr int kLatch = 29, kPgm = 30;

constexpr int kVpp40 = 36;  // MCLR/VPP, pin 32 of the 40-pin part

// A stand-in for the PIC17C42 in its programming mode, as this mode drives
// it (no data-sheet model): with MCLR raised the first latch pulse with the
// bus driven loads the address; a program pulse (pin 30 falling with the bus
// driven) counts towards `pulsesToProgram`, at which the word at that
// address takes the driven bits (clearing only); while the programmer leaves
// the bus free the part drives the word at the address. Enough for one word
// programmed, verified and read back; the address is never stepped.
class Pic17C42StandIn : public sim::ChipModel {
public:
    static inline int pulsesToProgram = 1000;
    static inline std::map<std::uint32_t, std::uint32_t> words_;
    std::vector<std::uint8_t>& Array() override { return array_; }
    void PinsChanged(sim::SocketPins& s) override {
        // Programming takes VPP, reading the mode at 5 V on MCLR.
        if (s.Millivolts(kVpp40) < 4500) {
            addressed_ = false;
            pulses_ = 0;
            latch_ = pgm_ = -1;
            for (int p : kBus40) s.Drive(p, -1);
            return;
        }
        const bool driven = s.DrivenLevel(kBus40[0]) != -1;
        std::uint32_t bus = 0;
        for (std::size_t i = 0; i < kBus40.size(); ++i)
            if (s.DrivenLevel(kBus40[i]) == 1) bus |= 1u << i;
        const int latch = s.DrivenLevel(kLatchPin), pgm = s.DrivenLevel(kPgmPin);
        if (latch_ == 1 && latch == 0 && driven && !addressed_) {
            address_ = bus;
            addressed_ = true;
        }
        if (pgm_ == 1 && pgm == 0 && driven && addressed_ && ++pulses_ == pulsesToProgram)
            words_[address_] = Word() & bus;
        latch_ = latch;
        pgm_ = pgm;
        for (std::size_t i = 0; i < kBus40.size(); ++i) s.Drive(kBus40[i], driven ? -1 : (Word() >> i) & 1);
    }

private:
    static constexpr int kLatchPin = 29, kPgmPin = 30;
    std::uint32_t Word() const {
        const auto it = words_.find(address_);
        return it == words_.end() ? 0xFFFF : it->second;
    }
    std::vector<std::uint8_t> array_ = std::vector<std::uint8_t>(0x1000, 0xFF);
    std::uint32_t address_ = 0;
    bool addressed_ = false;
    int pulses_ = 0, latch_ = -1, pgm_ = -1;
};
const sim::ChipModelRegistrar kPic17C42StandIn("PIC17C42", [] { return std::make_unique<Pic17C42StandIn>(); });

// Mode entry, one word that reads back right at its first pulse and then
// gets three more, the same word from a read of the part, and the socket
// unpowered after each operation: VPP off before VCC.
TEST_P(PicParallel, Pic17C42WordProgrammedAndReadBack) {
    Use("PIC17C42");
    Pic17C42StandIn::words_.clear();
    Pic17C42StandIn::pulsesToProgram = 1;
    pg.Tpwp = 100;
    pg.Retry = 6;
    Blank();
    ChipStart = ChipEnd = 0x20;
    BufStart = 2 * ChipStart;
    SetPicBufWord(0x20, 0x1234);
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Pulses(kPgm, 0, kBus40).size(), 4u);
    const auto s = Supplies();
    const auto last = [&s](const std::string& kind) {
        for (std::size_t i = s.size(); i-- > 0;)
            if (s[i].substr(0, 4) == kind) return static_cast<int>(i);
        return -1;
    };
    EXPECT_GE(last("vpp-"), 0) << ::testing::PrintToString(s);
    EXPECT_LT(last("vpp-"), last("vcc-")) << ::testing::PrintToString(s);
    EXPECT_FALSE(board->AnySupplyOn());
    Blank();
    trace->Clear();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(PicBufWord(0x20), 0x1234u);
    EXPECT_TRUE(Pulses(kPgm, 0, kBus40).empty());
    EXPECT_FALSE(board->AnySupplyOn());
    Pic17C42StandIn::pulsesToProgram = 1000;
    Pic17C42StandIn::words_.clear();
}

// Mode entry: pin 26 high and pin 31 on VCC before VPP, the start address
// latched from the bus; a word that never reads back gets pg.Retry - 1
// pulses on the direct model; the queued models give one, then three.
TEST_P(PicParallel, Pic17C42ProgramsWithRetryPulses) {
    Use("PIC17C42");
    pg.Tpwp = 100;
    pg.Retry = 6;
    Blank();
    ChipStart = 0x20;
    BufStart = 2 * ChipStart;
    SetPicBufWord(0x20, 0x1234);
    trace->Clear();
    const int r = Run(kCmdProgram);
    const auto latches = Pulses(kLatch, 0, kBus40);
    const auto pulses = Pulses(kPgm, 0, kBus40);
    ASSERT_FALSE(latches.empty());
    EXPECT_EQ(latches.front().word, 0x20u);  // the start address
    ASSERT_FALSE(pulses.empty()) << ui.LogText();
    for (const auto& p : pulses) EXPECT_EQ(p.word, 0x1234u);
    const auto s = Supplies();
    ASSERT_GE(s.size(), 3u);
    EXPECT_EQ(s[0].substr(0, 4), "vcc+");
    EXPECT_EQ(s[1], "vcc+31");
    EXPECT_EQ(s[2].substr(0, 4), "vpp+");
    if (GetParam() == 0) {
        EXPECT_EQ(r, -1);
        EXPECT_EQ(pulses.size(), 5u);
        EXPECT_TRUE(TraceHas("Addr:20 Retry:6 pgm_d:1234")) << TraceText();
    } else {
        EXPECT_EQ(r, 1) << ui.LogText();
        EXPECT_EQ(pulses.size(), 4u);
    }
}

// A configuration word of FFFFh programs no location and only reads back;
// the read-back leaves buffer page 0 selected.
TEST_P(PicParallel, Pic17C42SecurityWithAllBitsSetOnlyReads) {
    Use("PIC17C42");
    Blank();
    trace->Clear();
    Run(kCmdSecurity);
    EXPECT_TRUE(Pulses(kPgm, 0, kBus40).empty());
    EXPECT_EQ(BufPage, 0);
}

// The brown-out rule's stand-in row: a protected word with bit 14 clear
// pulses locations 4, 6, 8-15 (100 pulses each) and compares bit 14 too.
TEST_P(PicParallel, Pic17BrownOutRowProgramsItsLocations) {
    Use("PIC113-S2");
    ASSERT_EQ(SubAlgo, 2);
    Blank();
    SetPicBufWord(0xFE00, 0xBFAF);
    SetBufPage(0);
    trace->Clear();
    Run(kCmdSecurity);
    EXPECT_EQ(Pulses(kPgm, 0, kBus40).size(), 10u * 100u);
    EXPECT_TRUE(TraceHas("PgmConfigPIC17_113() cfg:bfaf")) << TraceText();
    EXPECT_TRUE(TraceHas("mask:c05f")) << TraceText();
}

TEST(Pic17C4xSecurity, LocationsAndCompareMaskBySubAlgo) {
    EXPECT_EQ(Pic17LocationsToProgram(0xFFFF, 0), 0x0000);
    EXPECT_EQ(Pic17LocationsToProgram(0xFFAF, 0), 0x0050);  // PM bits cleared
    EXPECT_EQ(Pic17LocationsToProgram(0xFFAF, 1), 0x8050);  // and location 15 with SubAlgo 1
    // SubAlgo 2, protected: locations 8-13 and 15 whatever the word holds there.
    EXPECT_EQ(Pic17LocationsToProgram(0xFFAF, 2), 0xBF50);
    EXPECT_EQ(Pic17LocationsToProgram(0xBFFF, 2), 0x4000);
    EXPECT_EQ(Pic17CompareMask(0), 0x005F);
    EXPECT_EQ(Pic17CompareMask(2), 0xC05F);
    EXPECT_EQ(Pic17CompareMask(5), 0x405F);
    EXPECT_EQ(Pic17CfgWordOf(0x12AB, 0x34CD), 0xCDAB);
}

INSTANTIATE_TEST_SUITE_P(Models, PicParallel, ::testing::Values(0, 4));

}  // namespace
}  // namespace fennick::test
