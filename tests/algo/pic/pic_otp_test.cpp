// The mid-range OTP/EPROM PICs and the baseline 12-bit PICs on simulated
// programmers: pulse-programmed words that cannot be unprogrammed, the
// over-programming each family gives, the configuration word its Security
// burns, code protection, the calibration word of the 12-bit parts, and the
// refusals before any supply is on.
#include "sim/chips/pic_otp.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "algo/pic/pic_midrange_otp.h"
#include "algo/pic/pic_tables.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"
#include "hw/hw_func.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

class PicOtp : public NamedPartBench {
protected:
    static std::uint16_t Word(std::uint32_t a, std::uint16_t mask) {
        return static_cast<std::uint16_t>((a * 0x1357 + 0x0A5) & mask);
    }
    // A program; a 12-bit part's last word, its factory calibration, is
    // left erased in the buffer (Program skips it).
    void Fill(std::uint32_t words, std::uint16_t mask) {
        for (std::uint32_t a = 0; a < words; ++a) SetPicBufWord(a, Word(a, mask));
        if (mask == 0x0FFF) SetPicBufWord(words - 1, 0x0FFF);
        SetBufPage(0);
    }
    std::uint16_t ChipWord(std::uint32_t a) {
        return static_cast<std::uint16_t>(Chip()[2 * a] | Chip()[2 * a + 1] << 8);
    }
    bool Direct() const { return GetParam() == 0; }
    sim::ChipModel& Model() { return *board->Sock().chip; }
    // No supply switched on since the mark.
    void ExpectUnpoweredSince(std::size_t mark) {
        for (std::size_t i = mark; i < trace->Events().size(); ++i) {
            const auto& e = trace->Events()[i];
            EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1 && e.text != "gnd") << e.text << " pin " << e.a;
        }
    }
};

// Program, verify, Security and a read of program memory, IDs and the
// configuration word, on every mid-range kind that has a model.
TEST_P(PicOtp, MidrangeProgramSecurityAndReadBack) {
    struct Case {
        const char* name;
        std::uint32_t words;
        std::uint16_t cfg;      // unprotected
        std::uint16_t readCfg;  // what Security leaves in the chip
    } cases[] = {
        {"PIC16C73B", 4096, 0x3FF9, 0x3FF9},
        {"PIC16C622A", 2048, 0x3FF2, 0x3FF2},
        {"PIC12C671", 1024, 0x3FE4, 0x3FE4},
        {"PIC16C717", 2048, 0x3F7F, 0x3FFF},  // Security sets bits 15, 14 and 7
        {"PIC16C771", 4096, 0x3F7F, 0x3FFF},  // the 20-pin kind, the same rule
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.name);
        Fill(c.words, 0x3FFF);
        for (std::uint32_t i = 0; i < 4; ++i) SetPicBufWord(0x2000 + i, static_cast<std::uint16_t>(i + 9));
        SetPicBufWord(0x2007, c.cfg);
        SetBufPage(0);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < 0x2100; ++a) SetPicBufWord(a, 0);
        SetBufPage(0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a : {0u, 0x123u, c.words - 2}) EXPECT_EQ(PicBufWord(a), Word(a, 0x3FFF)) << a;
        EXPECT_EQ(PicBufWord(0x2001), 10);
        EXPECT_EQ(PicBufWord(0x2007), c.readCfg);
        if (std::string(c.name) == "PIC12C671") {
            // The calibration word is never programmed: the factory RETLW stays.
            EXPECT_EQ(ChipWord(c.words - 1), 0x3480);
        }
    }
}

