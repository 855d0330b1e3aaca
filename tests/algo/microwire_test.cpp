#include "algo/serial/classic/microwire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "algo/serial/classic/eeprom_settings.h"
#include "engine/wire_bench.h"
#include "hw/catalogue_bench.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

using Case = PartOnModel;

class Microwire : public PartOnModelBench {
protected:
    int CellBytes() const { return CurDev.DataWidth == 16 ? 2 : 1; }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = first * static_cast<std::uint32_t>(CellBytes());
        BufEnd = (last + 1) * static_cast<std::uint32_t>(CellBytes()) - 1;
    }
};

// Through the sequencer on a parallel-port model and a queued USB model: a
// range that starts inside the part, the cells outside it untouched.
TEST_P(Microwire, ProgramsVerifiesAndReadsARangeInsideThePart) {
    const std::uint32_t last = CurDev.Size - 3;
    Range(5, last);
    for (std::uint32_t i = 0; i < 2 * CurDev.Size; ++i) Buffer8[i] = static_cast<std::uint8_t>(i * 13 + 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Verification ok.")) << ui.LogText();
    const int cb = CellBytes();
    EXPECT_EQ(Chip()[5 * cb - 1], 0xFF);
    EXPECT_EQ(Chip()[5 * cb], Buffer8[5 * cb]);
    EXPECT_EQ(Chip()[(last + 1) * cb - 1], Buffer8[(last + 1) * cb - 1]);
    EXPECT_EQ(Chip()[(last + 1) * cb], 0xFF);
    Chip()[9 * cb] ^= 0x40;
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("Chip addr:0000009h")) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Parts, Microwire,
                         ::testing::Values(Case{"AT93C46", 0}, Case{"AT93C66", 8}, Case{"AT93C46(x8)", 4},
                                           Case{"AT93C66(x8)", 0}, Case{"AT93C56(x8)", 8}, Case{"NM93CS46", 0},
                                           Case{"NM93CS66", 8}),
                         [](const auto& info) {
                             std::string n = std::string(info.param.device) + "_model" + std::to_string(info.param.model);
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

class MicrowireProtect : public Microwire {};

TEST_P(MicrowireProtect, TheProtectRegisterGoesToThePartAndBackAndRefusesWords) {
    Range(0, CurDev.Size - 1);
    for (std::uint32_t i = 0; i < 2 * CurDev.Size; ++i) Buffer8[i] = static_cast<std::uint8_t>(i + 3);
    svBlankBeforePgm.Set(0);
    svMw394Protect.Set(1);
    svMw394Register.Set(0x20);
    svMw394Otp.Set(0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    svMw394Protect.Set(0);
    svMw394Register.Set(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svMw394Protect.Get(), 1);
    EXPECT_EQ(svMw394Register.Get(), 0x20);
    EXPECT_EQ(svMw394Otp.Get(), 0);
    EXPECT_TRUE(ui.LogHas("OTP. bit not set")) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();

    // The one-time disable: the register stays; a program can no longer
    // clear it, writes the words below it and fails on the kept ones that
    // differ from the buffer.
    svMw394Otp.Set(1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t i = 0; i < 2 * CurDev.Size; ++i) Buffer8[i] = static_cast<std::uint8_t>(i + 9);
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_EQ(Chip()[0x1F * 2], Buffer8[0x1F * 2]) << "the words below the register are written";
    EXPECT_EQ(Chip()[0x20 * 2], static_cast<std::uint8_t>(0x40 + 3)) << "the protected word is kept";
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("OTP. bit set")) << ui.LogText();
    EXPECT_EQ(svMw394Otp.Get(), 1);
}

INSTANTIATE_TEST_SUITE_P(Parts, MicrowireProtect, ::testing::Values(Case{"NM93CS56", 0}, Case{"NM93CS56", 8}),
                         [](const auto& info) { return "model" + std::to_string(info.param.model); });

// The write enable of the 8-bit parts at each address width: start bit,
// opcode 00, then two one bits and zeros.
TEST(MicrowireWriteEnable, TwoOnesThenZerosAtEveryWidth) {
    for (int sub = 0; sub <= 4; ++sub) {
        PinRecorder rec;
        SubAlgo = static_cast<std::uint8_t>(sub);
        CurDev.AdtNo = 0;
        HwFunc.VccOnOff = [](int, int) {};
        // Only the part of the program before the first write is looked at:
        // the empty range leaves the loop at once.
        ChipStart = 1;
        ChipEnd = 0;
        Pgm93Cxx_18();
        std::string bits;
        int di = 0, cs = 0;
        for (const auto& c : rec.changes) {
            if (c.pin == 23) di = c.level;
            if (c.pin == 21) {
                if (cs == 1 && c.level == 0) break;
                cs = c.level;
            }
            if (c.pin == 22 && c.level == 1 && cs == 1) bits += static_cast<char>('0' + di);
        }
        const int width = sub <= 3 ? 7 + sub : 11;
        EXPECT_EQ(bits, "0100" + std::string("11") + std::string(static_cast<std::size_t>(width - 2), '0'))
            << "width " << width;
    }
    SubAlgo = 0;
    ChipStart = ChipEnd = 0;
}

}  // namespace
}  // namespace fennick::test

