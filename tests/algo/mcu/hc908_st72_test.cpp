// 68HC908 parts in monitor mode (the port routine of the QB part, the
// monitor-line routine of the QT part) and ST72 parts through their ICC
// loader, on the simulated USB programmers: erase, blank check, program,
// verify and read against the chip's array, the security bytes and the
// oscillator trim, the option bytes, a stuck bit, and the settings and
// loader items refused before any supply is switched.
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "algo/mcu/hc908_monitor.h"
#include "algo/mcu/st72_icc.h"
#include "buffer/device_buffer.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"
#include "hw/data_items.h"

namespace fennick::test {
namespace {

using ::testing::IsEmpty;

struct Range {
    std::uint32_t first, last;
};

std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>(a * 29 + (a >> 9) + 3); }

class McuBench : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
    }
    // The buffer holds the pattern in the ranges, FFh elsewhere.
    void Fill(std::initializer_list<Range> ranges) {
        SetBufPage(0);
        std::fill(Buffer8, Buffer8 + 0x10000, 0xFF);
        for (const Range& r : ranges)
            for (std::uint32_t a = r.first; a <= r.last; ++a) Buffer8[a] = Pattern(a);
    }
    bool ChipHolds(std::initializer_list<Range> ranges) {
        for (const Range& r : ranges)
            for (std::uint32_t a = r.first; a <= r.last; ++a)
                if (Chip()[a] != Pattern(a)) return false;
        return true;
    }
    bool BufferHolds(std::initializer_list<Range> ranges) {
        for (const Range& r : ranges)
            for (std::uint32_t a = r.first; a <= r.last; ++a)
                if (Buffer8[a] != Pattern(a)) return false;
        return true;
    }
    // No supply was switched on at all.
    bool NeverPowered() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b == 1) return false;
        return true;
    }
    // A command with the given answers to its questions.
    int RunAnswering(int code, std::vector<bool> answers) {
        ClearLinkFailure();
        ui.answers.assign(answers.begin(), answers.end());
        int mark = LogLineCount();
        const int r = RunOp(mark, code);
        EXPECT_FALSE(board->AnySupplyOn());
        return r;
    }
};

// ---- 68HC908 ------------------------------------------------------------------

struct MonPart {
    const char* name;
    int model;
    Range code, high;          // the flash the regions walk (high: the vectors with the security bytes)
    std::uint16_t trimAt;      // the factory trim that Erase keeps, 0 none
    Range excluded;            // never compared, programmed FFh
};

class Hc908Monitor : public McuBench, public ::testing::WithParamInterface<MonPart> {
protected:
    void SetUp() override {
        McuBench::SetUp();
        const MonPart& p = Part();
        const DeviceEntry* dev = FindDevice(p.name);
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(FamilyBench::Use(*dev, p.model)) << ui.LogText();
    }
    static const MonPart& Part() { return GetParam(); }
    void FillPart() {
        Fill({Part().code, Part().high});
        for (std::uint32_t a = Part().excluded.first; a && a <= Part().excluded.last; ++a) Buffer8[a] = 0xFF;
    }
    bool Excluded(std::uint32_t a) const { return a >= Part().excluded.first && a <= Part().excluded.last; }
};

TEST_P(Hc908Monitor, RoundTripKeepsTheTrimAndSkipsItsCells) {
    const MonPart& p = Part();
    const std::uint8_t trim = p.trimAt ? Chip()[p.trimAt] : 0;
    FillPart();
    for (int command : {kCmdErase, kCmdBlankCheck, kCmdProgram, kCmdVerify})
        ASSERT_EQ(Run(command), 1) << command << ui.LogText();
    for (std::uint32_t a = p.code.first; a <= p.high.last; ++a) {
        if (a > p.code.last && a < p.high.first) continue;
        ASSERT_EQ(Chip()[a], Excluded(a) ? (a == p.trimAt ? trim : 0xFF) : Pattern(a)) << std::hex << a;
    }
    if (p.trimAt) {
        EXPECT_EQ(Chip()[p.trimAt], trim) << "erase wrote the trim value back";
    }

    // Read into a buffer that keeps only the security bytes.
    std::fill(Buffer8, Buffer8 + 0xFFF6, 0x00);
    std::fill(Buffer8 + 0xFFFE, Buffer8 + 0x10000, 0x00);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = p.code.first; a <= p.high.last; ++a) {
        if (a > p.code.last && a < p.high.first) continue;
        ASSERT_EQ(Buffer8[a], Excluded(a) ? 0x00 : Chip()[a]) << std::hex << a;
    }
    EXPECT_THAT(trace->Errors(), IsEmpty());
}