// Each family's pulse rule survives the shared routine: on the direct path
// a word takes the model's two pulses and then three (PIC16C6x/7x), one
// (PIC16C7xx) or eleven (baseline) over-programming pulses per pulse; the
// queued models send four or two pulses without read-back.
TEST_P(PicOtp, PulsesPerWordByFamily) {
    struct Case {
        const char* name;
        int direct, queued;
    } cases[] = {{"PIC16C73B", 2 + 3 * 2, 4}, {"PIC16C717", 2 + 2, 4}, {"PIC12C508", 2 + 11 * 2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.name);
        Fill(CurDev.Size, CurDev.DataWidth == 12 ? 0x0FFF : 0x3FFF);
        SetPicBufWord(5, CurDev.DataWidth == 12 ? 0x0FFF : 0x3FFF);  // blank: not programmed at all
        SetBufPage(0);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(sim::PicOtpPulses(Model(), 4), Direct() ? c.direct : c.queued);
        EXPECT_EQ(sim::PicOtpPulses(Model(), 5), 0);
    }
}

// An OTP word cannot be unprogrammed: a second program fails at the first
// word that would need a bit set again; the windowed part is
// blank again after its UV erase, the OTP part has none.
TEST_P(PicOtp, OtpWordsStayProgrammedAndOnlyUvErasesAWindowedPart) {
    for (const char* name : {"PIC16C74B", "PIC16C74B/JW"}) {
        SCOPED_TRACE(name);
        Use(name);
        Fill(4096, 0x3FFF);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        SetPicBufWord(0, 0x3FFE);  // word 0 holds 00A5h: its bits cannot come back
        SetBufPage(0);
        svBlankBeforePgm.Set(0);
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_TRUE(ui.LogHas("Chip addr:0000000h")) << ui.LogText();
        const bool windowed = sim::UvErasePicEprom(Model());
        EXPECT_EQ(windowed, std::string(name).ends_with("/JW"));
        EXPECT_EQ(Run(kCmdBlankCheck), windowed ? 1 : -1);
    }
}

// Right after a file load the working value may be stale (0: protected);
// Security burns the buffer's word, so the part stays readable.
TEST_P(PicOtp, SecurityBurnsTheBufferWordNotAStaleWorkingValue) {
    Use("PIC16C73B");
    Fill(4096, 0x3FFF);
    SetPicBufWord(0x2007, 0x3FFD);
    SetBufPage(0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    PicCfgWord = 0;
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

// A protected part reads 0 from then on: the 14-bit parts in all of
// program memory, the 12-bit parts from 40h (the first 64 words stay).
TEST_P(PicOtp, SecuredPartNoLongerReadsBack) {
    struct Case {
        const char* name;
        std::uint32_t cfgAddr;
        std::uint16_t cfg;
        std::uint32_t readable;
    } cases[] = {
        {"PIC16C622A", 0x2007, 0x3F82, 0},
        {"PIC12C508", 0x3FF, 0x0006, 0x40},
        {"PIC16C770", 0x2007, 0x0CFF, 0},  // all of program memory protected
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.name);
        const std::uint16_t mask = CurDev.DataWidth == 12 ? 0x0FFF : 0x3FFF;
        Fill(CurDev.Size, mask);
        SetPicBufWord(c.cfgAddr, c.cfg);
        SetBufPage(0);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdVerify), -1);
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) SetPicBufWord(a, 0x1111);
        SetBufPage(0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        if (c.readable) {
            EXPECT_EQ(PicBufWord(c.readable - 1), Word(c.readable - 1, mask));
        }
        EXPECT_EQ(PicBufWord(c.readable + 1), 0);
    }
}

// The chip's pointer is moved to the range's first word before the loop:
// a range from 100h puts buffer word 100h into chip word 100h.
TEST_P(PicOtp, RangeStartingAboveZeroReachesItsOwnWords) {
    for (const char* name : {"PIC16C73B", "PIC16F54"}) {
        SCOPED_TRACE(name);
        Use(name);
        if (CurDev.OpFlags & kOpErase) {
            ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        }
        Fill(CurDev.Size, CurDev.DataWidth == 12 ? 0x0FFF : 0x3FFF);
        ChipStart = 0x100;
        ChipEnd = 0x17F;
        BufStart = 2 * ChipStart;  // buffer bytes
        BufEnd = 2 * ChipEnd + 1;
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(ChipWord(0x100), PicBufWord(0x100));
        EXPECT_EQ(ChipWord(0x17F), PicBufWord(0x17F));
        EXPECT_EQ(ChipWord(0x0FF) & 0xFFF, 0xFFF);
        EXPECT_EQ(ChipWord(0x180) & 0xFFF, 0xFFF);
    }
}