namespace fennick::test {
namespace {

// DI at each rising SK edge, one string a CS-high frame (default pins).
std::vector<std::string> Frames(const std::vector<PinRecorder::Change>& changes) {
    std::vector<std::string> frames;
    int di = 0, cs = 0;
    for (const auto& ch : changes) {
        if (ch.pin == 23) di = ch.level;
        if (ch.pin == 21) {
            if (ch.level == 1 && cs == 0) frames.emplace_back();
            cs = ch.level;
        }
        if (ch.pin == 22 && ch.level == 1 && cs == 1 && !frames.empty()) frames.back() += static_cast<char>('0' + di);
    }
    return frames;
}

// The 16-bit parts' instruction formats: what DI holds at each rising SK edge
// while CS is high, for the write enable, the erase before write and the
// first read.
TEST(MicrowireFormats, EachSubAlgorithmFramesItsInstructions) {
    struct Case {
        int sub;
        const char* writeEnable;
        const char* erase;  // of word 5
        const char* read;   // command and address of word 5
    };
    const Case cases[] = {
        {0, "001" "00" "111111", "001" "11" "000101", "001" "10" "000101"},
        {4, "001" "0011" "0000000", "001" "1100" "0000101", "001" "1000" "0000101"},
        {10, "001" "00" "1111111111", "001" "11" "0000000101", "001" "10" "0000000101"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sub);
        PinRecorder rec;
        SubAlgo = static_cast<std::uint8_t>(c.sub);
        CurDev.PinStyle = 1;
        CurDev.AdtNo = 0;
        HwFunc.VccOnOff = [](int, int) {};
        ChipStart = ChipEnd = 5;
        SubAlgo1 = 1;
        Pgm93Cxx_10();
        SubAlgo1 = 0;
        std::vector<std::string> frames = Frames(rec.changes);
        ASSERT_GE(frames.size(), 2u);
        EXPECT_EQ(frames[0], c.writeEnable);
        EXPECT_EQ(frames[1], c.erase);
        rec.changes.clear();
        Rd93Cxx_10(2);
        frames = Frames(rec.changes);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.front().substr(0, std::string(c.read).size()), c.read);
    }
    SubAlgo = 0;
    CurDev.PinStyle = 0;
    ChipStart = ChipEnd = 0;
}

}  // namespace
}  // namespace fennick::test

namespace fennick::test {
namespace {

// The ready wait after a write looks at the busy signal only after a clock
// and the poll delay with CS high, in every family that uses it.
TEST(MicrowireReadyWait, ClocksAndWaitsBeforeEachLook) {
    struct Case {
        const char* name;
        int (*program)();
        int size;
    };
    const Case cases[] = {
        {"16-bit", Pgm93Cxx_10, 0},
        {"8-bit", Pgm93Cxx_18, 0},
        {"protect register", Pgm93Sxx_394, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PinRecorder rec;
        struct Event {
            char kind;  // 'c' pin change, 'r' read, 'd' delay
            int pin, value;
        };
        std::vector<Event> events;
        HwFunc.SetPin = [&](int pin, int level) { events.push_back({'c', pin, level}); };
        HwFunc.Delay = [&](std::uint32_t units) { events.push_back({'d', 0, static_cast<int>(units)}); };
        // Busy for the first look, ready after.
        int looks = 0;
        HwFunc.RdPin = [&](int pin) {
            events.push_back({'r', pin, 0});
            return looks++ == 0 ? 0 : 1;
        };
        HwFunc.VccOnOff = [](int, int) {};
        SubAlgo = 0;
        SubAlgo1 = 0;
        CurDev.AdtNo = 0;
        CurDev.Size = static_cast<std::uint32_t>(c.size);
        ChipStart = ChipEnd = 3;
        c.program();
        // Every read of DO (pin 24) with CS high comes after a clock since CS
        // rose; a read after a single clock (the ready wait's) also after the
        // delay of 100.
        bool csHigh = false, waited = false;
        int clocks = 0;
        bool checked = false;
        for (const auto& e : events) {
            if (e.kind == 'c' && e.pin == 21) {
                if (e.value == 1 && !csHigh) clocks = 0, waited = false;
                csHigh = e.value == 1;
            }
            if (e.kind == 'c' && e.pin == 22 && e.value == 1 && csHigh) ++clocks;
            if (e.kind == 'd' && e.value == 100 && csHigh && clocks > 0) waited = true;
            if (e.kind == 'r' && e.pin == 24 && csHigh) {
                EXPECT_GT(clocks, 0) << "DO looked at before a clock";
                if (clocks == 1) {
                    EXPECT_TRUE(waited) << "DO looked at before the delay";
                    checked = true;
                }
            }
        }
        EXPECT_TRUE(checked);
        EXPECT_GE(looks, 2);
    }
    SubAlgo = 0;
    CurDev.Size = 0;
    ChipStart = ChipEnd = 0;
}

}  // namespace
}  // namespace fennick::test

namespace fennick::test {
namespace {

// Erase before write (second sub-algorithm 1) on a 16-bit part, on a
// parallel-port model and a queued USB model. The catalogue's parts do not
// ask for it: the row is the AT93C46 with that one field changed.
class MicrowireEraseFirst : public FamilyBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        const DeviceEntry* at93c46 = FindDevice("AT93C46");
        ASSERT_NE(at93c46, nullptr);
        dev = *at93c46;
        dev.SubAlgo1 = 1;
        ASSERT_TRUE(Use(dev, GetParam())) << ui.LogText();
        svBlankBeforePgm.Set(0);
        ChipStart = 3;
        ChipEnd = 60;
        BufStart = 2 * ChipStart;
        BufEnd = 2 * ChipEnd + 1;
        for (std::uint32_t i = 0; i < 128; ++i) {
            Chip()[i] = static_cast<std::uint8_t>(i ^ 0x5A);
            Buffer8[i] = static_cast<std::uint8_t>(i * 7 + 2);
        }
    }

