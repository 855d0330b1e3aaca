// XC9500 and XC9500XL in parallel mode: the mask-list parser of both
// syntaxes, the shipped stand-in lists, and the XC9536 and XC9536XL on
// simulated programmers: a JEDEC file there and back, erase of a secured
// part, a stuck cell, abort, the refusals before any supply, and each
// record's own pulses (a word at a time, or a row at a time).
#include "algo/cpld/xc9500_parallel.h"

#include <gmock/gmock.h>

#include <set>
#include <sstream>

#include "core/data_file.h"
#include "engine/op_state.h"
#include "platform/stand_in.h"
#include "../pld/pld_bench.h"

namespace fennick::test {
namespace {

std::function<bool(std::string&)> Tokens(const std::string& text) {
    auto words = std::make_shared<std::vector<std::string>>();
    std::istringstream in(text);
    for (std::string w; in >> w;) words->push_back(w);
    auto at = std::make_shared<std::size_t>(0);
    return [words, at](std::string& t) {
        if (*at >= words->size()) return false;
        t = (*words)[(*at)++];
        return true;
    };
}

TEST(Xc95MaskList, BothSyntaxes) {
    // Record 253: the header pair, addresses with a last character dropped,
    // a mask kept until the next one.
    const auto a = ParseMaskList(kAlgoXc9500, Tokens("junk Version 0.9 Version 1.00 MASK = 3Fh AT = 0080h 0081h "
                                                     "MASK = 00h AT = 0100h MASK = FFh AT = 0200h"));
    ASSERT_TRUE(a);
    ASSERT_EQ(a->size(), 4u);
    EXPECT_EQ((*a)[0].mask, 0x3F);
    EXPECT_EQ((*a)[0].address, 0x80);
    EXPECT_EQ((*a)[1].mask, 0x3F);
    EXPECT_EQ((*a)[1].address, 0x81);
    EXPECT_EQ((*a)[2].mask, 0x00) << "a mask of 0 adds no fuses";
    EXPECT_EQ((*a)[3].address, 0x200);
    // Record 254: its own header, NWL before an entry, whole addresses.
    const auto b = ParseMaskList(kAlgoXc9500Xl, Tokens("read the '00' value. MASK = 0Fh AT = 0400 0401 NWL 0410 "
                                                       "NWL MASK = 00h AT = 0500"));
    ASSERT_TRUE(b);
    ASSERT_EQ(b->size(), 4u);
    EXPECT_EQ((*b)[1].address, 0x401);
    EXPECT_FALSE((*b)[1].newRow);
    EXPECT_TRUE((*b)[2].newRow);
    EXPECT_EQ((*b)[2].address, 0x410);
    EXPECT_EQ((*b)[2].mask, 0x0F);
    EXPECT_TRUE((*b)[3].newRow);
    // No header, or an entry cut short or not hexadecimal: nothing.
    EXPECT_FALSE(ParseMaskList(kAlgoXc9500, Tokens("MASK = 3Fh AT = 0080h")));
    EXPECT_FALSE(ParseMaskList(kAlgoXc9500Xl, Tokens("Version 1.00 0400")));
    EXPECT_FALSE(ParseMaskList(kAlgoXc9500, Tokens("Version 1.00 MASK = 3Fh AT")));
    EXPECT_FALSE(ParseMaskList(kAlgoXc9500, Tokens("Version 1.00 00G0h")));
    const auto empty = ParseMaskList(kAlgoXc9500, Tokens("Version 1.00"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    // The items of each sub-algorithm; none beyond the tables.
    EXPECT_EQ(MaskListItem(kAlgoXc9500, 0), 5291);
    EXPECT_EQ(MaskListItem(kAlgoXc9500, 1), 5293);
    EXPECT_EQ(MaskListItem(kAlgoXc9500, 2), 5292);
    EXPECT_EQ(MaskListItem(kAlgoXc9500, 3), 5293);
    EXPECT_EQ(MaskListItem(kAlgoXc9500Xl, 0), 5290);
    EXPECT_EQ(MaskListItem(kAlgoXc9500Xl, 1), 5289);
    EXPECT_EQ(MaskListItem(kAlgoXc9500, 4), -1);
    EXPECT_EQ(MaskListItem(kAlgoXc9500Xl, 2), -1);
}

class Xc95Bench : public PldBench {
protected:
    // The words of the selected device's list.
    std::vector<MaskWord> List() {
        const int item = MaskListItem(CurDev.Algo, SubAlgo);
        const std::vector<std::uint8_t> bytes = ReadDatItem(item);
        EXPECT_TRUE(IsStandIn(bytes)) << item;
        auto words = ParseMaskList(CurDev.Algo, Tokens(std::string(bytes.begin(), bytes.end())));
        EXPECT_TRUE(words);
        return words ? *words : std::vector<MaskWord>{};
    }
    static std::uint32_t ListFuses(const std::vector<MaskWord>& list) {
        std::uint32_t n = 0;
        for (const MaskWord& w : list) n += static_cast<std::uint32_t>(__builtin_popcount(w.mask));
        return n;
    }
    // The chip's bit for fuse n, through the list.
    int ChipBit(const std::vector<MaskWord>& list, std::uint32_t fuse) {
        std::uint32_t n = 0;
        for (const MaskWord& w : list)
            for (int b = 0; b < 8; ++b)
                if ((w.mask >> b) & 1) {
                    if (n++ == fuse) return (Chip()[w.address] >> b) & 1;
                }
        return -1;
    }
    void ExpectNothingOn() const {
        for (const auto& e : trace->Events())
            EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched on: " << e.text << " " << e.a;
    }
};

// Every shipped list is a stand-in whose fuses fill its devices' maps, each
// word once, none of them an identity or security word.
TEST_F(Xc95Bench, ShippedListsFitTheirDevices) {
    const std::set<std::uint16_t> kept = {0x28E, 0x24E, 0x20E, 0x1CE, 0x18E, 0x14E, 0x10E, 0x0CE, 0x060, 0x163,
                                          0x883, 0x2163, 0x2883, 24, 25, 355, 7584, 7585, 0x1163, 0x3163};
    for (const char* device : {"XC9536", "XC9572", "XC95108", "XC95144", "XC95216", "XC95288", "XC9536XL", "XC9572XL",
                               "XC95144XL", "XC95288XL"}) {
        SCOPED_TRACE(device);
        const DeviceEntry* dev = FindDevice(device);
        ASSERT_NE(dev, nullptr);
        CurDev.Algo = dev->Algo;
        SubAlgo = dev->SubAlgo;
        const auto list = List();
        EXPECT_EQ(ListFuses(list), dev->Size);
        std::set<std::uint16_t> seen;
        for (const MaskWord& w : list) {
            EXPECT_TRUE(seen.insert(w.address).second) << w.address;
            EXPECT_FALSE(kept.count(w.address)) << w.address;
        }
    }
}

struct ChipCase {
    const char* device;
    int model;
};

class Xc95Chip : public Xc95Bench, public ::testing::WithParamInterface<ChipCase> {};

// A JEDEC file loaded goes to the chip through the list and comes back as
// the same file; the erased part is blank again.
TEST_P(Xc95Chip, JedecRoundTrip) {
    Attach(GetParam().device, GetParam().model);
    svInsertTest.Set(0);
    const auto list = List();
    const std::string in = WriteJedec();
    std::uint32_t sum = 0, blown = 0;
    ASSERT_EQ(LoadJedFile(in, CurFileDevice(), sum, blown), 1) << ui.LogText();
    std::vector<int> map(Fuses());
    for (std::uint32_t n = 0; n < Fuses(); ++n) map[n] = GetBufBit(n);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    std::size_t wrong = 0;
    for (std::uint32_t n = 0; n < Fuses(); ++n)
        if (ChipBit(list, n) != map[n]) ++wrong;
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    FillMap(CurDev.Algo == kAlgoXc9500 ? 0 : 1);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const std::string out = dir.path() + "/out.jed";
    ASSERT_EQ(SaveJedFile(out, CurFileDevice(), ""), 1);
    EXPECT_EQ(FuseText(out), FuseText(in));
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

// Security takes effect: the secured part is refused, its erase goes
// ahead and frees it.
TEST_P(Xc95Chip, SecuredPartErasesAndIsFreed) {
    Attach(GetParam().device, GetParam().model);
    svInsertTest.Set(0);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Device is secured.")) << ui.LogText();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

// A stuck cell fails the verify of every pass at its fuse.
TEST_P(Xc95Chip, StuckCellNamesItsFuse) {
    Attach(GetParam().device, GetParam().model);
    svInsertTest.Set(0);
    const auto list = List();
    const bool xl = CurDev.Algo == kAlgoXc9500Xl;
    // Fuse 10 lies in the first full-mask word.
    std::uint32_t n = 0, fuse = 0;
    std::uint16_t address = 0;
    int bit = 0;
    for (const MaskWord& w : list) {
        if (w.mask == 0xFF && !address) {
            address = w.address;
            fuse = n + 2;
            bit = 2;
        }
        n += static_cast<std::uint32_t>(__builtin_popcount(w.mask));
    }
    faults->stuckBitAddr = address;
    faults->stuckBitMask = static_cast<std::uint8_t>(1u << bit);
    FillMap(xl ? 1 : 0);  // every fuse programmed
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(OpState.FailAddr, fuse);
}

// Yes to "Abort?" while words go in: the operation stops with 3.
TEST_P(Xc95Chip, AbortStopsProgramming) {
    Attach(GetParam().device, GetParam().model);
    svInsertTest.Set(0);
    FillMap(CurDev.Algo == kAlgoXc9500 ? 0 : 1);
    EscAtPercent esc(20);
    EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
}

INSTANTIATE_TEST_SUITE_P(Parts, Xc95Chip,
                         ::testing::Values(ChipCase{"XC9536", 0}, ChipCase{"XC9536", 8}, ChipCase{"XC9536XL", 0},
                                           ChipCase{"XC9536XL", 8}),
                         [](const auto& info) {
                             return std::string(info.param.device) + "_model" + std::to_string(info.param.model);
                         });

// Refused before any supply: a sub-algorithm or package without pins, and
// a mask list that is not there.
TEST_F(Xc95Bench, RefusedBeforeAnySupply) {
    Attach("XC9536XL", 0);
    svInsertTest.Set(0);
    const int plcc44 = CurDev.PinStyle;
    struct Case {
        int algo, sub, package;
        const char* text;
    };
    for (const Case c : {Case{254, 2, plcc44, "No pin assignment"}, Case{254, 3, 806, "No pin assignment"},
                         Case{253, 0, 805, "No pin assignment"}, Case{253, 4, 804, "(data item -1) is missing"}}) {
        SCOPED_TRACE(c.sub);
        CurDev.Algo = static_cast<std::uint16_t>(c.algo);
        SubAlgo = static_cast<std::uint8_t>(c.sub);
        CurDev.PinStyle = static_cast<std::uint16_t>(c.package);
        BindHwFunc();
        trace->Clear();
        EXPECT_EQ(Run(kCmdRead), -1);
        EXPECT_TRUE(ui.LogHas(c.text)) << ui.LogText();
        ExpectNothingOn();
    }
    // The 100-pin package has a map for the first kind too (the second
    // kind's): the run goes on to the identity check.
    CurDev.Algo = kAlgoXc9500Xl;
    SubAlgo = 0;
    CurDev.PinStyle = 806;
    BindHwFunc();
    trace->Clear();
    ui.log.clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_FALSE(ui.LogHas("No pin assignment")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Manufacturer's Code Error!")) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
    CurDev.PinStyle = static_cast<std::uint16_t>(plcc44);
    BindHwFunc();
    CloseDatFile();
    const std::string saved = DatFileName;
    DatFileName = "absent.dat";
    for (int cmd : {kCmdProgram, kCmdErase, kCmdBlankCheck, kCmdVerify}) {
        trace->Clear();
        EXPECT_EQ(Run(cmd), -1);
        ExpectNothingOn();
    }
    EXPECT_TRUE(ui.LogHas("(data item 5290) is missing or empty")) << ui.LogText();
    CloseDatFile();
    DatFileName = saved;
}

// Each record's own programming steps through the shared walk: an XC9536
// word is a 100 us program pulse of its own; an XC9536XL word is latched by
// a mode-strobe pulse and a row goes in with one 50 ms program pulse where
// the list marks its end. Both enter mode 12 by a 1 us mode-strobe pulse.
TEST_F(Xc95Bench, EachRecordKeepsItsPulses) {
    struct Case {
        const char* device;
        int pgm, ms;
    };
    for (const Case c : {Case{"XC9536", 30, 46}, Case{"XC9536XL", 30, 46}}) {
        SCOPED_TRACE(c.device);
        Attach(c.device, 0);
        svInsertTest.Set(0);
        svVfyAfterPgm.Set(0);
        const auto list = List();
        const bool xl = CurDev.Algo == kAlgoXc9500Xl;
        FillMap(xl ? 1 : 0);
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        std::vector<std::uint64_t> pgmLow, msHigh;
        std::uint64_t pgmAt = 0, msAt = 0;
        int pgm = -1, ms = -1;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin) continue;
            if (e.a == c.pgm && e.b != pgm) {
                if (e.b == 0) pgmAt = e.timeUs;
                if (e.b == 1 && pgm == 0) pgmLow.push_back(e.timeUs - pgmAt);
                pgm = e.b;
            }
            if (e.a == c.ms && e.b != ms) {
                if (e.b == 1) msAt = e.timeUs;
                if (e.b == 0 && ms == 1) msHigh.push_back(e.timeUs - msAt);
                ms = e.b;
            }
        }
        const auto count = [](const std::vector<std::uint64_t>& v, std::uint64_t lo, std::uint64_t hi) {
            return std::count_if(v.begin(), v.end(), [&](std::uint64_t us) { return us >= lo && us <= hi; });
        };
        std::size_t rows = 0, latched = 0;
        for (const MaskWord& w : list) {
            rows += w.newRow;
            latched += w.mask != 0;
        }
        if (xl) {
            EXPECT_EQ(count(pgmLow, 50'000, 52'000), static_cast<long>(rows)) << "one pulse a row";
            EXPECT_EQ(count(pgmLow, 50, 200), 0);
            EXPECT_GE(count(msHigh, 0, 40), static_cast<long>(latched)) << "one latch a word";
        } else {
            EXPECT_EQ(count(pgmLow, 100, 140), static_cast<long>(list.size())) << "one pulse a word";
            EXPECT_EQ(count(pgmLow, 50'000, 52'000), 0);
        }
        EXPECT_GE(count(msHigh, 1, 20), 1) << "the mode entry";
    }
}

// The power-down after an operation: the XC9536 rests 100 ms with every
// pin driven low after VCC goes off; the XC9536XL goes straight on to
// releasing the socket.
TEST_F(Xc95Bench, EachRecordPowersDownItsOwnWay) {
    for (const bool xl : {false, true}) {
        SCOPED_TRACE(xl);
        Attach(xl ? "XC9536XL" : "XC9536", 0);
        svInsertTest.Set(0);
        trace->Clear();
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        const auto& events = trace->Events();
        std::size_t off = events.size();
        for (std::size_t i = 0; i < events.size(); ++i)
            if (events[i].kind == sim::TraceKind::Switch && events[i].text == "vcc" && events[i].b == 0) off = i;
        ASSERT_LT(off, events.size()) << "VCC went off";
        std::uint64_t restUs = 0;
        for (std::size_t i = off + 1; i < events.size(); ++i)
            if (events[i].kind == sim::TraceKind::Delay) restUs += static_cast<std::uint64_t>(events[i].a);
        if (xl) {
            EXPECT_LT(restUs, 100'000u);
        } else {
            EXPECT_GE(restUs, 100'000u);
        }
        EXPECT_FALSE(board->AnySupplyOn());
    }
}

}  // namespace
}  // namespace fennick::test
