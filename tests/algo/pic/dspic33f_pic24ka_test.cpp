// dsPIC33F and PIC24FxxKA by in-circuit serial programming on the simulated
// programmers: a part of each family in its socket, taken through the
// sequencer's commands on a direct and on a queued model, and the link's
// clocks decoded from the pin trace.
#include "algo/pic/dspic33f_pic24ka.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "algo/pic/dspic30f.h"
#include "algo/pic/pic_checksums.h"
#include "buffer/checksums.h"
#include "buffer/data_files.h"
#include "catalogue/current_file_device.h"
#include "catalogue/packages.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "platform/file_io.h"

namespace fennick::test {
namespace {

struct FamilyCase {
    const char* device;
    std::uint32_t cfgBuf;
    std::size_t cfgCount;
    std::uint16_t fgsProtected;  // an FGS value that protects the general segment
    bool eeprom;
};
constexpr FamilyCase k33{"dsPIC33FJ64GP206", kDsPic33FCfgBuf, 12, 0x03, false};
constexpr FamilyCase k24{"PIC24F16KA101", kPic24KaCfgBuf, 9, 0x01, true};

std::uint8_t ProgByte(std::uint32_t a) { return a % 4 == 3 ? 0 : static_cast<std::uint8_t>(a * 7 + (a >> 8) + 1); }

class KeyEntryPics : public FamilyBench, public ::testing::WithParamInterface<std::tuple<FamilyCase, int>> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
        fc = std::get<0>(GetParam());
        const DeviceEntry* dev = FindDevice(fc.device);
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, std::get<1>(GetParam()))) << ui.LogText();
        // The first 64 rows of the part (the whole of the PIC24F16KA101): the
        // rest of a larger part stays erased.
        SetDevRange();
        ChipEnd = std::min<std::uint32_t>(ChipEnd, kSpan - 1);
        BufEnd = ChipEnd;
    }
    static constexpr std::uint32_t kSpan = 0x5800;
    void SetConfig(const std::vector<std::uint16_t>& v) {
        for (std::uint32_t i = 0; i < v.size(); ++i) {
            SetBufByte(fc.cfgBuf + 4 * i, static_cast<std::uint8_t>(v[i]));
            SetBufByte(fc.cfgBuf + 4 * i + 1, static_cast<std::uint8_t>(v[i] >> 8));
        }
    }
    std::uint16_t Config(std::uint32_t i) const {
        return static_cast<std::uint16_t>(GetBufByte(fc.cfgBuf + 4 * i) | GetBufByte(fc.cfgBuf + 4 * i + 1) << 8);
    }
    // A configuration the chip keeps as it is: every register as its family's
    // erased value, FWDT with the watchdog off.
    std::vector<std::uint16_t> OpenConfig() const {
        std::vector<std::uint16_t> v(DsPic33FCfgDefaults.begin(), DsPic33FCfgDefaults.end());
        if (fc.cfgBuf == kPic24KaCfgBuf) v.assign(Pic24KaCfgTbl.begin(), Pic24KaCfgTbl.end());
        v[5] = static_cast<std::uint16_t>(v[5] & 0x7F);
        return v;
    }
    static std::uint16_t EepromWord(std::uint32_t i) { return static_cast<std::uint16_t>(0x1357 * (i + 3)); }
    void FillImage() {
        for (std::uint32_t a = 0; a <= ChipEnd; ++a) SetBufByte(a, ProgByte(a));
        for (std::uint32_t i = 0; i < kPic24KaEepromWords; ++i) {
            SetBufByte(kPic24KaEepromBuf + 4 * i, static_cast<std::uint8_t>(EepromWord(i)));
            SetBufByte(kPic24KaEepromBuf + 4 * i + 1, static_cast<std::uint8_t>(EepromWord(i) >> 8));
        }
        SetConfig(OpenConfig());
    }
    void ClearImage() {
        for (std::uint32_t a = 0; a <= ChipEnd; ++a) SetBufByte(a, 0);
        for (std::uint32_t i = 0; i < 4 * kPic24KaEepromWords; ++i) SetBufByte(kPic24KaEepromBuf + i, 0);
        SetConfig(std::vector<std::uint16_t>(fc.cfgCount, 0));
    }
    FamilyCase fc{};
};

