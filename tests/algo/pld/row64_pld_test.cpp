// The 16V8- and 20V8-type PLDs with 64-bit rows on simulated programmers
// with their chip model in the socket: a JEDEC file to the chip and back,
// security and the erase that frees it, a stuck cell, a refused
// identification, the user's break, the steps each part's identification
// asks for, the eight-socket form, and the row layouts.
#include "algo/pld/row64_pld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "algo/pld/gal_design.h"
#include "buffer/data_files.h"
#include "buffer/jedec.h"
#include "catalogue/current_file_device.h"
#include "core/op_inputs.h"
#include "core/progress.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/connection.h"
#include "hw/family_bench.h"
#include "algo/pld/pld_bench.h"
#include "hw/hw_func.h"
#include "hw/service/vector_runner.h"
#include "sim/chips/word_row_pld.h"
#include "sim/trace.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

struct Cell {
    int row, cell;
};

// Where each fuse of the map lies in the chip: word m, bit b of a row shows
// cell 8b + 7 - m.
std::map<int, Cell> CellsOf(int algo) {
    std::map<int, Cell> m;
    for (int i = 0; i < Row64WalkRows(algo); ++i) {
        const int row = Row64WalkRow(algo, i);
        for (int w = 0; w < Row64Words(algo, row); ++w)
            for (int b = 0; b < 8; ++b)
                if (const int f = Row64ReadFuse(algo, row, w, b); f >= 0) m[f] = {row, 8 * b + 7 - w};
    }
    return m;
}

int Pattern(std::uint32_t n) { return SeededFuse(n, 3); }

using Row64AbortAt = EscFromPercent;

class Row64Bench : public PldBench {
protected:
    void Attach(const char* device, int model, int sockets = 1) {
        const DeviceEntry* dev = FindDeviceOn(device, model);
        ASSERT_NE(dev, nullptr) << device;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        if (sockets > 1) GangIdx = sockets - 1;
        svBlankBeforePgm.Set(0);
        algo = static_cast<int>(dev->Algo);
        fuses = static_cast<std::uint32_t>(Row64FuseCount(algo));
        cells = CellsOf(algo);
        for (int n = 0; n < sockets; ++n) ASSERT_NE(board->Sock(n).chip, nullptr) << n;
    }
    int ChipFuse(std::uint32_t n, int socket = 0) {
        const Cell c = cells.at(static_cast<int>(n));
        return (board->Sock(socket).chip->Array()[sim::Row64CellByte(c.row, c.cell)] >> (c.cell % 8)) & 1;
    }
    bool Secured(int socket = 0) { return board->Sock(socket).chip->Array()[sim::kRow64SecurityByte] != 0xFF; }
    void Fill(int (*f)(std::uint32_t)) {
        for (std::uint32_t n = 0; n < fuses; ++n) SetBufBit(n, f(n));
    }
    bool ChipErased(int socket = 0) {
        const auto& a = board->Sock(socket).chip->Array();
        return std::all_of(a.begin(), a.end(), [](std::uint8_t b) { return b == 0xFF; });
    }
    std::string WriteJedec() {
        return WriteJedecFile(dir.path() + "/in.jed", {CurFileDevice().pinCount, fuses}, Pattern);
    }

    // The strobe pulses of the trace: the mode value at the rising edge and
    // the width.
    std::vector<std::pair<int, std::uint64_t>> Pulses(int strobe, const std::array<int, 4>& mode) {
        std::vector<std::pair<int, std::uint64_t>> out;
        std::array<int, 4> level{};
        int value = 0;
        std::uint64_t rose = 0;
        bool high = false;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin) continue;
            for (std::size_t i = 0; i < 4; ++i)
                if (e.a == mode[i]) level[i] = e.b == 1;
            if (e.a != strobe) continue;
            if (e.b == 1 && !high) {
                rose = e.timeUs;
                value = level[0] | level[1] << 1 | level[2] << 2 | level[3] << 3;
            }
            if (e.b == 0 && high) out.push_back({value, e.timeUs - rose});
            high = e.b == 1;
        }
        return out;
    }

    int algo = 0;
    std::uint32_t fuses = 0;
    std::map<int, Cell> cells;
};

struct Row64Case {
    const char* device;
    int model;
};

class Row64RoundTrip : public Row64Bench, public ::testing::WithParamInterface<Row64Case> {};

