// The PIC16x8x EEPROM PICs, the two-word flash PICs and the flash PICs with
// two configuration words on simulated programmers: data EEPROM, security
// and the erase that frees a protected part, and the command stream each
// operation sends, decoded from the socket pins on both transports.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "algo/pic/pic_tables.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "engine/algo_registry.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

// A command and the word of its load frame (-1: a read or no frame).
using Step = std::pair<int, int>;
constexpr int kClk = 27, kDat = 28;  // the 18-pin parts
constexpr int kClk40 = 43, kDat40 = 44;

class Pic8x : public NamedPartBench {
protected:
    static std::uint16_t Word(std::uint32_t a) { return static_cast<std::uint16_t>((a * 0x0B35 + 7) & 0x3FFF); }
    void Fill(std::uint32_t words, std::uint16_t cfg) {
        for (std::uint32_t a = 0; a < words; ++a) SetPicBufWord(a, Word(a));
        for (std::uint32_t i = 0; i < 64; ++i) SetPicBufWord(0x2100 + i, static_cast<std::uint16_t>(i * 3 + 1));
        for (std::uint32_t i = 0; i < 4; ++i) SetPicBufWord(0x2000 + i, static_cast<std::uint16_t>(i + 1));
        SetPicBufWord(0x2007, cfg);
        SetBufPage(0);
    }
    void Clear() {
        for (std::uint32_t a = 0; a < 0x2200; ++a) SetPicBufWord(a, 0);
        SetBufPage(0);
    }

    // The commands sent since the trace was cleared: six bits at the falling
    // clock edges, then 16 clocks of frame after a load or read command.
    std::vector<Step> Commands(int clk = kClk, int dat = kDat) const {
        std::vector<int> bits;
        int c = 0, d = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin) continue;
            if (e.a == dat) d = e.b == 1;
            if (e.a != clk) continue;
            if (c == 1 && e.b == 0) bits.push_back(d);
            c = e.b;
        }
        std::vector<Step> out;
        for (std::size_t at = 0; at + 6 <= bits.size();) {
            int cmd = 0;
            for (int b = 0; b < 6; ++b) cmd |= bits[at + b] << b;
            at += 6;
            int word = -1;
            if (cmd == 0 || cmd == 2 || cmd == 3 || cmd == 4 || cmd == 5) {
                if (at + 16 > bits.size()) break;
                if (cmd != 4 && cmd != 5) {
                    word = 0;
                    for (int b = 0; b < 14; ++b) word |= bits[at + 1 + b] << b;
                }
                at += 16;
            }
            out.emplace_back(cmd, word);
        }
        return out;
    }
    static std::vector<Step> Times(int n, Step s) { return std::vector<Step>(static_cast<std::size_t>(n), s); }
    static std::vector<Step> Join(std::initializer_list<std::vector<Step>> parts) {
        std::vector<Step> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    }
    // The operation's steps, one after the other, between the identifier
    // check and the checks the sequencer runs around it.
    static ::testing::AssertionResult Sends(const std::vector<Step>& got, const std::vector<Step>& want) {
        if (std::search(got.begin(), got.end(), want.begin(), want.end()) != got.end())
            return ::testing::AssertionSuccess();
        auto r = ::testing::AssertionFailure() << "sent:";
        for (const auto& [cmd, word] : got) r << " " << cmd << (word >= 0 ? "/" + std::to_string(word) : "");
        return r;
    }
    bool AnySupplySwitched() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Supply && e.b > 0) return true;
        return false;
    }
};

constexpr Step kInc{6, -1}, kBegin{8, -1}, kRead{4, -1}, kEnd14{14, -1};