TEST_P(KeyEntryPics, EraseProgramSecurityAndReadBringBackEveryArea) {
    FillImage();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    std::vector<std::uint8_t> image;
    for (std::uint32_t a = 0; a < CurDev.Size; ++a)
        image.push_back(a > ChipEnd ? (a % 4 == 3 ? 0 : 0xFF) : ProgByte(a));
    EXPECT_EQ(Chip(), image);

    ClearImage();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a <= ChipEnd; ++a) ASSERT_EQ(GetBufByte(a), ProgByte(a)) << a;
    const auto want = OpenConfig();
    for (std::uint32_t i = 0; i < fc.cfgCount; ++i) EXPECT_EQ(Config(i), want[i]) << "configuration register " << i;
    if (fc.eeprom) {
        for (std::uint32_t i = 0; i < kPic24KaEepromWords; ++i)
            ASSERT_EQ(GetBufByte(kPic24KaEepromBuf + 4 * i) | GetBufByte(kPic24KaEepromBuf + 4 * i + 1) << 8,
                      EepromWord(i))
                << "EEPROM word " << i;
    }
}

// Read stores every configuration register of the chip in the socket,
// whatever an earlier identifier read left behind.
TEST_P(KeyEntryPics, ReadStoresAllTheConfigurationOfTheChip) {
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    for (int i = 0; i < 14; ++i) OptBuf16[i] = 0x1234;
    ClearImage();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t i = 0; i < fc.cfgCount; ++i) {
        const std::uint16_t erased =
            fc.cfgBuf == kDsPic33FCfgBuf ? DsPic33FCfgDefaults[i] : Pic24KaCfgTbl[i];  // what Erase leaves
        EXPECT_EQ(Config(i), erased) << "configuration register " << i;
    }
}

TEST_P(KeyEntryPics, AStuckBitFailsTheVerify) {
    ChipEnd = BufEnd = 0x1FFF;
    FillImage();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    faults->stuckBitAddr = 0x1234 & ~3u;  // a low byte that the image clears bit 4 of
    faults->stuckBitMask = static_cast<std::uint8_t>(~ProgByte(faults->stuckBitAddr) & 0xFF);
    ASSERT_NE(faults->stuckBitMask, 0);
    Run(kCmdProgram);
    EXPECT_NE(Run(kCmdVerify), 1);
    EXPECT_TRUE(ui.LogHas("1234")) << ui.LogText();
}

