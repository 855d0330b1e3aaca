// The Atmel-type and GAL-type serial-row parts on the eight-socket
// programmer with a chip in every socket: a fuse map to all eight chips and
// back for every record, security and the erase that frees it, a refused
// signature, a stuck cell failing only its socket, the user's break, each
// record's own pulses, JEDEC files, and the fuse maps against the rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "algo/pld/atf22v10.h"
#include "algo/pld/gal_rows.h"
#include "algo/pld/gang_atf_spld.h"
#include "algo/pld/gang_gal_pes.h"
#include "algo/pld/gang_bench.h"
#include "algo/pld/pld_bench.h"
#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/current_file_device.h"
#include "core/op_inputs.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "sim/chips/atf_spld.h"
#include "sim/chips/gal_serial_row.h"
#include "sim/trace.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

constexpr int kSockets = 8;
constexpr std::uint32_t kConfigFuse = 5892;

// The map of the bench's JEDEC file (fuse 5892, which the 247 parts' variant
// clears in the buffer, is 0 in it).
int Pattern(std::uint32_t f) { return SeededFuse(f, 3); }

using AbortAt = EscFromPercent;

struct GangPart {
    const char* device;
    int algo;
    const char* refusal;  // the message of a refused signature, "" none
};
constexpr GangPart kParts[] = {
    {"ATF16V8", 228, " Invalid Chip ID."},  {"ATF16V8C", 243, " Invalid Chip ID."},
    {"ATF16V8CZ", 243, " Invalid Chip ID."}, {"ATF22V10B", 230, " Invalid Chip ID."},
    {"ATF22V10C", 247, " Invalid Chip ID."}, {"ATF22V10CQZ", 247, " Invalid Chip ID."},
    {"GAL16LV8D", 232, " Electronic ID Error"}, {"GAL16V8", 219, ""},
};

class GangSerialRow : public GangPldBench {
protected:
    void LoadPattern(int (*pattern)(std::uint32_t) = Pattern) {
        for (std::uint32_t f = 0; f < CurDev.Size; ++f) SetBufBit(f, pattern(f));
    }
    // The record's step for socket n alone, as the sequencer calls it.
    int ReadSocket(int algo, int n, int type) {
        InitOpState();
        OpState.VCCV = 50;
        OpState.SocketNo = n;
        switch (algo) {
            case 228: return RdGang_228(type);
            case 243: return RdGang_243(type);
            case 230: return RdGang_230(type);
            case 247: return RdGang_247(type);
            case 232: return RdGangPes_232(type);
            default: return RdGangPes_219(type);
        }
    }
    // Low times of the load/pulse pin 25 of at least 1 ms while the pulse
    // enable is high, by width (ms).
    std::map<int, int> Pulses(int enablePin) const {
        std::map<int, int> widths;
        std::uint64_t fell = 0;
        int level = 1;
        int enabled = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin) continue;
            if (e.a == enablePin) enabled = e.b == 1;
            if (e.a != 25) continue;
            if (e.b == 0 && level == 1) fell = e.timeUs;
            // The port's own time adds about a millisecond to each pulse.
            if (e.b == 1 && level == 0 && enabled && e.timeUs - fell >= 1500)
                ++widths[static_cast<int>((e.timeUs - fell + 500) / 1000) - 1];
            level = e.b;
        }
        return widths;
    }
};

