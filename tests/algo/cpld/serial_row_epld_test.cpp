// The serial-row EPLDs (84 and 46 rows) on simulated programmers: the
// stand-in maps and the table layout, a JEDEC file through erase, program
// and read back on a parallel-port and a USB model, the bits without a fuse,
// security, a stuck cell, an abort, and the refusals of a missing, short or
// out-of-range table, an unknown variant and a package without pins, each
// before any supply is on.
#include "algo/cpld/serial_row_epld.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "../pld/pld_bench.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_file_device.h"
#include "core/data_file.h"
#include "engine/op_state.h"
#include "sim/chips/serial_row_epld.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

constexpr int kLpt = 0, kUsb = 4;

struct PartCase {
    const char* device;
    int algo, item, rows, bits;
};
const PartCase kParts[] = {
    {"SROW84-EPLD", 283, 207, 84, 255}, {"SROW84L-EPLD", 283, 208, 84, 255},   {"SROW46L-EPLD", 284, 209, 46, 132},
    {"SROW46-EPLD", 284, 209, 46, 132}, {"SROW46P28-EPLD", 284, 209, 46, 132},
};

// The table word of register bit j of row i, worked from the layouts.
std::uint32_t WordOf(int algo, int i, int j) {
    if (algo == 283) return static_cast<std::uint32_t>((i < 42 ? i + 10922 : i + 21845) - 43 * j);
    return static_cast<std::uint32_t>(i + 6026 - 46 * j);
}