TEST_P(KeyEntryPics, ASecuredPartReadsZeroUntilErased) {
    ChipEnd = BufEnd = 0x7FF;
    FillImage();
    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    auto cfg = OpenConfig();
    cfg[2] = fc.fgsProtected;
    SetConfig(cfg);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_NE(Run(kCmdVerify), 1);
    ClearImage();
    SetBufByte(0, 0x5A);
    ASSERT_EQ(Run(kCmdRead), 1);
    EXPECT_EQ(GetBufByte(0), 0);
    EXPECT_EQ(GetBufByte(1), 0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << "the erase frees the part";
}

TEST_P(KeyEntryPics, TheIdentifierComesFromThePart) {
    IdRd = IdRd2 = 0x55;
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    ASSERT_EQ(CurAlgoOps.ReadId(), 1);
    EXPECT_EQ(IdRd, 0);
    EXPECT_EQ(IdRd2, static_cast<int>(CurDevEntry.DevId));
    EXPECT_FALSE(board->AnySupplyOn());
}

TEST_P(KeyEntryPics, APackageOfAnotherPinCountIsRefusedUnpowered) {
    CurDev.PinStyle = 6;  // a 24-pin memory row
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    trace->Clear();
    for (const auto& op : {CurAlgoOps.Program, CurAlgoOps.Erase, CurAlgoOps.Security, CurAlgoOps.ReadId})
        EXPECT_EQ(op(), -1);
    EXPECT_EQ(CurAlgoOps.Read(2), -1);
    EXPECT_TRUE(ui.LogHas("Pin define is incorrect!")) << ui.LogText();
    for (const auto& e : trace->Events())
        EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched on: " << e.text;
}

// ESC in the data-EEPROM pass (the code range left empty, so that pass is
// the first to look): Yes to "Abort?" ends the read and the program with a
// user break, the socket unpowered.
TEST_P(KeyEntryPics, AnAbortInTheEepromPassIsAUserBreak) {
    if (!fc.eeprom) GTEST_SKIP() << "no data EEPROM";
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    ChipStart = 4;
    ChipEnd = 3;
    for (int pass = 0; pass < 2; ++pass) {
        InitOpState();
        ui.answers.assign(1, true);
        AbortReq = 1;
        EXPECT_EQ(pass == 0 ? CurAlgoOps.Read(2) : CurAlgoOps.Program(), kUserBreak) << ui.LogText();
        EXPECT_FALSE(board->AnySupplyOn()) << PoweredPins();
    }
}

INSTANTIATE_TEST_SUITE_P(Models, KeyEntryPics, ::testing::Combine(::testing::Values(k33, k24), ::testing::Values(0, 4)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).cfgBuf == kDsPic33FCfgBuf ? "dsPIC33F"
                                                                                                  : "PIC24FxxKA") +
                                    "_model" + std::to_string(std::get<1>(info.param));
                         });

// ---- The larger dsPIC33F: program memory beyond the first table page ----

class DsPic33Pages : public FamilyBench, public ::testing::WithParamInterface<int> {};

// A range across the 64 K boundary of the program counter goes in and comes
// back; a part smaller than one table page reads no further than its end.
TEST_P(DsPic33Pages, ARangeAcrossTheTablePageBoundaryRoundTrips) {
    const DeviceEntry* dev = FindDevice("dsPIC33FJ128GP706");
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, GetParam())) << ui.LogText();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    SetDevRange();
    ChipStart = 0x1FF00;
    ChipEnd = 0x200FF;
    BufStart = 0;
    BufEnd = ChipEnd - ChipStart;
    for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, ProgByte(ChipStart + i));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) ASSERT_EQ(Chip()[a], ProgByte(a)) << a;
    EXPECT_EQ(Chip()[ChipStart - 4], 0xFF);
    EXPECT_EQ(Chip()[ChipEnd + 1], 0xFF);
    for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t i = 0; i <= BufEnd; ++i) ASSERT_EQ(GetBufByte(i), ProgByte(ChipStart + i)) << i;
}

TEST_P(DsPic33Pages, TheReadOfASmallPartStopsAtItsEnd) {
    const DeviceEntry* dev = FindDevice("dsPIC33FJ64GP206");
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, GetParam())) << ui.LogText();
    SetDevRange();
    const std::uint32_t end = ChipEnd;
    ASSERT_LT(end, 0x1FFFFu);
    SetBufByte(end + 1, 0x5A);
    SetBufByte(0x1FFFF, 0xA5);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(end + 1), 0x5A) << "the read ran past the part";
    EXPECT_EQ(GetBufByte(0x1FFFF), 0xA5);
}

INSTANTIATE_TEST_SUITE_P(Models, DsPic33Pages, ::testing::Values(0, 4));

// ---- The link as the pins carry it ----

// The SIX instructions and REGOUT reads of a stretch of the pin trace after
// the last programming-mode entry: commands are decoded on the falling
// clock edges, as the chip takes them; `skip` clocks after the entry are
// not commands. Waits between two clock edges are counted.
struct Decoded {
    std::vector<std::uint32_t> six;  // REGOUT as 0x1000000
    std::vector<int> keyBits;
    int edgesWithWait = 0, edges = 0;
};