// With pg.Retry 1 no pulse is given on the direct path and every non-blank
// word fails; the queued models cannot fail there and the verify finds it.
TEST_P(PicOtp, RetryOfOneGivesNoPulse) {
    Use("PIC16C73B");
    Fill(4096, 0x3FFF);
    pg.Retry = 1;
    EXPECT_EQ(Run(kCmdProgram), Direct() ? -1 : 1);
    EXPECT_EQ(sim::PicOtpPulses(Model(), 0), Direct() ? 0 : 4);
}

// The 12-bit parts: a verify leaves out the calibration word, a read takes
// it; an erase of a flash part keeps it and its backup.
TEST_P(PicOtp, BaselineCalibrationWord) {
    Use("PIC12F508");
    const std::uint16_t cal = ChipWord(0x1FF);
    ASSERT_EQ(cal, 0x0C30);
    Fill(512, 0x0FFF);
    SetPicBufWord(0x3FF, 0x0FEA);  // unprotected
    SetBufPage(0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(0x1FF), cal);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();  // buffer word 1FFh differs from the chip's
    SetPicBufWord(0x1FF, 0);
    SetBufPage(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(PicBufWord(0x1FF), cal);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(0x1FF), cal);
    EXPECT_EQ(ChipWord(0x010), 0x0FFF);
}

// The working configuration word and IDs of a baseline part come from the
// places its row gives them in the buffer, where its dialog and Security
// keep them; the PIC16C5x parts keep theirs at FFFh after the program words.
TEST_P(PicOtp, WorkingConfigurationComesFromTheRowsPlaces) {
    struct Case {
        const char* name;
        std::uint32_t cfg, ids;
    } cases[] = {{"PIC12C508", 0x3FF, 0x200}, {"PIC12C509", 0x7FF, 0x400}, {"PIC16C56", 0xFFF, 0x400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.name);
        SetPicBufWord(0xFFF, 0);
        SetPicBufWord(c.cfg, 0x0FEA);
        SetPicBufWord(c.ids + 2, 0x0005);
        SetBufPage(0);
        OptPicLoadCfg();
        EXPECT_EQ(PicCfgAddr, c.cfg);
        EXPECT_EQ(PicCfgWord, 0x0FEAu);
        EXPECT_EQ(PicIdAddr, c.ids);
        EXPECT_EQ(PicIdNibbles[2], 0x0005u);
    }
}