class SerialRowEpld : public PldBench {
protected:
    void Attach(const PartCase& p, int model) {
        part = &p;
        PldBench::Attach(p.device, model);
        ASSERT_NE(ChipOf(), nullptr);
        table = StandInFuseTable(p.algo);
    }
    sim::SerialRowChip* ChipOf() { return dynamic_cast<sim::SerialRowChip*>(board->Sock().chip.get()); }
    std::int32_t FuseAt(int i, int j) const {
        const std::uint16_t w = table[WordOf(part->algo, i, j)];
        return w < (part->algo == 283 ? 60000 : 9000) ? w : -1;
    }
    // The data file with item n replaced by bytes (empty: no item).
    void ReplaceItem(int n, const std::vector<std::uint8_t>& bytes) {
        CloseDatFile();
        const std::string path = dir.path() + "/fq.dat";
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        const auto offset = static_cast<std::uint32_t>(file.size());
        file.insert(file.end(), bytes.begin(), bytes.end());
        const std::size_t at = 2 + 8 * static_cast<std::size_t>(n);
        const std::uint32_t entry[2] = {bytes.empty() ? 0u : offset, static_cast<std::uint32_t>(bytes.size())};
        for (int k = 0; k < 8; ++k)
            file[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(entry[k / 4] >> (8 * (k % 4)));
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    static std::vector<std::uint8_t> Bytes(const std::vector<std::uint16_t>& words) {
        std::vector<std::uint8_t> b;
        for (std::uint16_t w : words)
            b.push_back(static_cast<std::uint8_t>(w)), b.push_back(static_cast<std::uint8_t>(w >> 8));
        return b;
    }
    const PartCase* part = nullptr;
    std::vector<std::uint16_t> table;
};

TEST_F(SerialRowEpld, TheStandInMapsTakeEachFuseOnceInTheTableLayout) {
    for (int algo : {283, 284}) {
        const auto t = StandInFuseTable(algo);
        const int rows = algo == 283 ? 84 : 46, bits = algo == 283 ? 255 : 132;
        const std::uint32_t n = StandInFuseCount(algo);
        EXPECT_EQ(t.size(), algo == 283 ? 21929u : 6072u);
        std::set<std::uint32_t> seen;
        int none = 0;
        std::set<std::uint32_t> words;
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < bits; ++j) {
                EXPECT_TRUE(words.insert(WordOf(algo, i, j)).second)
                    << "two bits share table word " << WordOf(algo, i, j);
                const std::uint16_t w = t[WordOf(algo, i, j)];
                if (w >= (algo == 283 ? 60000 : 9000)) {
                    ++none;
                    continue;
                }
                EXPECT_LT(w, n);
                EXPECT_TRUE(seen.insert(w).second) << "fuse " << w << " twice";
            }
        EXPECT_EQ(seen.size(), n);
        EXPECT_EQ(static_cast<int>(n) + none, rows * bits);
    }
    EXPECT_EQ(StandInFuseCount(283), 21085u);
    EXPECT_EQ(StandInFuseCount(284), 5848u);
    // The security cells carry no fuse: 283 row 82 bit 254, the 46-row part's row 45.
    EXPECT_GE(StandInFuseTable(283)[WordOf(283, 82, 254)], 60000);
    EXPECT_GE(StandInFuseTable(284)[WordOf(284, 45, 7)], 9000);
    EXPECT_EQ(WordOf(283, 0, 254), 0u);
    EXPECT_EQ(WordOf(283, 83, 0), 21928u);
    // Gray-coded rows; the upper half of the 84 rows repeats them with bit 6.
    for (int i = 0; i < 48; ++i) EXPECT_EQ(GrayRowTbl[i], i ^ (i >> 1));
    EXPECT_EQ(GrayRowTbl[40] + 64, 124) << "the security row address is row 82's";
    EXPECT_EQ(GrayRowTbl[45], 59) << "and the 46-row part's is row 45's";
}

// A JEDEC file through erase, blank check, program and verify into the
// chip (every fuse in the cell its table names, the bits without a fuse left
// erased), read back into a cleared map and saved as the same file.
TEST_F(SerialRowEpld, AJedecFileRoundTripsOnBothTransports) {
    for (const PartCase& p : kParts)
        for (int model : {kLpt, kUsb}) {
            SCOPED_TRACE(std::string(p.device) + " on model " + std::to_string(model));
            Attach(p, model);
            EXPECT_EQ(Fuses(), StandInFuseCount(p.algo));
            const std::string in = WriteJedec();
            std::uint32_t sum = 0, blown = 0;
            ASSERT_EQ(LoadJedFile(in, CurFileDevice(), sum, blown), 1) << ui.LogText();
            ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
            ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
            ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
            ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
            for (int i = 0; i < p.rows; ++i)
                for (int j = 0; j < p.bits; ++j) {
                    const std::int32_t f = FuseAt(i, j);
                    ASSERT_EQ(ChipOf()->Cell(i, j), f < 0 ? 1 : GetBufBit(static_cast<std::uint32_t>(f)))
                        << "row " << i << " bit " << j;
                }
            EXPECT_EQ(Run(kCmdBlankCheck), -1) << "a programmed part is not blank";
            FillMap(1);
            ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
            const std::string out = dir.path() + "/out.jed";
            ASSERT_EQ(SaveJedFile(out, CurFileDevice(), ""), 1);
            EXPECT_EQ(FuseText(out), FuseText(in));
            EXPECT_TRUE(trace->Errors().empty());
        }
}

// Security: the 84-row part writes its cell and reads it back (a part that
// does not take it fails); the 46-row part writes it. A secured part reads
// all 0 and fails its verify; an erase frees it.
TEST_F(SerialRowEpld, SecurityTakesAndAnEraseFreesIt) {
    for (const PartCase* p : {&kParts[0], &kParts[3]}) {
        SCOPED_TRACE(p->device);
        Attach(*p, kLpt);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        FillMap(1);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_TRUE(ChipOf()->Secured());
        EXPECT_EQ(Run(kCmdVerify), -1);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_FALSE(ChipOf()->Secured());
        EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    }
    Attach(kParts[0], kLpt);
    ChipOf()->StickCell(82, 254);
    EXPECT_EQ(Run(kCmdSecurity), -1) << "the cell read back is not taken";
}

TEST_F(SerialRowEpld, AStuckCellFailsTheVerifyAtItsFuse) {
    for (const PartCase* p : {&kParts[0], &kParts[2]}) {
        SCOPED_TRACE(p->device);
        Attach(*p, kLpt);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        FillMap(0);
        ChipOf()->StickCell(5, 17);
        EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
        EXPECT_EQ(OpState.FailAddr, static_cast<std::uint32_t>(FuseAt(5, 17))) << ui.LogText();
    }
}

// Yes to "Abort?" while programming stops before the next row's pulse; while
// reading, the fuses not yet read keep the user's values.
TEST_F(SerialRowEpld, AnAbortStopsBeforeTheNextPulseAndAReadChangesOnlyWhatItRead) {
    Attach(kParts[2], kLpt);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    FillMap(0);
    {
        EscAtPercent esc(30);
        EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    }
    EXPECT_EQ(ChipOf()->Cell(0, 0), 0) << "the first row was written";
    EXPECT_EQ(ChipOf()->Cell(44, 0), 1) << "the last rows never had their pulse";
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    {
        EscAtPercent esc(30);
        EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
    }
    EXPECT_EQ(GetBufBit(static_cast<std::uint32_t>(FuseAt(0, 0))), 1) << "the first fuse was read";
    EXPECT_EQ(GetBufBit(static_cast<std::uint32_t>(FuseAt(44, 0))), 0) << "a fuse not read keeps its value";
}

// Every refusal comes before a supply is switched on.
TEST_F(SerialRowEpld, AnUnusableTableVariantOrPackageIsRefusedUnpowered) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> item;  // item 209 of the data file; empty: missing
        const char* text;
    };
    std::vector<std::uint16_t> outside = StandInFuseTable(284);
    outside[WordOf(284, 3, 3)] = 5848;  // one past the map
    const std::vector<Case> cases = {
        {"missing", {}, "(data item 209) is missing"},
        {"too short", std::vector<std::uint8_t>(12142, 0), "is too short"},
        {"fuse outside the map", Bytes(outside), "names fuse 5848"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Attach(kParts[3], kLpt);
        ReplaceItem(209, c.item);
        trace->Clear();
        for (int cmd : {kCmdBlankCheck, kCmdProgram, kCmdErase, kCmdSecurity}) {
            ui.log.clear();
            EXPECT_EQ(Run(cmd), -1) << cmd;
            EXPECT_TRUE(ui.LogHas(c.text)) << ui.LogText();
        }
        ExpectNothingSwitchedOn();
    }
    // A real table in the same layout serves: the stand-in's own words
    // without the mark run as any table would.
    Attach(kParts[3], kLpt);
    ReplaceItem(209, Bytes(StandInFuseTable(284)));
    FillMap(0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();

    Attach(kParts[0], kLpt);
    SubAlgo = 2;
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
    Attach(kParts[3], kLpt);
    CurDev.PinStyle = 95;  // DIP20
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_TRUE(ui.LogHas("No pin assignment")) << ui.LogText();
    ExpectNothingSwitchedOn();
}

// The port's steps in the trace: a row's bits, then its Gray-coded address,
// then a 10 ms pulse with program select high; the 84-row part's upper rows
// carry bit 6.
TEST_F(SerialRowEpld, EachRowGoesOutAsBitsThenItsGrayAddressThenOnePulse) {
    for (int model : {kLpt, kUsb}) {
        SCOPED_TRACE(model);
        Attach(kParts[0], model);
        FillMap(1);
        svVfyAfterPgm.Set(0);
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        // SubAlgo 0: data in 7, clock 8, program select 9, pulse 4.
        std::vector<int> addresses;
        std::vector<int> bits;
        int data = 0, clock = 0, sel = 0, pulse = 0, pulses = 0;
        std::uint64_t rose = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin) continue;
            if (e.a == 7) data = e.b;
            if (e.a == 9) sel = e.b;
            if (e.a == 8) {
                if (e.b == 1 && clock == 0) bits.push_back(data);
                clock = e.b;
            }
            if (e.a == 4 && e.b == 1) rose = e.timeUs, pulse = 1;
            if (e.a == 4 && e.b == 0 && pulse == 1 && sel == 1) {
                EXPECT_GE(e.timeUs - rose, 10000u);
                ++pulses;
                ASSERT_EQ(bits.size(), 262u) << "255 register bits and 7 address bits a row";
                int a = 0;
                for (std::size_t k = 255; k < 262; ++k) a = (a << 1) | bits[k];
                addresses.push_back(a);
                bits.clear();
            }
            if (e.a == 4) pulse = e.b;
        }
        ASSERT_EQ(pulses, 84);
        EXPECT_EQ(addresses[0], 0);
        EXPECT_EQ(addresses[3], 2);
        EXPECT_EQ(addresses[41], GrayRowTbl[41]);
        EXPECT_EQ(addresses[42], 64);
        EXPECT_EQ(addresses[83], GrayRowTbl[41] + 64);
    }
}

}  // namespace
}  // namespace fennick::test