Decoded Decode(const std::vector<sim::TraceEvent>& events, int clk, int dat, int mclr, int skip, bool keyEntry) {
    Decoded d;
    // Start after MCLR's last rise before the first command (the key entry:
    // the second rise; VIHH entry: the VPP switch).
    std::size_t from = 0;
    int rises = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& e = events[i];
        if (keyEntry && e.kind == sim::TraceKind::Pin && e.a == mclr && e.b == 1 && ++rises == 2) {
            from = i + 1;
            break;
        }
        if (!keyEntry && e.kind == sim::TraceKind::Switch && e.b == 1 && e.text.find("vpp") != std::string::npos) {
            from = i + 1;
            break;
        }
    }
    if (keyEntry) {
        int level = 0, pgc = 0, seen = 0;
        for (const auto& e : events) {
            if (e.kind != sim::TraceKind::Pin) continue;
            if (e.a == mclr && e.b == 1 && ++seen == 2) break;
            if (seen == 1 && e.a == dat) level = e.b;
            if (seen == 1 && e.a == clk) {
                if (e.b == 1 && pgc == 0) d.keyBits.push_back(level);
                pgc = e.b;
            }
        }
    }
    int pgc = 0, pgd = 0, bits = 0, phase = 0;  // 0 control, 1 six, 2 idle, 3 out
    std::uint32_t shift = 0;
    bool waited = false, mclrHigh = true;
    const int skipAfterEntry = skip;
    for (std::size_t i = from; i < events.size(); ++i) {
        const auto& e = events[i];
        if (e.kind == sim::TraceKind::Delay) waited = true;
        if (e.kind != sim::TraceKind::Pin) continue;
        if (keyEntry && e.a == mclr) {
            // Each entry of a later power cycle starts the commands again.
            if (e.b == 1 && !mclrHigh) {
                phase = bits = 0;
                shift = 0;
                skip = skipAfterEntry;
            }
            mclrHigh = e.b == 1;
        }
        if (e.a == dat) pgd = e.b == 1 ? 1 : 0;
        if (e.a != clk || e.b == pgc) continue;
        if (!mclrHigh) {
            pgc = e.b;
            continue;
        }
        pgc = e.b;
        ++d.edges;
        if (waited) ++d.edgesWithWait;
        waited = false;
        if (pgc != 0) continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        ++bits;
        if (phase == 0) {
            shift |= static_cast<std::uint32_t>(pgd) << (bits - 1);
            if (bits < 4) continue;
            phase = shift == 0 ? 1 : 2;
            if (phase == 2) d.six.push_back(0x1000000);
        } else if (phase == 1) {
            shift |= static_cast<std::uint32_t>(pgd) << (bits - 1);
            if (bits < 24) continue;
            d.six.push_back(shift);
            phase = 0;
        } else if (phase == 2) {
            if (bits < 8) continue;
            phase = 3;
        } else {
            if (bits < 16) continue;
            phase = 0;
        }
        bits = 0;
        shift = 0;
    }
    return d;
}

bool Contains(const std::vector<std::uint32_t>& seq, const std::vector<std::uint32_t>& part) {
    return std::search(seq.begin(), seq.end(), part.begin(), part.end()) != seq.end();
}

class SixLinkTrace : public FamilyBench, public ::testing::WithParamInterface<int> {
protected:
    void Attach(const char* name) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, GetParam())) << ui.LogText();
        ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        InitOpState();
        ui.traceVisible = true;
        trace->Clear();
    }
};

constexpr std::uint32_t kRegOut = 0x1000000, kNop = 0;