// The buffer holds each cell at its own address: with the buffer start at
// the chip start or apart from it, the report names the failing cell.
TEST_P(Hc908Monitor, AStuckBitFailsTheVerifyAtItsAddress) {
    const std::uint32_t at = Part().code.first + 0x123;
    for (const bool apart : {false, true}) {
        SCOPED_TRACE(apart ? "buffer start apart" : "buffer start as the row gives it");
        ui.log.clear();
        ui.logStyles.clear();
        FillPart();
        Buffer8[at] = 0x00;
        faults->stuckBitAddr = at;
        faults->stuckBitMask = 0x10;
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        if (apart) BufStart = ChipStart == 0 ? 0x100 : 0;
        EXPECT_EQ(Run(kCmdProgram), -1) << "program with verify";
        EXPECT_EQ(OpState.CurAddr, at);
        EXPECT_EQ(Chip()[at], 0x10);
        char where[32];
        std::snprintf(where, sizeof where, "Chip addr:%07Xh", static_cast<unsigned>(at));
        EXPECT_TRUE(ui.LogHas(where)) << ui.LogText();
    }
}

// Security bytes that are not the part's leave it shut: nothing is read.
// Erase cannot read the trim then, asks, and on No erases all the same,
// which frees the part (and loses the trim).
TEST_P(Hc908Monitor, WrongSecurityBytesShutThePartUntilErased) {
    const MonPart& p = Part();
    FillPart();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    std::vector<std::uint8_t> before(Chip());
    Buffer8[0xFFF8] ^= 0x5A;
    std::fill(Buffer8 + p.code.first, Buffer8 + p.code.last + 1, 0x00);
    EXPECT_EQ(Run(kCmdRead), -1);
    const bool lineKind = static_cast<int>(CurDev.Algo) == 501;
    EXPECT_TRUE(ui.LogHas(lineKind ? "-Can not enter monitor mode." : "-Upload code fail.")) << ui.LogText();
    EXPECT_TRUE(std::all_of(Buffer8 + p.code.first, Buffer8 + p.code.last + 1, [](std::uint8_t b) { return b == 0; }));
    if (p.trimAt) {
        // Yes to "Abort?" leaves the part as it was.
        EXPECT_EQ(RunAnswering(kCmdErase, {true}), 3);
        EXPECT_TRUE(std::equal(before.begin() + p.code.first, before.end(), Chip().begin() + p.code.first))
            << "the flash is as it was";
        EXPECT_EQ(RunAnswering(kCmdErase, {false}), 1) << ui.LogText();
        EXPECT_EQ(Chip()[p.trimAt], 0xFF) << "the trim could not be kept";
    } else {
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    }
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(
    Parts, Hc908Monitor,
    ::testing::Values(MonPart{"MC68HC908QB8", 4, {0xDE00, 0xFDFF}, {0xFF7E, 0xFFFF}, 0xFFC0, {0xFF7F, 0xFFDD}},
                      MonPart{"MC68HC908QB8", 8, {0xDE00, 0xFDFF}, {0xFF7E, 0xFFFF}, 0xFFC0, {0xFF7F, 0xFFDD}},
                      MonPart{"MC68HC908QT4", 4, {0xEE00, 0xFDFF}, {0xFFBE, 0xFFFF}, 0xFFC0, {0xFFBF, 0xFFC1}},
                      MonPart{"MC68HC908QT4", 8, {0xEE00, 0xFDFF}, {0xFFBE, 0xFFFF}, 0xFFC0, {0xFFBF, 0xFFC1}},
                      // the other pin tables and routine sets: the QY part
                      // (500, SubAlgo1 2) and the stand-ins of 500 and 501
                      MonPart{"MC68HC908QY4", 4, {0xEE00, 0xFDFF}, {0xFFBE, 0xFFFF}, 0xFFC0, {0xFFBF, 0xFFC1}},
                      MonPart{"MON500-16P-S8", 8, {0xDE00, 0xFDFF}, {0xFF7E, 0xFFFF}, 0xFFC0, {0xFFBF, 0xFFCF}},
                      MonPart{"MON500-20P-S6", 4, {0xE000, 0xFDFF}, {0xFFDC, 0xFFFF}, 0, {0, 0}},
                      MonPart{"MON500-20P-S0", 8, {0xE000, 0xFDFF}, {0xFFDC, 0xFFFF}, 0, {0, 0}},
                      MonPart{"MON500-40P-S1", 8, {0x8000, 0xFDFF}, {0xFFDC, 0xFFFF}, 0, {0, 0}},
                      MonPart{"MON501-16P-S4", 4, {0xC000, 0xFDFF}, {0xFFDC, 0xFFFF}, 0, {0, 0}},
                      MonPart{"MON501-16P-S5", 8, {0xF600, 0xFDFF}, {0xFFDC, 0xFFFF}, 0, {0, 0}},
                      // the kind-15 16-pin tables, 16 pins with SubAlgo1 7,
                      // 28, 42 and 44 pins of 500, and 501 in DFN8, 28 and 32
                      MonPart{"MON500-16T-S8", 4, {0xDE00, 0xFDFF}, {0xFF7E, 0xFFFF}, 0xFFC0, {0xFFBF, 0xFFCF}},
                      MonPart{"MON500-16T-S2", 8, {0xEE00, 0xFDFF}, {0xFFBE, 0xFFFF}, 0xFFC0, {0xFFBF, 0xFFC1}},
                      MonPart{"MON500-16T-S7", 4, {0xDE00, 0xFDFF}, {0xFF7E, 0xFFFF}, 0xFFC0, {0xFF7F, 0xFFDD}},
                      MonPart{"MON500-16P-S7", 8, {0xDE00, 0xFDFF}, {0xFF7E, 0xFFFF}, 0xFFC0, {0xFF7F, 0xFFDD}},
                      MonPart{"MON500-28P-S0", 4, {0xE000, 0xFDFF}, {0xFFDC, 0xFFFF}, 0, {0, 0}},
                      MonPart{"MON500-28P-S6", 8, {0xE000, 0xFDFF}, {0xFFDC, 0xFFFF}, 0, {0, 0}},
                      MonPart{"MON500-42P-S1", 4, {0x8000, 0xFDFF}, {0xFFDC, 0xFFFF}, 0, {0, 0}},
                      MonPart{"MON500-44L-S1", 8, {0x8000, 0xFDFF}, {0xFFDC, 0xFFFF}, 0, {0, 0}},
                      MonPart{"MON500-44L-S6", 4, {0xE000, 0xFDFF}, {0xFFDC, 0xFFFF}, 0, {0, 0}},
                      MonPart{"MON501-8D-S3", 8, {0xEE00, 0xFDFF}, {0xFFBE, 0xFFFF}, 0xFFC0, {0xFFBF, 0xFFC1}},
                      MonPart{"MON501-28P-S4", 4, {0xC000, 0xFDFF}, {0xFFDC, 0xFFFF}, 0, {0, 0}},
                      MonPart{"MON501-32P-S5", 8, {0xF600, 0xFDFF}, {0xFFDC, 0xFFFF}, 0, {0, 0}}),
    [](const auto& info) {
        std::string n = info.param.name;
        if (n.starts_with("MC68HC908")) n = n.substr(9);
        std::replace(n.begin(), n.end(), '-', '_');
        return n + "_" + std::to_string(info.param.model);
    });

// ---- ST72 -------------------------------------------------------------------------

class St72Icc : public McuBench, public ::testing::WithParamInterface<int> {
protected:
    void Use(const std::string& name) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*dev, GetParam())) << ui.LogText();
    }
};