// The rows of each map against the fuse numbers: every fuse once, in
// range, at the positions worked from the row layouts.
TEST_F(GangSerialRow, TheRowMapsCoverEveryFuseOnceAtTheWorkedPositions) {
    const GalClass& c = kGal16V8Class;
    std::set<std::uint32_t> seen16;
    for (int row = 0; row < GalRowCount(c); ++row)
        for (int j = 0; j < GalRowBits(c, row); ++j) {
            const std::uint32_t f = GalRowFuse(c, GalArchOrder::B16, row, j);
            EXPECT_LT(f, 2194u);
            EXPECT_TRUE(seen16.insert(f).second) << "fuse " << f << " twice";
        }
    EXPECT_EQ(seen16.size(), 2194u);
    EXPECT_EQ(GalRowFuse(c, GalArchOrder::B16, 3, 2), 67u);    // row 3, bit 2: 3 + 32 x 2
    EXPECT_EQ(GalRowFuse(c, GalArchOrder::B16, 32, 5), 2061u);  // user signature
    // The architecture row: 2048-2051, 2193, 2120-2123, 2128-2191, 2124-2127, 2192, 2052-2055.
    EXPECT_EQ(GalRowFuse(c, GalArchOrder::B16, 33, 4), 2193u);
    EXPECT_EQ(GalRowFuse(c, GalArchOrder::B16, 33, 5), 2120u);
    EXPECT_EQ(GalRowFuse(c, GalArchOrder::B16, 33, 9), 2128u);
    EXPECT_EQ(GalRowFuse(c, GalArchOrder::B16, 33, 73), 2124u);
    EXPECT_EQ(GalRowFuse(c, GalArchOrder::B16, 33, 81), 2055u);
    // Record 219's order for device codes up to 25 starts with 2128-2159.
    EXPECT_EQ(GalRowFuse(c, GalArchOrder::A16, 33, 0), 2128u);
    EXPECT_EQ(GalRowFuse(c, GalArchOrder::A16, 33, 81), 2191u);

    std::set<std::uint32_t> seen22;
    for (int r = 0; r <= 44; ++r)
        for (int j = 0; j < 132; ++j)
            if (const auto f = Atf22V10RowFuse(r, j)) {
                EXPECT_LT(*f, 5892u);
                EXPECT_TRUE(seen22.insert(*f).second) << "fuse " << *f << " twice";
            }
    for (int k = 0; k < 20; ++k) EXPECT_TRUE(seen22.insert(Atf22V10ArchFuse(k)).second) << k;
    EXPECT_EQ(seen22.size(), 5892u);
    EXPECT_EQ(Atf22V10RowFuse(3, 2), 91u);  // 3 + 44 x 2
    EXPECT_FALSE(Atf22V10RowFuse(44, 67).has_value());
    EXPECT_EQ(Atf22V10RowFuse(44, 68), 5828u);
    EXPECT_EQ(Atf22V10ArchFuse(0), 5809u);
    EXPECT_EQ(Atf22V10ArchFuse(1), 5808u);
    EXPECT_EQ(Atf22V10ArchFuse(19), 5826u);
}

// Erase, blank check, program and verify on eight sockets for each record:
// every chip takes the same map, each reads back alone, security hides the
// array until an erase frees it.
TEST_F(GangSerialRow, EveryRecordWritesAllSocketsAndReadsEachBack) {
    for (const GangPart& p : kParts) {
        SCOPED_TRACE(p.device);
        AttachGang(p.device);
        ASSERT_EQ(CurDev.Algo, static_cast<std::uint32_t>(p.algo));
        ExpectEverySocketRoundTrips(Pattern);
    }
}

// A refused signature: nothing is written, a refused read leaves the map.
TEST_F(GangSerialRow, ARefusedSignatureTouchesNothing) {
    for (const GangPart& p : kParts) {
        SCOPED_TRACE(p.device);
        AttachGang(p.device, 1);
        faults->wrongId = true;
        const auto before = board->Sock().chip->Array();
        for (std::uint32_t f = 0; f < CurDev.Size; ++f) SetBufBit(f, 0);
        for (int cmd : {kCmdErase, kCmdProgram, kCmdRead, kCmdSecurity}) {
            ui.log.clear();
            EXPECT_EQ(Run(cmd), -1) << cmd;
            if (*p.refusal) {
                EXPECT_TRUE(ui.LogHas(p.refusal)) << cmd << ui.LogText();
            }
        }
        EXPECT_EQ(board->Sock().chip->Array(), before) << "nothing is written";
        for (std::uint32_t f = 0; f < CurDev.Size; ++f) ASSERT_EQ(GetBufBit(f), 0) << "a refused read leaves the map";
    }
}