TEST_P(SixLinkTrace, DsPic33FEntersByTheKeyAndErasesWithoutAnUnlock) {
    Attach("dsPIC33FJ64GP206");
    ASSERT_EQ(CurAlgoOps.Erase(), 1) << ui.LogText();
    const Decoded d = Decode(trace->Events(), 7, 8, 46, 5, true);
    std::vector<int> key;
    for (int b = 31; b >= 0; --b) key.push_back((0x4D434851 >> b) & 1);
    EXPECT_THAT(d.keyBits, ::testing::ElementsAreArray(key));
    // The NOP after the entry clocks, out of the reset vector, the chip erase.
    EXPECT_TRUE(
        Contains(d.six, {kNop, 0x040200, 0x040200, kNop, 0x2404FA, 0x883B0A, 0xA8E761, kNop, kNop, kNop, kNop}));
    // One configuration register: written, WR set, REGOUT, NVMCON to VISI, REGOUT.
    EXPECT_TRUE(Contains(d.six, {0x200CF0, 0xBB1B80, kNop, kNop, 0xA8E761, kNop, kNop, kNop, kNop, kRegOut, 0x803B00,
                                 0x883C20, kNop, kRegOut}));
    EXPECT_FALSE(Contains(d.six, {0x200558})) << "no NVMKEY sequence";
    EXPECT_GT(d.edgesWithWait, d.edges * 3 / 4) << "the clock edges of the link wait";
}

TEST_P(SixLinkTrace, Pic24KaPollsItsBulkErase) {
    Attach("PIC24F16KA101");
    ASSERT_EQ(CurAlgoOps.Erase(), 1) << ui.LogText();
    const Decoded d = Decode(trace->Events(), 16, 17, 15, 5, true);
    EXPECT_EQ(d.keyBits.size(), 32u);
    EXPECT_TRUE(
        Contains(d.six, {kNop, 0x040200, kNop, 0x24064A, 0x883B0A, 0x200000, 0x880190, 0x200000, 0xBB0800, kNop,
                         kNop, 0xA8E761, kNop, kNop,     0x040200, 0x803B02, 0x883C22, kNop,     kRegOut,  kNop}));
    EXPECT_TRUE(std::any_of(ui.trace.begin(), ui.trace.end(),
                            [](const std::string& l) { return l.find("Erase NVMCON") != std::string::npos; }));
}