TEST_P(Row64RoundTrip, AJedecFileGoesToTheChipAndBackAndSecurityHoldsUntilErased) {
    Attach(GetParam().device, GetParam().model);
    const std::string in = WriteJedec();
    std::uint32_t sum = 0, blown = 0;
    ASSERT_EQ(LoadJedFile(in, CurFileDevice(), sum, blown), 1) << ui.LogText();
    std::vector<int> map(fuses);
    for (std::uint32_t n = 0; n < fuses; ++n) map[n] = GetBufBit(n);

    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t n = 0; n < fuses; ++n) ASSERT_EQ(ChipFuse(n), map[n]) << "chip fuse " << n;

    Fill([](std::uint32_t) { return 0; });
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t n = 0; n < fuses; ++n) ASSERT_EQ(GetBufBit(n), map[n]) << "read fuse " << n;
    const std::string out = dir.path() + "/out.jed";
    ASSERT_EQ(SaveJedFile(out, CurFileDevice(), ""), 1);
    EXPECT_EQ(FuseText(out), FuseText(in)) << "the saved fuse map is the loaded one";

    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();  // with its check: the array reads all ones
    EXPECT_TRUE(Secured());
    EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part does not verify";
    Fill([](std::uint32_t) { return 0; });
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const std::uint32_t array = algo == 207 ? 2048 : 2560;
    for (std::uint32_t n = 0; n < array; ++n) ASSERT_EQ(GetBufBit(n), 1) << "a secured array reads 1 at " << n;
    EXPECT_EQ(GetBufBit(array + 8), map[array + 8]) << "the user signature stays readable";

    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_FALSE(Secured()) << "the erase frees it";
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    EXPECT_TRUE(ChipErased());
    EXPECT_TRUE(trace->Errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Devices, Row64RoundTrip,
                         ::testing::Values(Row64Case{"PALCE16V8", 0}, Row64Case{"PALCE16V8", 8},
                                           Row64Case{"PALCE16V8Z", 4}, Row64Case{"PALCE20V8", 8},
                                           Row64Case{"PALCE20V8(PLCC28)", 4}, Row64Case{"PALCE20V8Z", 0},
                                           Row64Case{"PALCE16V8", 1}, Row64Case{"PALCE20V8", 1}),
                         [](const auto& info) {
                             std::string n =
                                 std::string(info.param.device) + "_model" + std::to_string(info.param.model);
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST_F(Row64Bench, AStuckCellFailsTheVerifyAtItsFuse) {
    for (const auto& [device, fuse] : {std::pair{"PALCE16V8", 1093u}, std::pair{"PALCE20V8", 2559u}}) {
        Attach(device, 8);
        const Cell c = cells.at(static_cast<int>(fuse));
        faults->stuckBitAddr = static_cast<std::uint32_t>(sim::Row64CellByte(c.row, c.cell));
        faults->stuckBitMask = static_cast<std::uint8_t>(1u << (c.cell % 8));
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        for (std::uint32_t n = 0; n < fuses; ++n) SetBufBit(n, n == fuse ? 0 : 1);
        EXPECT_EQ(Run(kCmdProgram), -1) << device << ": the verify after programming finds it";
        EXPECT_EQ(OpState.FailAddr, fuse) << device;
    }
}

TEST_F(Row64Bench, AnotherIdentificationIsRefusedAndTheMapStaysAsItWas) {
    for (const char* device : {"PALCE16V8", "PALCE20V8"}) {
        Attach(device, 0);
        faults->wrongId = true;
        Fill([](std::uint32_t n) { return static_cast<int>(n % 3 == 0); });
        for (int cmd : {kCmdRead, kCmdVerify, kCmdProgram, kCmdErase, kCmdSecurity}) {
            ui.log.clear();
            EXPECT_EQ(Run(cmd), -1) << device << " " << cmd;
            EXPECT_TRUE(ui.LogHas("Incorrect device ID.")) << ui.LogText();
        }
        for (std::uint32_t n = 0; n < fuses; ++n) ASSERT_EQ(GetBufBit(n), n % 3 == 0 ? 1 : 0) << n;
        EXPECT_TRUE(ChipErased());
    }
}

TEST_F(Row64Bench, APackageWithoutAPinMapIsRefusedBeforeAnySupply) {
    Attach("PALCE20V8", 0);
    CurDev.PinStyle = 4;  // a 20-pin package
    trace->Clear();
    EXPECT_EQ(RdRow64_208(2), -1);
    EXPECT_EQ(PgmRow64_208(), -1);
    CurDev.PinStyle = 6;  // and the 20-pin record in a 24-pin one
    EXPECT_EQ(EraRow64_207(), -1);
    EXPECT_TRUE(ui.LogHas("No pin assignment for 64-bit-row PLD")) << ui.LogText();
    for (const auto& e : trace->Events()) ASSERT_NE(e.kind, sim::TraceKind::Supply) << "a supply was switched";
}

class Row64Break : public Row64Bench, public ::testing::WithParamInterface<Row64Case> {};

TEST_P(Row64Break, AnAbortStopsBeforeTheNextPulseAndAReadChangesOnlyWhatItRead) {
    Attach(GetParam().device, GetParam().model);
    const int last = algo == 207 ? 31 : 39;  // the last array row
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    Fill([](std::uint32_t) { return 0; });
    {
        Row64AbortAt esc(30);
        EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    }
    EXPECT_EQ(ChipFuse(0), 0) << "row 0 had its pulse";
    EXPECT_EQ(ChipFuse(static_cast<std::uint32_t>(last)), 1) << "the last array row never had its pulse";
    EXPECT_EQ(ChipFuse(fuses - 1), 1);

    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();  // every fuse 0 on the chip
    Fill([](std::uint32_t) { return 1; });
    {
        Row64AbortAt esc(30);
        EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
        EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
    }
    EXPECT_EQ(GetBufBit(0), 0) << "row 0 was read";
    EXPECT_EQ(GetBufBit(static_cast<std::uint32_t>(last)), 1) << "the last array row was not: the map keeps it";
    EXPECT_EQ(GetBufBit(fuses - 1), 1);
}

INSTANTIATE_TEST_SUITE_P(Models, Row64Break,
                         ::testing::Values(Row64Case{"PALCE16V8", 0}, Row64Case{"PALCE20V8", 8},
                                           Row64Case{"PALCE16V8", 3}),
                         [](const auto& info) {
                             std::string n =
                                 std::string(info.param.device) + "_model" + std::to_string(info.param.model);
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// Each part's own steps on each transport, from the trace: the strobe
// pulses of an erase (three long pairs for the 13.5 V 20-pin part), the
// rows of a program (row 57 only with SubAlgo 1 on the 20-pin parts), and
// the 24/28-pin parts' identification with the shift-data pin raised.
TEST_F(Row64Bench, EachPartKeepsItsOwnPulsesOnEveryTransport) {
    using Pulse = std::pair<int, std::uint64_t>;
    const std::vector<Pulse> longErase = {{14, 250000}, {0, 100000}, {14, 250000},
                                          {0, 100000},  {14, 250000}, {0, 100000}};
    struct Case {
        const char* device;
        int model;
        int strobe;
        std::array<int, 4> mode;
        std::vector<Pulse> erase;
        std::size_t programPulses;
    };
    const std::array<int, 4> m207{18, 19, 20, 21}, mGang{18, 19, 1, 21}, m208{16, 17, 18, 19};
    const Case cases[] = {
        {"PALCE16V8", 0, 22, m207, longErase, 38},          {"PALCE16V8", 8, 22, m207, longErase, 38},
        {"PALCE16V8Z", 4, 22, m207, {{0, 100000}}, 39},     {"PALCE16V8Z", 3, 22, mGang, {{0, 100000}}, 39},
        {"PALCE20V8", 0, 20, m208, {{0, 100000}}, 46},      {"PALCE20V8", 8, 20, m208, {{0, 100000}}, 46},
        {"PALCE16V8", 3, 22, mGang, longErase, 38},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " model " + std::to_string(c.model));
        Attach(c.device, c.model);
        trace->Clear();
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        const auto erase = Pulses(c.strobe, c.mode);
        ASSERT_EQ(erase.size(), c.erase.size());
        for (std::size_t i = 0; i < erase.size(); ++i) {
            EXPECT_EQ(erase[i].first, c.erase[i].first) << i;
            EXPECT_GE(erase[i].second, c.erase[i].second) << i;
            EXPECT_LT(erase[i].second, c.erase[i].second + 5000) << i;
        }
        Fill(Pattern);
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        const auto pulses = Pulses(c.strobe, c.mode);
        EXPECT_EQ(pulses.size(), c.programPulses);
        // The parallel-port models take a little longer than asked for.
        for (const Pulse& p : pulses) {
            EXPECT_EQ(p.first, 3);
            EXPECT_GE(p.second, 50000u);
            EXPECT_LT(p.second, 55000u);
        }
        if (c.programPulses == 39) {
            // Row 57: flag k (shifted from flag 63 down) is 1 when a fuse of term k is.
            const auto& a = board->Sock().chip->Array();
            for (int j = 0; j < 64; ++j) {
                int used = 0;
                for (int f = 0; f < 32; ++f) used |= Pattern(static_cast<std::uint32_t>((63 - j) * 32 + f));
                ASSERT_EQ((a[sim::Row64CellByte(57, j)] >> (j % 8)) & 1, used) << "row 57 cell " << j;
            }
        }
    }
    // The 24-pin part's identification: shift data (pin 14) at 9.2 V, no row addressed first.
    Attach("PALCE20V8", 0);
    trace->Clear();
    InitOpState();
    OpState.VCCV = 50;
    ASSERT_EQ(RdRow64_208(0), 1) << ui.LogText();
    bool raised = false;
    int clocksBefore = 0;
    for (const auto& e : trace->Events()) {
        if (e.kind == sim::TraceKind::Switch && e.a == 14 && e.b == 1) raised = true;
        if (!raised && e.kind == sim::TraceKind::Pin && e.a == 13 && e.b == 1) ++clocksBefore;
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(clocksBefore, 0);
}

// Every read bit and every shifted place lands on a fuse of the map; the
// read covers each fuse once, programming each once apart from the stated
// copies of the architecture rows; a read cell is the cell its fuse was
// shifted into.
TEST(Row64Layout, ReadAndProgramCoverTheFuseMap) {
    for (const int algo : {207, 208}) {
        const int fuses = Row64FuseCount(algo);
        const int inputs = algo == 207 ? 32 : 40;
        std::vector<int> read(static_cast<std::size_t>(fuses), 0), shifted(read);
        ASSERT_EQ(Row64WalkRows(algo), inputs + 6);
        for (int i = 0; i < Row64WalkRows(algo); ++i) {
            const int row = Row64WalkRow(algo, i);
            for (int w = 0; w < Row64Words(algo, row); ++w)
                for (int b = 0; b < 8; ++b) {
                    const int f = Row64ReadFuse(algo, row, w, b);
                    if (f < 0) continue;
                    ASSERT_LT(f, fuses) << row << " " << w << " " << b;
                    ++read[static_cast<std::size_t>(f)];
                    EXPECT_EQ(Row64ShiftFuse(algo, row, 8 * b + 7 - w), f) << algo << " row " << row;
                }
            for (int j = 0; j < 64; ++j) {
                const int f = Row64ShiftFuse(algo, row, j);
                ASSERT_GE(f, 0);
                ASSERT_LT(f, fuses) << row << " " << j;
                ++shifted[static_cast<std::size_t>(f)];
            }
        }
        const int xorFirst = 64 * inputs, sig = xorFirst + 8, ac1 = sig + 64, ptd = ac1 + 8, syn = ptd + 64;
        for (int n = 0; n < fuses; ++n) {
            ASSERT_EQ(read[static_cast<std::size_t>(n)], 1) << algo << " read fuse " << n;
            int copies = 1;
            if ((n >= xorFirst && n < sig) || (n > ac1 && n < ptd) || n == syn + 1) copies = 8;
            if (n == ac1) copies = 8 + 56;
            if (n == syn) copies = 8 + 56;
            ASSERT_EQ(shifted[static_cast<std::size_t>(n)], copies) << algo << " shifted fuse " << n;
        }
    }
    // Worked by hand from the layout tables.
    EXPECT_EQ(Row64ReadFuse(207, 5, 2, 3), 1093);  // (7 - 3) * 256 + 32 * 2 + 5
    EXPECT_EQ(Row64ShiftFuse(207, 5, 0), 2021);    // (63 - 0) * 32 + 5
    EXPECT_EQ(Row64ShiftFuse(207, 32, 0), 2063);
    EXPECT_EQ(Row64ReadFuse(207, 33, 0, 0), 2135);
    EXPECT_EQ(Row64ReadFuse(207, 60, 0, 7), 2048);
    EXPECT_EQ(Row64ReadFuse(207, 62, 0, 6), -1) << "row 62 judges bit 7 only";
    EXPECT_EQ(Row64ShiftFuse(207, 63, 55), 2192);
    EXPECT_EQ(Row64ReadFuse(208, 39, 7, 0), 2559);  // 7 * 320 + 40 * 7 + 39
    EXPECT_EQ(Row64ReadFuse(208, 41, 3, 2), 2660);  // 2647 + 16 - 3
    EXPECT_EQ(Row64ShiftFuse(208, 62, 0), 2632);
    EXPECT_EQ(Row64ShiftFuse(208, 61, 63), 2632);
    EXPECT_EQ(Row64WalkRow(208, 42), 60);
}

// Eight sockets: one pass writes every chip, each reads back alone, and a
// cell stuck in socket 5's chip fails that socket alone, at its fuse.
TEST_F(Row64Bench, EverySocketTakesTheMapAndAStuckCellFailsOnlyItsSocket) {
    Attach("PALCE16V8", 3, 8);
    Fill(Pattern);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (int n = 0; n < 8; ++n) {
        for (std::uint32_t f = 0; f < fuses; ++f) ASSERT_EQ(ChipFuse(f, n), Pattern(f)) << "socket " << n << " fuse " << f;
        EXPECT_EQ(OpState.OpResult[static_cast<std::size_t>(n)], 1) << n;
    }
    Fill([](std::uint32_t) { return 0; });
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t f = 0; f < fuses; ++f) ASSERT_EQ(GetBufBit(f), Pattern(f)) << f;

    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    for (int n = 0; n < 8; ++n) EXPECT_TRUE(ChipErased(n)) << n;
    const Cell c = cells.at(1093);
    dynamic_cast<sim::WordRowChip&>(*board->Sock(5).chip).StickCell(c.row, c.cell);
    for (std::uint32_t f = 0; f < fuses; ++f) SetBufBit(f, f == 1093 ? 0 : 1);
    EXPECT_EQ(Run(kCmdProgram), -1);
    for (int n = 0; n < 8; ++n) EXPECT_EQ(OpState.OpResult[static_cast<std::size_t>(n)], n == 5 ? -1 : 1) << n;
    InitOpState();
    OpState.VCCV = 50;
    OpState.SocketNo = 5;
    EXPECT_EQ(RdRow64Gang_207(3), -1);
    EXPECT_EQ(OpState.FailAddr, 1093u);
    OpState.SocketNo = 4;
    EXPECT_EQ(RdRow64Gang_207(3), 1) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());

    faults->wrongId = true;
    ui.log.clear();
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_TRUE(ui.LogHas(" Incorrect device ID")) << ui.LogText();
}

// A programmed 20-pin part works as the logic of its file: Auto ends with
// the file's vectors passing, and a line the design does not meet fails
// there.
class Row64Vectors : public Row64Bench, public ::testing::WithParamInterface<int> {};

TEST_P(Row64Vectors, TheProgrammedPartPassesItsVectorsAndAWrongLineFails) {
    VectorBuf.clear();
    Attach("PALCE16V8", GetParam());
    svVectorVcc.Set(50);
    svVectorZ.Set(0);
    svVectorPull.Set(0);
    svVectorDelay.Set(0);
    auto load = [&](const std::vector<std::string>& vectors) {
        const std::string path = dir.path() + "/design.jed";
        std::ofstream(path, std::ios::binary) << gal_design::Jedec(vectors);
        std::uint32_t sum = 0, blown = 0;
        ASSERT_EQ(LoadJedFile(path, CurFileDevice(), sum, blown), 1) << ui.LogText();
    };
    load(gal_design::Vectors());
    AutoMask.Set(kAutoErase | kAutoProgram | kAutoVerify | kAutoVectorTest);
    EXPECT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Vector test pass. Vcc = 5.0V")) << ui.LogText();

    auto wrong = gal_design::Vectors();
    wrong[2][2] = '1';  // pin 3 high: the AND on pin 19 goes high where L is expected
    load(wrong);
    ASSERT_EQ(ConnectProgrammer(kConnectCheck), 1) << ui.LogText();
    int failLine = 0;
    EXPECT_EQ(VectorTest(50, failLine), -1);
    EXPECT_EQ(failLine, 3);
    EXPECT_FALSE(board->AnySupplyOn());
    EXPECT_TRUE(trace->Errors().empty());
    VectorBuf.clear();
}

INSTANTIATE_TEST_SUITE_P(Models, Row64Vectors, ::testing::Values(0, 8));

}  // namespace
}  // namespace fennick::test