// Socket 5's chip has a cell that stays erased: programming (judged on
// socket 0) goes through, the verify fails socket 5 alone, at its fuse.
TEST_F(GangSerialRow, AStuckCellFailsOnlyItsSocketAtItsFuse) {
    struct Case {
        const char* device;
        std::uint32_t fuse;
    };
    for (const Case c : {Case{"ATF16V8C", 100}, Case{"ATF22V10C", 1000}, Case{"GAL16LV8D", 100}}) {
        SCOPED_TRACE(c.device);
        AttachGang(c.device);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        for (std::uint32_t f = 0; f < CurDev.Size; ++f) SetBufBit(f, 0);
        Stick(5, c.fuse);
        ui.log.clear();
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_TRUE(ui.LogHas("Program ok.")) << ui.LogText();
        for (int n = 0; n < kSockets; ++n)
            EXPECT_EQ(OpState.OpResult[static_cast<std::size_t>(n)], n == 5 ? -1 : 1) << n;
        EXPECT_EQ(ReadSocket(static_cast<int>(CurDev.Algo), 5, 3), -1);
        EXPECT_EQ(OpState.FailAddr, c.fuse);
        EXPECT_EQ(ReadSocket(static_cast<int>(CurDev.Algo), 4, 3), 1);
        EXPECT_FALSE(board->AnySupplyOn());
    }
}

// Yes to "Abort?" stops a program before the next pulse and a read after
// the fuses it has read: the rest of the map stays.
TEST_F(GangSerialRow, AnAbortStopsBeforeTheNextPulseAndAReadChangesOnlyWhatItRead) {
    for (const char* device : {"ATF16V8C", "ATF22V10B", "GAL16V8"}) {
        SCOPED_TRACE(device);
        AttachGang(device, 1);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        const auto erased = board->Sock().chip->Array();
        for (std::uint32_t f = 0; f < CurDev.Size; ++f) SetBufBit(f, 0);
        {
            AbortAt esc(1);
            EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
            EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
        }
        EXPECT_EQ(board->Sock().chip->Array(), erased) << "no row had its pulse";
        {
            AbortAt esc(50);
            EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
        }
        int ones = 0;
        for (std::uint32_t f = 0; f < CurDev.Size; ++f) ones += GetBufBit(f);
        EXPECT_GT(ones, 0) << "the fuses read took the chip's ones";
        EXPECT_LT(ones, static_cast<int>(CurDev.Size)) << "the fuses not read kept the map's zeros";
    }
}