// With "Calibration Byte Program" on, Program of a flash A-row part first
// copies the chip's calibration word into the buffer at the option's
// address; an address outside the 12-bit space is refused unpowered.
TEST_P(PicOtp, CalibrationCaptureIntoTheBuffer) {
    Use("PIC12F508");
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    Fill(512, 0x0FFF);
    svPic12CalWord.Set(1);
    OptBuf16[64] = 0x1FF;
    SetPicBufWord(0x1FF, 0x0123);
    SetBufPage(0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(PicBufWord(0x1FF), 0x0C30);
    OptBuf16[64] = 0x1234;
    svBlankBeforePgm.Set(0);
    svEraseBeforePgm.Set(0);
    const std::size_t mark = trace->Events().size();
    EXPECT_EQ(Run(kCmdProgram), -1);
    ExpectUnpoweredSince(mark);
    svPic12CalWord.Set(0);
}

// A blank check of a PIC16F5x part whose program memory is not blank fails
// even when its IDs are blank; Security writes the IDs and configuration.
TEST_P(PicOtp, Pic16F5xBlankCheckAndSecurity) {
    Use("PIC16F54");
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    Fill(512, 0x0FFF);
    for (std::uint32_t i = 0; i < 4; ++i) SetPicBufWord(0x200 + i, static_cast<std::uint16_t>(0xA + i));
    SetPicBufWord(0xFFF, 0x000E);
    SetBufPage(0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    ui.trace.clear();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(std::count(ui.trace.begin(), ui.trace.end(), "Sec16F5x() ID[i]:ff8a"), 1);
    for (std::uint32_t i = 0; i < 4; ++i) SetPicBufWord(0x200 + i, 0);
    SetPicBufWord(0xFFF, 0);
    SetBufPage(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(PicBufWord(0x203) & 0xF, 0xD);
    EXPECT_EQ(PicBufWord(0xFFF) & 0xF, 0xE);
}

// An unlisted package, a PIC12C5xx row past the table, a SubAlgo1 that is
// neither OTP nor flash, and a layout row past the table are refused before
// any supply is on.
TEST_P(PicOtp, UnlistedPackageOrVariantIsRefusedUnpowered) {
    struct Case {
        const char* name;
        std::int16_t pinStyle;  // 0: the row's
        int subAlgo, subAlgo1;  // -1: the row's
    } cases[] = {{"PIC16C73B", 125, -1, -1},
                 {"PIC12C508", 0, 15, -1},
                 {"PIC12C508", 0, -1, 7},
                 {"PIC16F54", 0, -1, 18},
                 {"PIC16C717", 91, -1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceEntry dev = *FindDevice(c.name);
        if (c.pinStyle) dev.PinStyle = c.pinStyle;
        if (c.subAlgo >= 0) dev.SubAlgo = static_cast<std::uint8_t>(c.subAlgo);
        if (c.subAlgo1 >= 0) dev.SubAlgo1 = static_cast<std::uint8_t>(c.subAlgo1);
        ASSERT_TRUE(FamilyBench::Use(dev, GetParam())) << ui.LogText();
        svIdCheck.Set(0);
        svInsertTest.Set(0);
        svBlankBeforePgm.Set(0);
        const std::size_t mark = trace->Events().size();
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_EQ(Run(kCmdRead), -1);
        EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
        ExpectUnpoweredSince(mark);
    }
}

// The configuration word each Security burns.
TEST(PicOtpSecurityWord, RulesBySubAlgoAndModule) {
    struct Case {
        PicOtpCfgBurn got;
        std::uint16_t word, mask;
    } cases[] = {
        {Sec16C6x7xWord(1, 0x0010), 0x1590, 0x0FFF}, {Sec16C6x7xWord(2, 0x0005), 0x3F85, 0x3FFF},
        {Sec16C6x7xWord(3, 0x0000), 0x0000, 0x3FFF}, {Sec16C6x7xWord(3, 0x0010), 0x3FB0, 0x3FFF},
        {Sec16C6x7xWord(4, 0x0030), 0x3FF0, 0x3FFF}, {Sec16C6x7xWord(5, 0x0021), 0x2A21, 0x3FFF},
        {Sec16C6x7xWord(0, 0x0001), 0x3FE1, 0x001F}, {Sec12C67xWord(0x0040), 0x2A40, 0x3FFF},
        {Sec14000Word(0x0030), 0x3FF2, 0x1E3D},      {Sec16C7xxWord(0x3F7F), 0xFFFF, 0x3F7F},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got.word, c.word);
        EXPECT_EQ(c.got.mask, c.mask);
    }
}

// The PIC14000 has no model: its steps are read from the pin trace. The
// commands its clock (socket pin 22) and data (pin 21) carry, with the word
// of each load frame.
struct Frame {
    int cmd;
    std::uint32_t word;
};
std::vector<Frame> Frames(const sim::Trace& t, std::size_t from, int clk, int dat) {
    std::vector<int> bits;
    int clock = 0, data = 0;
    for (std::size_t i = from; i < t.Events().size(); ++i) {
        const auto& e = t.Events()[i];
        if (e.kind != sim::TraceKind::Pin) continue;
        if (e.a == dat) data = e.b == 1 ? 1 : 0;
        if (e.a != clk) continue;
        if (clock == 1 && e.b == 0) bits.push_back(data);
        clock = e.b == 1 ? 1 : 0;
    }
    std::vector<Frame> out;
    std::size_t i = 0;
    auto take = [&](int n) {
        std::uint32_t v = 0;
        for (int b = 0; b < n && i < bits.size(); ++b, ++i) v |= static_cast<std::uint32_t>(bits[i]) << b;
        return v;
    };
    while (i + 6 <= bits.size()) {
        const int cmd = static_cast<int>(take(6));
        std::uint32_t word = 0;
        if (cmd == 2 || cmd == 3 || cmd == 4 || cmd == 5) word = (take(16) >> 1) & 0x3FFF;
        out.push_back({cmd, word});
    }
    return out;
}

TEST_P(PicOtp, Pic14000StepsByTrace) {
    DeviceEntry dev = *FindDevice("PIC14000");
    ASSERT_TRUE(FamilyBench::Use(dev, GetParam(), true)) << ui.LogText();
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    ChipStart = BufStart = 0;
    ChipEnd = BufEnd = 0;
    SetPicBufWord(0, 0x1234);
    SetBufPage(0);
    std::size_t mark = trace->Events().size();
    const int res = CurAlgoOps.Program();
    EXPECT_FALSE(board->AnySupplyOn());
    auto frames = Frames(*trace, mark, 22, 21);
    if (Direct()) {
        // No part answers: Retry - 1 pulses, each read back, and the word fails.
        EXPECT_EQ(res, -1);
        ASSERT_EQ(frames.size(), 24u * 4);
        EXPECT_EQ(frames[3].cmd, 4);
    } else {
        EXPECT_EQ(res, 1);
        ASSERT_EQ(frames.size(), 4u * 3 + 1);
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(frames[3 * p].cmd, 2);
            EXPECT_EQ(frames[3 * p].word, 0x1234u);
            EXPECT_EQ(frames[3 * p + 1].cmd, 8);
            EXPECT_EQ(frames[3 * p + 2].cmd, 14);
        }
        EXPECT_EQ(frames.back().cmd, 6);
    }
    // A read (type 2) takes the 64 calibration words behind program memory,
    // then the configuration area: four IDs and the configuration word.
    ChipEnd = 3;
    mark = trace->Events().size();
    CurAlgoOps.Read(2);
    EXPECT_FALSE(board->AnySupplyOn());
    frames = Frames(*trace, mark, 22, 21);
    int reads = 0;
    for (const auto& f : frames) reads += f.cmd == 4;
    EXPECT_EQ(reads, 4 + 64 + 5);
}

// 7 V on VDD is inside an OTP part's ratings and past a flash part's 6.5 V.
TEST_P(PicOtp, SevenVoltsHarmOnlyTheFlashParts) {
    for (const char* name : {"PIC12C508", "PIC12F508"}) {
        SCOPED_TRACE(name);
        Use(name);
        Fill(512, 0x0FFF);
        pg.Vccp = 700;
        ClearLinkFailure();
        ui.answers.assign(64, true);
        int mark = LogLineCount();
        RunOp(mark, kCmdProgram);
        EXPECT_FALSE(board->AnySupplyOn());
        auto& damage = board->Sock().damage;
        if (std::string(name) == "PIC12F508") {
            ASSERT_FALSE(damage.empty());
            EXPECT_THAT(damage.front(), ::testing::HasSubstr("VDD above 6.5 V"));
        } else {
            EXPECT_TRUE(damage.empty()) << damage.front();
        }
        damage.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(Models, PicOtp, ::testing::Values(0, 4, 8));

}  // namespace
}  // namespace fennick::test