TEST_P(St72Icc, RoundTripWithTheOptionBytes) {
    Use("ST72F264G2");
    Fill({{0xE000, 0xFFFF}});
    for (int command : {kCmdErase, kCmdBlankCheck, kCmdProgram, kCmdVerify})
        ASSERT_EQ(Run(command), 1) << command << ui.LogText();
    EXPECT_TRUE(ChipHolds({{0xE000, 0xFFFF}}));

    svSt7Option0.Set(0x5C);
    svSt7Option1.Set(0xE7);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    svSt7Option0.Set(0);
    svSt7Option1.Set(0);
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    EXPECT_EQ(svSt7Option0.Get(), 0) << "verify leaves the stored option bytes alone";
    std::fill(Buffer8, Buffer8 + 0x10000, 0x00);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_TRUE(BufferHolds({{0xE000, 0xFFFF}}));
    EXPECT_TRUE(std::all_of(Buffer8, Buffer8 + 0xE000, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(svSt7Option0.Get(), 0x5C);
    EXPECT_EQ(svSt7Option1.Get(), 0xE7);
    EXPECT_THAT(trace->Errors(), IsEmpty());
}

TEST_P(St72Icc, TheFourKilobytePartAndAStuckBit) {
    Use("ST72F264G1");
    Fill({{0xF000, 0xFFFF}});
    faults->stuckBitAddr = 0xF456;
    faults->stuckBitMask = 0x01;
    Buffer8[0xF456] = 0xFE;
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(OpState.CurAddr, 0xF456u);
    faults->stuckBitMask = 0;
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(std::equal(Buffer8 + 0xF000, Buffer8 + 0x10000, Chip().begin() + 0xF000));
    EXPECT_EQ(Chip()[0xEFFF], 0x00) << "nothing below the part's flash";
}

TEST_P(St72Icc, TheSdip32LayoutRuns) {
    Use("ST72F324K2");
    Fill({{0xE000, 0xFFFF}});
    for (int command : {kCmdErase, kCmdProgram, kCmdVerify}) ASSERT_EQ(Run(command), 1) << command << ui.LogText();
    EXPECT_TRUE(ChipHolds({{0xE000, 0xFFFF}}));
}

// The ICC bytes as the chip samples them: ICCDATA at each release of
// ICCCLK, after the 35 entry pulses and the long clock that follows them.
std::vector<std::uint8_t> IccBytes(const sim::Trace& trace, int dataPin, int clkPin) {
    std::vector<std::uint8_t> out;
    int data = 2, bits = 0, rises = 0;
    bool synced = false;
    std::uint8_t byte = 0;
    for (const auto& e : trace.Events()) {
        if (e.kind != sim::TraceKind::Pin) continue;
        if (e.a == dataPin) {
            if (data == 0 && e.b == 1) ++rises;
            data = e.b;
        }
        if (e.a != clkPin || e.b != 2 || rises < 35) continue;
        if (!synced) {
            synced = true;
            continue;
        }
        byte = static_cast<std::uint8_t>(byte << 1 | (data == 0 ? 0 : 1));
        if (++bits == 8) {
            out.push_back(byte);
            bits = 0;
        }
    }
    return out;
}

// A routine of three bytes: the start vector, then the routine last byte
// first, then the start; the loader answers and a blank part verifies.
TEST_P(St72Icc, TheRoutineGoesInLastByteFirst) {
    Use("ST72F264G2");
    SetDataItemReader([](int item) -> std::optional<std::vector<std::uint8_t>> {
        if (item == 112) return std::vector<std::uint8_t>{0x80, 0, 0, 0, 3, 0, 0, 0, 0xA8, 0xA9, 0xAA};
        auto v = ReadDatItem(item);
        if (v.size() <= 4) return std::nullopt;
        return v;
    });
    SetBufPage(0);
    std::fill(Buffer8, Buffer8 + 0x10000, 0xFF);
    trace->Clear();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    const std::vector<std::uint8_t> sent{0x00, 0x01, 0x7E, 0x01, 0x80, 0x00,
                                         0x00, 0x00, 0x80, 0x02, 0xAA, 0xA9, 0xA8, 0x80};
    auto got = IccBytes(*trace, 34, 35);
    got.resize(std::min(got.size(), sent.size()));  // the releases of the power-down follow
    EXPECT_EQ(got, sent);
}

INSTANTIATE_TEST_SUITE_P(Models, St72Icc, ::testing::Values(4, 8));

// ---- Refusals before any supply --------------------------------------------------

struct Refusal {
    const char* device;
    int subAlgo1;      // -1: as listed
    int subAlgo;       // -1: as listed
    int pinStyle;      // 0: as listed
    int item;          // a loader item replaced by a short one, 0 none
    std::size_t itemSize;
    int command;
    const char* log;
};

class Refusals : public McuBench, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refusals, NothingIsPoweredAndTheLogSaysWhy) {
    const Refusal& r = GetParam();
    DeviceEntry dev = *FindDevice(r.device);
    if (r.subAlgo1 >= 0) dev.SubAlgo1 = static_cast<std::uint8_t>(r.subAlgo1);
    if (r.subAlgo >= 0) dev.SubAlgo = static_cast<std::uint8_t>(r.subAlgo);
    if (r.pinStyle) dev.PinStyle = static_cast<std::int16_t>(r.pinStyle);
    ASSERT_TRUE(FamilyBench::Use(dev, 4)) << ui.LogText();
    if (r.item) {
        SetDataItemReader([r](int item) -> std::optional<std::vector<std::uint8_t>> {
            auto v = ReadDatItem(item);
            if (v.size() <= 4) return std::nullopt;
            if (item == r.item) v.resize(r.itemSize);
            return v;
        });
    }
    trace->Clear();
    EXPECT_EQ(Run(r.command), -1);
    EXPECT_TRUE(ui.LogHas(r.log)) << ui.LogText();
    EXPECT_TRUE(NeverPowered());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    ::testing::Values(
        // A sub-algorithm the record does not serve, and one without a pin row for the package.
        Refusal{"MC68HC908QB8", 4, -1, 0, 0, 0, kCmdRead, "Wrong setting!"},
        Refusal{"MC68HC908QB8", 1, -1, 0, 0, 0, kCmdProgram, "Wrong setting!"},
        Refusal{"MC68HC908QT4", 1, -1, 0, 0, 0, kCmdRead, "Wrong setting!"},
        Refusal{"MC68HC908QT4", -1, -1, 908, 0, 0, kCmdErase, "Wrong setting!"},
        Refusal{"MC68HC908QT4", -1, 16, 0, 0, 0, kCmdRead, "Wrong setting!"},
        // The ST72 layouts without a RESET pin, and a map row that does not exist.
        Refusal{"ST72F324K2", -1, 1, 0, 0, 0, kCmdRead, "Wrong setting!"},
        Refusal{"ST72F264G2", 2, -1, 0, 0, 0, kCmdProgram, "Wrong setting!"},
        // Loader items that end at their load address or before their length.
        Refusal{"MC68HC908QB8", -1, -1, 0, 151, 0xAC, kCmdRead, "data file item 151"},
        Refusal{"MC68HC908QT4", -1, -1, 0, 177, 0x40, kCmdErase, "data file item 177"},
        Refusal{"ST72F264G2", -1, -1, 0, 112, 80, kCmdRead, "data file item 112"},
        Refusal{"ST72F264G2", -1, -1, 0, 113, 4, kCmdSecurity, "data file item 113"}));

}  // namespace
}  // namespace fennick::test