// Each record's own pulses, as the trace shows them on pin 25: count and
// width of the program and erase pulses (ms).
TEST_F(GangSerialRow, EachRecordKeepsItsOwnPulses) {
    struct Case {
        const char* device;
        std::map<int, int> program, erase;
    };
    const Case cases[] = {
        // 33 rows and the architecture row of 10 ms; erase: three 50 ms
        // pulses, two clearing passes of 1 ms.
        {"ATF16V8", {{10, 34}}, {{50, 3}, {1, 68}}},
        // 20 ms, and once more on row 59; 200 ms erase, 1 ms clearing.
        {"ATF16V8C", {{20, 35}}, {{200, 3}, {1, 68}}},
        {"ATF16V8CZ", {{50, 35}}, {{200, 3}, {1, 68}}},
        // 45 rows and the architecture row; the clearing pulses are 1 us.
        {"ATF22V10B", {{10, 46}}, {{50, 3}}},
        // and row 59 for fuse 5892 (after every clearing walk too).
        {"ATF22V10C", {{5, 47}}, {{50, 3}, {5, 2}}},
        {"ATF22V10CQZ", {{20, 47}}, {{200, 3}, {20, 2}}},
        // 34 rows, then the row of used product terms.
        {"GAL16LV8D", {}, {}},
        // the table's 15 ms for code 2 of maker 143; a fixed 130 ms erase.
        {"GAL16V8", {{15, 34}}, {{130, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        AttachGang(c.device, 1);
        svVfyAfterPgm.Set(0);
        svEraseBeforePgm.Set(0);
        LoadPattern();
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        const int enable = std::string(c.device).find("22V10") != std::string::npos ? 15 : 33;
        auto program = Pulses(enable);
        trace->Clear();
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        auto erase = Pulses(enable);
        if (std::string(c.device) == "GAL16LV8D") {
            // The widths the signature codes: one program width for 35
            // rows, one erase pulse.
            ASSERT_EQ(program.size(), 1u);
            EXPECT_EQ(program.begin()->second, 35);
            ASSERT_EQ(erase.size(), 1u);
            EXPECT_EQ(erase.begin()->second, 1);
            continue;
        }
        EXPECT_EQ(program, c.program);
        EXPECT_EQ(erase, c.erase);
    }
}

// Record 230 erases with 350 ms pulses for every accepted name but
// "1F22V10B0" (here a signature row of zeros, nine bytes 00h). Record 247's
// variant 0 clears the user signature and fuse 5892 in the buffer before each
// operation, so the chip takes zeros there and a verify compares with zeros.
TEST_F(GangSerialRow, TheNameAndTheVariantChooseWidthsAndFuses) {
    AttachGang("ATF22V10B", 1);
    sim::AtfChipRow row = *sim::FindAtfChipRow("ATF22V10B");
    row.signature = "";
    board->InsertChip("ATF22V10B", sim::MakeAtfChip(row), "", 0);
    trace->Clear();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    const auto erase = Pulses(15);
    ASSERT_EQ(erase.size(), 1u);
    EXPECT_NEAR(erase.begin()->first, 350, 1);
    EXPECT_EQ(erase.begin()->second, 3);

    AttachGang("ATF22V10C", 1);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    SubAlgo = 0;
    FillMap(1);
    svVfyAfterPgm.Set(0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t f = 5828; f <= kConfigFuse; ++f) {
        EXPECT_EQ(GetBufBit(f), 0) << f;
        EXPECT_EQ(ChipFuse(f), 0) << f;
    }
    EXPECT_EQ(ChipFuse(5827), 1);
    FillMap(1);
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

// The 232 parts that program at 5 V raise VCC through channel 4 and
// register 25 (0, 1, 2); a code without a width refuses the operation that
// needs it.
TEST_F(GangSerialRow, TheCodedSignatureRaisesVccAndRefusesAMissingWidth) {
    AttachGang("GAL16LV8D", 1);
    LoadPattern();
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    // Channel 4 up to 3.9 V (5.0 V at the VCC pins), then register 25.
    std::vector<int> reg25;
    bool raised = false;
    for (const auto& e : trace->Events()) {
        if (e.kind == sim::TraceKind::Supply && e.a == 4 && e.b == 3900) raised = true;
        if (raised && e.kind == sim::TraceKind::Register && e.a == 25 && reg25.size() < 3) reg25.push_back(e.b);
    }
    EXPECT_EQ(reg25, (std::vector<int>{0, 1, 2}));

    struct Case {
        int programCode, eraseCode;
        int program, erase, read;
    };
    for (const Case c : {Case{14, 2, -1, 1, 1}, Case{15, 2, -1, 1, 1}, Case{3, 7, 1, -1, 1}}) {
        SCOPED_TRACE(c.programCode * 10 + c.eraseCode);
        sim::GalChipRow row = *sim::FindGalChipRow("GAL16LV8D");
        row.programCode = c.programCode;
        row.eraseCode = c.eraseCode;
        board->InsertChip("GAL16LV8D", sim::MakeGalChip(row), "", 0);
        ui.log.clear();
        EXPECT_EQ(Run(kCmdErase), c.erase) << ui.LogText();
        EXPECT_EQ(Run(kCmdProgram), c.program) << ui.LogText();
        EXPECT_EQ(Run(kCmdSecurity), c.program) << ui.LogText();
        EXPECT_EQ(Run(kCmdRead), c.read) << ui.LogText();
        if (c.program < 0) {
            EXPECT_TRUE(ui.LogHas(" Electronic ID Error")) << ui.LogText();
        }
    }
}

// A JEDEC file loaded and programmed comes back from the chip as the same
// file: the physical-order records and the JEDEC-order ones.
TEST_F(GangSerialRow, AJedecFileComesBackAsTheSameFile) {
    for (const char* device : {"ATF16V8C", "ATF22V10C", "GAL16LV8D"}) {
        SCOPED_TRACE(device);
        AttachGang(device, 1);
        ASSERT_EQ(Pattern(kConfigFuse), 0);
        ExpectFileComesBack(WriteJedec(), Pattern);
        if (HasFatalFailure()) return;
    }
}


}  // namespace
}  // namespace fennick::test