    // The instructions the part saw: DI at each rising SK edge while CS is
    // high, one string a selection, from the simulated socket's pins. Busy
    // polls (zeros only) are left out.
    std::vector<std::string> Instructions() const {
        std::vector<std::string> out;
        int cs = 0, di = 0, sk = 0;
        std::string bits;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin) continue;
            if (e.a == 23) di = e.b == 1;
            if (e.a == 22) {
                if (e.b == 1 && sk == 0 && cs == 1) bits += static_cast<char>('0' + di);
                sk = e.b == 1;
            }
            if (e.a == 21) {
                const int level = e.b == 1;
                if (cs == 1 && level == 0 && bits.find('1') != std::string::npos) out.push_back(bits);
                if (level != cs) bits.clear();
                cs = level;
            }
        }
        return out;
    }

    static std::string Bits(std::uint32_t v, int n) {
        std::string s;
        for (int i = n - 1; i >= 0; --i) s += static_cast<char>('0' + ((v >> i) & 1));
        return s;
    }

    DeviceEntry dev;
};

TEST_P(MicrowireEraseFirst, EveryWordOfTheRangeIsErasedBeforeTheFirstWrite) {
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Verification ok.")) << ui.LogText();
    EXPECT_EQ(Chip()[5], 5 ^ 0x5A) << "the word below the range is kept";
    EXPECT_EQ(Chip()[6], Buffer8[6]);
    EXPECT_EQ(Chip()[122], 122 ^ 0x5A) << "the word above the range is kept";

    // The program's own instructions: write enable, ERASE (11) of words 3 to
    // 60 in turn, then the writes (01) from word 3.
    const std::vector<std::string> seen = Instructions();
    std::vector<std::string> expected = {"001" "00" "111111"};
    for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) expected.push_back("001" "11" + Bits(a, 6));
    const auto program = std::find(seen.begin(), seen.end(), expected.front());
    ASSERT_NE(program, seen.end());
    ASSERT_GT(static_cast<std::size_t>(seen.end() - program), expected.size());
    EXPECT_EQ(std::vector<std::string>(program, program + static_cast<std::ptrdiff_t>(expected.size())), expected);
    EXPECT_EQ(program[static_cast<std::ptrdiff_t>(expected.size())],
              "001" "01" + Bits(3, 6) + Bits(Buffer8[6] | (Buffer8[7] << 8), 16));
}

// A break asked for during the erase pass is taken at the program loop's
// first look (the loop looks every 16 words): the whole range is blank
// then, the words round it as they were, and the run ends as a user break.
TEST_P(MicrowireEraseFirst, ABreakDuringTheErasePassLeavesTheRangeBlank) {
    ChipStart = 16;
    BufStart = 2 * ChipStart;
    EscOnTrace esc("SubAlgo:");
    EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
    EXPECT_TRUE(esc.LogHas("User break")) << esc.LogText();
    for (std::uint32_t i = 0; i < 128; ++i) {
        const bool inRange = i >= BufStart && i <= BufEnd;
        ASSERT_EQ(Chip()[i], inRange ? 0xFF : (i ^ 0x5A)) << "byte " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, MicrowireEraseFirst, ::testing::Values(0, 8));

}  // namespace
}  // namespace fennick::test