TEST_P(Pic8x, OneWordPartKeepsItsDataAndIsFreedByTheClearingSequence) {
    Use("PIC16F84A");
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    Fill(0x400, 0x3FF5);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    Clear();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(PicBufWord(0x3FF), Word(0x3FF));
    EXPECT_EQ(PicBufWord(0x2100 + 63), 63 * 3 + 1);
    EXPECT_EQ(PicBufWord(0x2003), 4);
    EXPECT_EQ(PicBufWord(0x2007), 0x3FF5);
    // CP clear: the security word keeps only bits 3:0, and program memory
    // reads 0 until the clearing sequence.
    Fill(0x400, 0x3FE5);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1);
    Clear();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(PicBufWord(0x2007), 0x0005);
    EXPECT_EQ(PicBufWord(0x100), 0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

TEST_P(Pic8x, SecurityBurnsTheBufferWordNotAStaleOne) {
    Use("PIC16F84A");
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    Fill(0x400, 0x3FF5);
    PicCfgWord = 0;  // left by an earlier device: every part protected
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(PicCfgWord, 0x3FF5u);
    Clear();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(PicBufWord(0x2007), 0x3FF5);
}

// Security writes each ID word as the buffer holds it, the bits above the
// nibble forced set: a blank ID stays 3FFFh rather than losing bits 6:4, and
// bits 6:4 of a word in the file reach the chip.
TEST_P(Pic8x, SecurityWritesTheIdWordsTheBufferHolds) {
    struct Case {
        const char* device;
        int clk, dat;
    } cases[] = {{"PIC16F84A", kClk, kDat}, {"PIC16F877A", kClk40, kDat40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        Use(c.device);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        const std::uint16_t ids[] = {0x3FFF, 0x0035, 0x3FFF, 0x000A};
        for (std::uint32_t i = 0; i < 4; ++i) SetPicBufWord(0x2000 + i, ids[i]);
        SetPicBufWord(0x2007, 0x3FFF);
        SetBufPage(0);
        trace->Clear();
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        std::vector<int> loads;
        for (const auto& [cmd, word] : Commands(c.clk, c.dat))
            if (cmd == 2) loads.push_back(word);
        EXPECT_THAT(loads, ::testing::IsSupersetOf({0x3FB5, 0x3F8A}));
        EXPECT_THAT(loads, ::testing::Not(::testing::Contains(0x3F8F)));
    }
}

TEST_P(Pic8x, AnUnlistedSecurityRowIsRefusedBeforeAnySupply) {
    Use("PIC16F84A");
    SubAlgo = 9;
    Fill(0x400, 0x3FF5);
    trace->Clear();
    EXPECT_EQ(CurAlgoOps.Security(), -1);
    EXPECT_TRUE(ui.LogHas(" Wrong SubAlgo!")) << ui.LogText();
    EXPECT_FALSE(AnySupplySwitched());
}

TEST_P(Pic8x, TwoConfigurationWordsAreProgrammedCheckedAndFreedByChipErase) {
    Use("PIC16F87");
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < 0x1000; ++a) SetPicBufWord(a, Word(a));
    for (std::uint32_t i = 0; i < 256; ++i) SetBufByte(0x2100 + i, static_cast<std::uint8_t>(i ^ 0x5A));
    for (std::uint32_t i = 0; i < 4; ++i) SetPicBufWord(0x2000 + i, static_cast<std::uint16_t>(0xA + i));
    SetPicBufWord(0x2007, 0x3F7F);
    SetPicBufWord(0x2008, 0x3FFE);
    SetBufPage(0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    for (std::uint32_t b = 0; b < 0x4400; ++b) SetBufByte(b, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(PicBufWord(0xFFF), Word(0xFFF));
    EXPECT_EQ(GetBufByte(0x2100 + 200), 200 ^ 0x5A);  // consecutive bytes from byte 2100h
    EXPECT_EQ(PicBufWord(0x2001), 0xB);
    EXPECT_EQ(PicBufWord(0x2007), 0x3F7F);
    EXPECT_EQ(PicBufWord(0x2008), 0x0002);  // only its two implemented bits
    SetBufPage(0);
    // A cleared bit of word 2 fails the blank check of an empty array.
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < 0x2200; ++a) SetPicBufWord(a, 0x3FFF);
    SetPicBufWord(0x2008, 0x3FFE);
    SetBufPage(0);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    // CP (bit 13) clear: program memory reads 0 until Chip Erase.
    for (std::uint32_t a = 0; a < 0x1000; ++a) SetPicBufWord(a, Word(a));
    SetPicBufWord(0x2007, 0x1FFF);
    SetBufPage(0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    SetPicBufWord(0x2008, 0x3FFF);
    SetBufPage(0);
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

// Each operation's own steps, on this transport: the erase writes the value
// it loaded at 2007h (not the buffer word), the clearing sequence, the
// security word, and the pairs of the two-word parts.
TEST_P(Pic8x, EachOperationSendsItsOwnSteps) {
    const auto clearing = Join({{{0, 0x3FFF}}, Times(7, kInc), {{1, -1}, {7, -1}, kBegin, {1, -1}, {7, -1}}});
    struct Case {
        const char* device;
        int op;
        std::uint16_t cfg;
        std::vector<Step> want;
        int clk = kClk, dat = kDat;
    };
    Use("PIC16F84A");  // the transport of this model
    // The word at 2007h goes through Program's word routine: read back only
    // on the direct path, then the address moves on.
    const std::vector<Step> written = LptDirect ? std::vector<Step>{kBegin, kRead, kInc} : std::vector<Step>{kBegin, kInc};
    std::vector<Case> cases = {
        {"PIC16F84A", kCmdErase, 0x1234,
         Join({{{0, 0x3FFF}, {2, 0x3FE0}}, Times(7, kInc), {{2, 0x3FE0}}, written, clearing})},
        {"PIC16F627", kCmdErase, 0x1234,
         Join({{{0, 0x3FFF}, {2, 0x0200}},
               Times(7, kInc),
               {{2, 0x0200}},
               written,
               clearing,
               {{2, 0x3FFF}, {11, -1}, kBegin}})},
        {"PIC16F84A", kCmdSecurity, 0x3FF5,
         Join({{{0, 0x3FFF}, {2, 0x3FFF}},
               {{2, 0x3F81}, kBegin, kRead, kInc, {2, 0x3F82}, kBegin, kRead, kInc},
               {{2, 0x3F83}, kBegin, kRead, kInc, {2, 0x3F84}, kBegin, kRead, kInc},
               Times(3, kInc),
               {{2, 0x3FF5}, kBegin, kRead}})},
        {"PIC16F77", kCmdSecurity, 0x3FEF,
         Join({{{0, 0x3FFF}, {2, 0x3FFF}},
               {{2, 0x3F81}, kBegin, kEnd14, kRead, kInc, {2, 0x3F82}, kBegin, kEnd14, kRead, kInc},
               {{2, 0x3F83}, kBegin, kEnd14, kRead, kInc, {2, 0x3F84}, kBegin, kEnd14, kRead, kInc},
               Times(3, kInc),
               {{2, 0x3FEF}, kBegin, kEnd14, kRead}}),
         kClk40, kDat40},
    };
    // The two-configuration-word part: its security row of IDs and both
    // words, then the check; its erase.
    const std::vector<Step> rowEnd = {{24, -1}, {23, -1}};
    const auto check = Join({{{0, 0}, kRead, kInc, kRead, kInc, kRead, kInc, kRead, kInc},
                             Times(3, kInc),
                             {kRead, kInc, kRead}});
    cases.push_back({"PIC16F87", kCmdSecurity, 0x3F7F,
                     Join({{{0, 0}, kBegin, {23, -1}},
                           {{2, 0x3F81}, kInc, {2, 0x3F82}, kInc, {2, 0x3F83}, kInc, {2, 0x3F84}},
                           rowEnd,
                           {kInc},
                           Times(3, kInc),
                           {{2, 0x3F7F}},
                           rowEnd,
                           {kInc, {2, 0x3FFE}},
                           rowEnd,
                           check})});
    cases.push_back({"PIC16F87", kCmdErase, 0x3FFF, {{0, 0}, {31, -1}}});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " operation " + std::to_string(c.op));
        Use(c.device);
        Fill(0x10, c.cfg);
        SetPicBufWord(0x2008, 0x3FFE);
        SetBufPage(0);
        trace->Clear();
        ASSERT_EQ(Run(c.op), 1) << ui.LogText();
        EXPECT_TRUE(Sends(Commands(c.clk, c.dat), c.want));
    }
    // The two-word part's Security names each ID word in its own words.
    EXPECT_NE(std::find(ui.trace.begin(), ui.trace.end(), "Sec16F8x() ID[i]:ff81"), ui.trace.end());
    // Two words a write: a blank pair is stepped over; a range ending inside
    // a pair writes 3FFFh beside its last word.
    Use("PIC16F77");
    SetPicBufWord(0, 0x3FFF);
    SetPicBufWord(1, 0x3FFF);
    SetPicBufWord(2, 0x1111);
    SetPicBufWord(3, 0x2222);
    SetPicBufWord(4, 0x0333);
    SetPicBufWord(5, 0x0444);
    SetBufPage(0);
    ChipStart = BufStart = 0;
    ChipEnd = 4;
    BufEnd = 9;
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const std::vector<Step> pairs = {kInc, kInc,   {2, 0x1111}, kInc, {2, 0x2222}, kBegin, kEnd14, kInc,
                                     {2, 0x0333}, kInc, {2, 0x3FFF}, kBegin, kEnd14, kInc};
    EXPECT_TRUE(Sends(Commands(kClk40, kDat40), pairs));
}

// The two-word parts take their read frames with the data line driven low
// for the start clock and again for the stop clock; the one-word parts leave
// it released (2) for the chip.
TEST_P(Pic8x, TwoWordPartsDriveTheDataLineLowAroundEachReadFrame) {
    struct Case {
        const char* device;
        int clk, dat, start, stop;
    } cases[] = {{"PIC16F77", kClk40, kDat40, 0, 0}, {"PIC16F84A", kClk, kDat, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        Use(c.device);
        trace->Clear();
        ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
        // The data line's level at each falling clock edge.
        std::vector<int> levels;
        int clk = 0, dat = 2;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin) continue;
            if (e.a == c.dat) dat = e.b;
            if (e.a != c.clk) continue;
            if (clk == 1 && e.b == 0) levels.push_back(dat);
            clk = e.b;
        }
        // Read frame 0, six increments, read frame 4: the frames follow
        // their six command bits.
        ASSERT_GE(levels.size(), 22u * 2 + 6 * 6);
        const std::size_t frames[] = {6, 22 + 6 * 6 + 6};
        for (std::size_t at : frames) {
            EXPECT_EQ(levels[at], c.start) << at;
            EXPECT_EQ(levels[at + 15], c.stop) << at;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Models, Pic8x, ::testing::Values(0, 4));

}  // namespace
}  // namespace fennick::test