TEST_P(SixLinkTrace, Pic24KaSecurityTracesEachWordAfterTheEntry) {
    Attach("PIC24F16KA101");
    for (std::uint32_t i = 0; i < Pic24KaCfgTbl.size(); ++i) {
        SetBufByte(kPic24KaCfgBuf + 4 * i, static_cast<std::uint8_t>(Pic24KaCfgTbl[i]));
        SetBufByte(kPic24KaCfgBuf + 4 * i + 1, 0);
    }
    SetBufPage(0);
    ASSERT_EQ(CurAlgoOps.Security(), 1) << ui.LogText();
    const auto at = [this](const std::string& text) {
        return std::find_if(ui.trace.begin(), ui.trace.end(),
                            [&text](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    const auto first = at(" Config i = 0, pkbuffint = 000F");
    ASSERT_NE(first, ui.trace.end());
    EXPECT_NE(at(" Config i = 8, pkbuffint = 00DF"), ui.trace.end());
    EXPECT_LT(at("MCLR:15 PGC:16 PGD:17"), first) << "the words are traced after the entry";
}

TEST_P(SixLinkTrace, DsPic30FKeepsItsUnlockAndClocksWithoutWaits) {
    Attach("dsPIC30F2010");
    ASSERT_EQ(CurAlgoOps.Erase(), 1) << ui.LogText();
    const Decoded d = Decode(trace->Events(), 18 + 24 - 14, 17 + 24 - 14, 0, 0, false);
    EXPECT_TRUE(Contains(d.six, {0x2407FA, 0x883B0A, 0x200558, 0x883B38, 0x200AA9, 0x883B39, 0xA8E761, kNop, kNop}));
    EXPECT_LT(d.edgesWithWait, d.edges / 100) << "the dsPIC30F clocks without waits";
}

// A block read of each family keeps its own sequence: the dsPIC30F puts two
// NOPs after each table read and returns to 0x100, the dsPIC33F reads the four
// instructions back to back and leaves through the GOTO 0x200 pair.
TEST_P(SixLinkTrace, EachFamilyKeepsItsOwnBlockRead) {
    Attach("dsPIC30F2010");
    ChipStart = 0;
    ChipEnd = 0xFF;
    ASSERT_EQ(CurAlgoOps.Read(0), 1) << ui.LogText();
    Decoded d = Decode(trace->Events(), 18 + 24 - 14, 17 + 24 - 14, 0, 0, false);
    EXPECT_TRUE(Contains(d.six, {0xEB0380, 0xBA1B96, kNop, kNop, 0xBADBB6, kNop, kNop, 0xBADBD6, kNop, kNop}));
    EXPECT_TRUE(Contains(d.six, {0xBA0BB6, kNop, kNop, 0x883C20, kNop, kRegOut, kNop}));
    EXPECT_TRUE(Contains(d.six, {0x883C25, kNop, kRegOut, kNop, 0x040100, kNop, 0xEB0380}));

    Attach("dsPIC33FJ64GP206");
    ChipStart = 0;
    ChipEnd = 0xFF;
    ASSERT_EQ(CurAlgoOps.Read(0), 1) << ui.LogText();
    d = Decode(trace->Events(), 7, 8, 46, 5, true);
    EXPECT_TRUE(Contains(d.six, {0xEB0380, kNop, 0xBA1B96, 0xBADBB6, 0xBADBD6, 0xBA1BB6, 0xBA1B96, 0xBADBB6, 0xBADBD6,
                                 0xBA0BB6, kNop, kNop, 0x883C20, kNop, kRegOut, kNop, 0x883C21}));
    EXPECT_TRUE(Contains(d.six, {0x883C25, kNop, kRegOut, kNop, 0xEB0380}));
    EXPECT_TRUE(Contains(d.six, {0x883C25, kNop, kRegOut, kNop, 0x040200, 0x040200, kNop}));
    EXPECT_FALSE(Contains(d.six, {0x040100}));
}

// A row write of each family ends in its own way: the dsPIC30F unlocks and
// times WR itself, the dsPIC33F waits and reads NVMCON without looking at
// it, the PIC24FxxKA polls WR.
TEST_P(SixLinkTrace, EachFamilyEndsItsRowWriteItsOwnWay) {
    const std::vector<std::uint32_t> tail30{0x883B39, 0xA8E761, kNop, kNop, kNop,     kNop, 0xA9E761,
                                            kNop,     kNop,     kNop, kNop, 0x040100, kNop};
    const std::vector<std::uint32_t> unlock30{0xBB1BB6, kNop,     kNop,     0x200558, 0x883B38,
                                              0x200AA9, 0x883B39, 0xA8E761, kNop};
    const std::vector<std::uint32_t> tail33{0xBB0BB6, 0xBBDBB6, 0xBBEBB6, 0xBB1BB6, kNop,    kNop,     0xA8E761, kNop,
                                            kNop,     0x803B00, 0x883C20, kNop,     kRegOut, 0x040200, 0x040200, kNop};
    const std::vector<std::uint32_t> tail24{0xBB0BB6, 0xBBDBB6, 0xBBEBB6, 0xBB1BB6, kNop, kNop,    0xA8E761, kNop,
                                            kNop,     0x040200, 0x803B02, 0x883C22, kNop, kRegOut, kNop};
    struct Case {
        const char* device;
        int clk, dat, mclr, skip;
        bool keyEntry;
        std::vector<std::vector<std::uint32_t>> parts;
    };
    const Case cases[] = {
        {"dsPIC30F2010", 28, 27, 0, 0, false, {unlock30, tail30}},
        {"dsPIC33FJ64GP206", 7, 8, 46, 5, true, {tail33}},
        {"PIC24F16KA101", 16, 17, 15, 5, true, {tail24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        Attach(c.device);
        ChipStart = 0;
        ChipEnd = 0xFF;
        for (std::uint32_t a = 0; a <= ChipEnd; ++a) SetBufByte(a, a % 4 == 3 ? 0 : static_cast<std::uint8_t>(a));
        ASSERT_EQ(CurAlgoOps.Program(), 1) << ui.LogText();
        const Decoded d = Decode(trace->Events(), c.clk, c.dat, c.mclr, c.skip, c.keyEntry);
        for (const auto& part : c.parts) EXPECT_TRUE(Contains(d.six, part));
    }
}

INSTANTIATE_TEST_SUITE_P(Models, SixLinkTrace, ::testing::Values(0, 4));

// ---- Checksums and hex extras ----

class KeyEntryPicSums : public FamilyBench {
protected:
    // Two instructions of the device, the configuration registers all 1.
    void Fill(const char* name, std::uint32_t cfgBuf, std::size_t count) {
        const DeviceEntry* d = FindDevice(name);
        ASSERT_NE(d, nullptr) << name;
        SetCurDev(*d, 0);
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) SetBufByte(a, 0);
        const std::uint8_t bytes[8] = {0x01, 0x02, 0x03, 0xEE, 0x10, 0x20, 0x30, 0xEE};
        for (std::uint32_t i = 0; i < 8; ++i) SetBufByte(i, bytes[i]);
        for (std::uint32_t i = 0; i < count; ++i) {
            SetBufByte(cfgBuf + 4 * i, 0xFF);
            SetBufByte(cfgBuf + 4 * i + 1, 0xFF);
        }
        SetBufPage(0);
    }
    static constexpr std::uint32_t kProgram = 0x01 + 0x02 + 0x03 + 0x10 + 0x20 + 0x30;
};

TEST_F(KeyEntryPicSums, ProgramBytesWithoutTheFourthAndTheMaskedRegisters) {
    // dsPIC33F: the first eight registers, low and high byte of each masked value.
    Fill("dsPIC33FJ64GP206", kDsPic33FCfgBuf, 12);
    std::uint32_t want = kProgram;
    for (std::uint16_t m : DsPic33FSumMasks) want += m;
    EXPECT_EQ(SumDsPIC33F_468(), want);
    EXPECT_EQ(BufPage, 0);
    // PIC24FxxKA: all nine registers, each under its implemented bits.
    Fill("PIC24F16KA101", kPic24KaCfgBuf, 9);
    want = kProgram;
    for (std::uint16_t m : Pic24KaCfgTbl) want += m;
    EXPECT_EQ(SumPIC24FxxKA_471(), want);
    SetBufByte(kPic24KaCfgBuf + 4, 0x00);  // the register without bits adds nothing either way
    EXPECT_EQ(SumPIC24FxxKA_471(), want);
    SetBufByte(kPic24KaCfgBuf, 0xF0);  // FBS keeps its low nibble only
    EXPECT_EQ(SumPIC24FxxKA_471(), want - 0x0F);
}

TEST_F(KeyEntryPicSums, Pic24KaIntelSaveCarriesEepromAndConfigurationRecords) {
    Fill("PIC24F16KA101", kPic24KaCfgBuf, 9);
    for (std::uint32_t i = 0; i < 4 * kPic24KaEepromWords; ++i) SetBufByte(kPic24KaEepromBuf + i, 0xFF);
    SetBufByte(kPic24KaEepromBuf, 0x5A);
    SetBufByte(kPic24KaCfgBuf + 32, 0xC3);
    SetBufPage(0);
    const std::string f = dir.path() + "/x.hex";
    ASSERT_EQ(SaveBufHex(f, 0, 0x1F, 1, CurFileDevice()), 1) << ui.LogText();
    const auto v = ReadWholeFile(f, 1 << 20);
    ASSERT_TRUE(v);
    const std::string intel(v->begin(), v->end());
    EXPECT_NE(intel.find(":0200000400FFFB\r\n:10FC00005A"), std::string::npos) << intel;
    EXPECT_NE(intel.find(":0200000401F009\r\n:10000000FFFF"), std::string::npos) << intel;
    EXPECT_NE(intel.find(":04002000C3FF"), std::string::npos) << intel;
    std::size_t records = 0;
    for (auto p = intel.find("\r\n:10F"); p != std::string::npos; p = intel.find("\r\n:10F", p + 1)) ++records;
    EXPECT_EQ(records, 64u) << "1 KB of EEPROM buffer in records of 16";
    EXPECT_NE(intel.find("\r\n:00000001FF"), std::string::npos);
}

}  // namespace
}  // namespace fennick::test
