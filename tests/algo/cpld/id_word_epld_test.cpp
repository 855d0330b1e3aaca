// Parallel EPLDs with identity words: the block tables (parser and the
// shipped stand-ins against their block figures), and the parts on
// simulated programmers: round trip, blank, stuck cell, identity and
// security refusals, the skip list, compare lines, abort, the refusals
// before any supply, the masked checksum, and record 252 by its registers.
#include "algo/cpld/id_word_epld.h"

#include <gmock/gmock.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "buffer/checksums.h"
#include "core/data_file.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"

namespace fennick::test {
namespace {

TEST(IdWordEpldBlocks, ParsesBlocksAndRefusesAnUnendedTable) {
    const std::vector<std::uint16_t> two = {0x000F, 1, 2, 0xFFFF, 0x0003, 5, 0xFFFE, 0x1234};
    const auto blocks = ParseEpldBlocks(two);
    ASSERT_TRUE(blocks);
    ASSERT_EQ(blocks->size(), 2u);
    EXPECT_EQ((*blocks)[0].filter, 0x000F);
    EXPECT_THAT((*blocks)[0].cells, ::testing::ElementsAre(1, 2));
    EXPECT_EQ((*blocks)[1].filter, 0x0003);
    EXPECT_THAT((*blocks)[1].cells, ::testing::ElementsAre(5));
    EXPECT_FALSE(ParseEpldBlocks(std::vector<std::uint16_t>{0x000F, 1, 2}));
    EXPECT_FALSE(ParseEpldBlocks(std::vector<std::uint16_t>{}));
    // No terminator within 65,535 words.
    std::vector<std::uint16_t> endless(70000, 7);
    endless.back() = 0xFFFE;
    EXPECT_FALSE(ParseEpldBlocks(endless));
}

// The block figures of each table: filter, count, first and last address.
struct Figure {
    std::uint16_t filter;
    std::size_t count;
    std::uint16_t first, last;
};
struct TableCase {
    int table;
    std::vector<Figure> blocks;
    std::vector<std::uint16_t> keepOut;  // identity and security words
};
const std::vector<std::uint16_t> kIds250 = {0x463, 0x4E3, 0x462, 0x4E2, 0x464, 0x4E4, 0x468, 0x4E8};

class IdWordEpldTables : public FamilyBench {};

// Every shipped table is a stand-in with the block figures of its record,
// ascending within each block, each cell once, clear of the identity words.
TEST_F(IdWordEpldTables, StandInsHaveTheRecordsFigures) {
    auto ids = [](std::vector<std::uint16_t> more) {
        auto v = kIds250;
        v.insert(v.end(), more.begin(), more.end());
        return v;
    };
    const std::vector<TableCase> cases = {
        {0, {{0x000F, 4017, 0x0018, 0x3EF7}}, ids({0x5E2, 0x5E8, 0xBE2, 0xBE8})},
        {1,
         {{0x003F, 4428, 0x0018, 0x76F4}, {0x003C, 1000, 0x0000, 0x17EB}, {0x0003, 324, 0x2035, 0x76F7}},
         ids({0x5E2, 0x5E8, 0xA62, 0xA68})},
        {2,
         {{0x00FF, 4758, 0x0018, 0x7EF4}, {0x00FC, 1038, 0x0000, 0x17EB}, {0x0003, 426, 0x005D, 0x7EF7}},
         ids({0x5E2, 0x5E8, 0xA62, 0xA68})},
        {3,
         {{0x0FFF, 6318, 0x0018, 0xBEF4}, {0x0FFC, 986, 0x0000, 0x17EB}, {0x0003, 594, 0x2835, 0xBEF7}},
         ids({0x5E2, 0x5E8, 0xA62, 0xA68})},
        {4,
         {{0x000F, 4119, 0x0000, 0x3E34}, {0x001F, 490, 0x2060, 0x3E26}, {0x0008, 1, 0x05EB, 0x05EB}},
         {0x462, 0x463, 0x464, 0x468}},
        {5,
         {{0x00C3, 3, 0x0000, 0x0002},
          {0x00D3, 4, 0x0003, 0x0006},
          {0x00DB, 16, 0x0007, 0x0086},
          {0x00FB, 5, 0x0087, 0x00C3},
          {0x00FF, 5256, 0x00C4, 0x3F54},
          {0x0080, 1612, 0x8440, 0xBF6B}},
         {0x7C7, 0x7C6, 0x8000, 0xBFFF}},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_TRUE(IsStandIn(ReadDatItem(kEpldCellListItem + c.table)));
        const auto blocks = LoadEpldBlocks(c.table);
        ASSERT_TRUE(blocks);
        ASSERT_EQ(blocks->size(), c.blocks.size());
        std::set<std::uint16_t> seen;
        for (std::size_t b = 0; b < c.blocks.size(); ++b) {
            const EpldBlock& k = (*blocks)[b];
            EXPECT_EQ(k.filter, c.blocks[b].filter);
            ASSERT_EQ(k.cells.size(), c.blocks[b].count);
            EXPECT_EQ(k.cells.front(), c.blocks[b].first);
            EXPECT_EQ(k.cells.back(), c.blocks[b].last);
            EXPECT_TRUE(std::is_sorted(k.cells.begin(), k.cells.end()));
            for (std::uint16_t a : k.cells) EXPECT_TRUE(seen.insert(a).second) << "cell " << a << " twice";
        }
        for (std::uint16_t a : c.keepOut)
            if (!(c.table == 4 && a == 0x5EB)) {
                EXPECT_FALSE(seen.count(a)) << "identity word " << a;
            }
    }
    // The first kind's skip list lies in its table, in list order.
    const auto t0 = LoadEpldBlocks(0);
    ASSERT_TRUE(t0);
    for (std::uint16_t a : {0x08E0, 0x08E1, 0x08E2, 0x08E3, 0x08E4, 0x08E8, 0x08E9, 0x08EA, 0x08EB})
        EXPECT_TRUE(std::binary_search((*t0)[0].cells.begin(), (*t0)[0].cells.end(), a)) << a;
}

// A chip of the family on a simulated programmer, with its table at hand.
class IdWordEpldBench : public FamilyBench {
protected:
    void Attach(const char* device, int model, bool withChip = true) {
        const DeviceEntry* dev = FindDevice(device);
        ASSERT_NE(dev, nullptr) << device;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        if (withChip) {
            ASSERT_NE(board->Sock().chip, nullptr);
        }
        svInsertTest.Set(0);
        svBlankBeforePgm.Set(0);
        svEraseBeforePgm.Set(0);
        wide = dev->SubAlgo == 3;
        auto blocks = LoadEpldBlocks(dev->SubAlgo);
        ASSERT_TRUE(blocks);
        table = *blocks;
    }
    static std::uint32_t Pattern(std::uint32_t a) { return (a * 37u) ^ (a >> 3) ^ 0x5A5; }
    void FillPattern() {
        for (std::uint32_t a = 0; a < 0x10000; ++a) {
            SetBufByte(a, static_cast<std::uint8_t>(Pattern(a)));
            if (wide) SetBufByte(0x10000 + a, static_cast<std::uint8_t>(0xF0 | ((Pattern(a) >> 8) & 0xF)));
        }
    }
    std::uint32_t ChipCell(std::uint32_t a) {
        std::uint32_t v = Chip()[a];
        if (wide) v |= (Chip()[0x10000 + a] & 0x0Fu) << 8;
        return v;
    }
    std::uint32_t BufCell(std::uint32_t a) {
        std::uint32_t v = GetBufByte(a);
        if (wide) v |= (GetBufByte(0x10000 + a) & 0x0Fu) << 8;
        return v;
    }
    void ExpectNothingOn() const {
        for (const auto& e : trace->Events())
            EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched on: " << e.text << " " << e.a;
    }
    std::vector<EpldBlock> table;
    bool wide = false;
};

struct ChipCase {
    const char* device;
    int model;
};

class IdWordEpldChip : public IdWordEpldBench, public ::testing::WithParamInterface<ChipCase> {};

// Blank, program and verify; the chip holds the filtered bits of every
// cell of the table; a read into a cleared buffer gives them back, the
// other bits as the buffer had them; the part is no longer blank.
TEST_P(IdWordEpldChip, RoundTrip) {
    Attach(GetParam().device, GetParam().model);
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    FillPattern();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    // The first kind leaves its nine skip-list cells alone.
    const bool skips = std::string(GetParam().device) == "EPLD250-0";
    const auto skipped = [&](std::uint16_t a) { return skips && a >= 0x08E0 && a <= 0x08EB && a != 0x08E5 && a != 0x08E6 && a != 0x08E7; };
    std::size_t wrong = 0;
    for (const EpldBlock& b : table)
        for (std::uint16_t a : b.cells)
            if (skipped(a) ? Chip()[a] != 0xFF : (ChipCell(a) & b.filter) != (Pattern(a) & b.filter)) ++wrong;
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    FillBuf(0, 0x1FFFF, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (const EpldBlock& b : table)
        for (std::uint16_t a : b.cells)
            if (skipped(a) ? BufCell(a) != 0
                           : (BufCell(a) & b.filter) != (ChipCell(a) & b.filter) || (BufCell(a) & ~b.filter & 0xFFF) != 0)
                ++wrong;
    EXPECT_EQ(wrong, 0u);
    if (wide) {
        EXPECT_EQ(GetBufByte(0x10000 + table[0].cells[5]) & 0xF0, 0xF0) << "read stores 0xF0 | bits 8-11";
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, IdWordEpldChip,
                         ::testing::Values(ChipCase{"EPLD250-0", 0}, ChipCase{"EPLD250-0", 8}, ChipCase{"EPLD250-1", 0},
                                           ChipCase{"EPLD250-2", 4}, ChipCase{"EPLD250-3", 0},
                                           ChipCase{"EPLD250-3", 8}, ChipCase{"EPLD251", 0}, ChipCase{"EPLD251", 8}),
                         [](const auto& info) {
                             std::string n = std::string(info.param.device) + "_model" +
                                             std::to_string(info.param.model);
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

class IdWordEpldFaults : public IdWordEpldBench, public ::testing::WithParamInterface<int> {};

// A stuck bit in a cell of the table fails every pass; the failing cell is
// named.
TEST_P(IdWordEpldFaults, StuckCellFailsAtItsAddress) {
    Attach("EPLD251", GetParam());
    const std::uint16_t cell = table[0].cells[100];
    faults->stuckBitAddr = cell;
    faults->stuckBitMask = 0x01;
    FillBuf(0, 0xFFFF, 0xF0);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(OpState.FailAddr, cell);
    EXPECT_EQ(Chip()[table[0].cells[99]] & 0x0F, 0) << "the cells before it were programmed";
}

// Security programs the security cells: every operation then refuses the
// part, before a single cell.
TEST_P(IdWordEpldFaults, SecuredPartIsRefused) {
    for (const char* device : {"EPLD250-0", "EPLD251"}) {
        SCOPED_TRACE(device);
        Attach(device, GetParam());
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        const std::vector<std::uint8_t> before = Chip();
        FillBuf(0, 0xFFFF, 0);
        for (int cmd : {kCmdRead, kCmdBlankCheck, kCmdProgram, kCmdVerify}) {
            ui.log.clear();
            EXPECT_EQ(Run(cmd), -1);
            EXPECT_TRUE(ui.LogHas("Device is secured.")) << ui.LogText();
        }
        EXPECT_EQ(Chip(), before);
        EXPECT_EQ(GetBufByte(table[0].cells[0]), 0) << "a refused read leaves the buffer alone";
    }
}

INSTANTIATE_TEST_SUITE_P(Models, IdWordEpldFaults, ::testing::Values(0, 8),
                         [](const auto& info) { return "Model" + std::to_string(info.param); });

// Identity words: another manufacturer or product is refused before any
// cell; the alternative product words of the first kind take the skip list
// in.
TEST_F(IdWordEpldBench, IdentityWordsDecide) {
    struct Case {
        std::uint16_t address;
        std::uint8_t value;
        const char* text;
    };
    for (const Case c : {Case{0x463, 0xFD, "-Manufacturer's Code Error!"}, Case{0x4E4, 0xF0, "-Product Code Error!"}}) {
        SCOPED_TRACE(c.text);
        Attach("EPLD250-0", 0);
        Chip()[c.address] = c.value;
        const std::vector<std::uint8_t> before = Chip();
        FillBuf(0, 0xFFFF, 0);
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_TRUE(ui.LogHas(c.text)) << ui.LogText();
        EXPECT_EQ(Chip(), before);
    }
    // Product words 6, 6, 0, 0: the skip-list cells are programmed too.
    Attach("EPLD250-0", 0);
    for (auto [a, v] : {std::pair{0x464, 0xF6}, {0x4E4, 0xF6}, {0x468, 0xF0}, {0x4E8, 0xF0}}) Chip()[a] = static_cast<std::uint8_t>(v);
    FillBuf(0, 0xFFFF, 0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x08E0] & 0x0F, 0);
    EXPECT_EQ(Chip()[0x08EB] & 0x0F, 0);
    EXPECT_EQ(Chip()[0x08E0] & 0xF0, 0xF0) << "bits outside the filter stay";
}

// The mode each power-up latches: record 251 checks its identity in mode 12
// and reads in mode 13; record 250 does both in mode 13.
TEST_F(IdWordEpldBench, IdentityCheckLatchesTheRecordsMode) {
    struct Case {
        const char* device;
        std::array<int, 4> modePins;
        int strobe;
        std::vector<int> modes;
    };
    for (const Case& c : {Case{"EPLD251", {7, 8, 10, 15}, 34, {12, 13}}, Case{"EPLD250-0", {6, 9, 4, 5}, 46, {13, 13}}}) {
        SCOPED_TRACE(c.device);
        Attach(c.device, 0);
        trace->Clear();
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        std::map<int, int> level;
        std::vector<int> latched;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin) continue;
            if (e.a == c.strobe && e.b == 1 && level[c.strobe] != 1) {
                int m = 0;
                for (int i = 0; i < 4; ++i) m |= (level[c.modePins[static_cast<std::size_t>(i)]] == 1) << i;
                latched.push_back(m);
            }
            level[e.a] = e.b;
        }
        EXPECT_EQ(latched, c.modes);
    }
}

// A compare writes one line per cell whose filtered bits differ and
// succeeds; verify names the first one.
TEST_F(IdWordEpldBench, CompareWritesOneLinePerDifferingCell) {
    Attach("EPLD250-1", 0);
    FillBuf(0, 0xFFFF, 0xFF);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const std::uint16_t a = table[0].cells[7], b = table[1].cells[3];
    SetBufByte(a, 0xFF & ~0x04);
    SetBufByte(b, 0xFF & ~0x08);
    SetBufByte(table[0].cells[9], 0x7F);  // bit 7 lies outside the filter
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_EQ(OpState.FailAddr, a);
    ASSERT_EQ(Run(kCmdCompare), 1) << ui.LogText();
    std::ifstream in(std::string(dir.path()) + "/COMPARE.TXT", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string cmp = text.str();
    char line[32];
    std::snprintf(line, sizeof line, "%08Xh:(34)-(3C)", b);
    EXPECT_THAT(cmp, ::testing::HasSubstr(line)) << cmp;
    std::snprintf(line, sizeof line, "%08Xh:(3B)-(3F)", a);
    EXPECT_THAT(cmp, ::testing::HasSubstr(line)) << cmp;
}

// Yes to "Abort?" while cells go in: the operation stops with 3 and the
// socket is unpowered.
TEST_F(IdWordEpldBench, AbortStopsProgramming) {
    Attach("EPLD250-0", 8);
    FillBuf(0, 0xFFFF, 0);
    EscOnProgress esc;
    EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
    EXPECT_EQ(Chip()[table[0].cells.back()] & 0x0F, 0x0F) << "the last cell was never pulsed";
}

// Refusals before any supply: a variant outside the table, a package
// without a pin map for it, and a missing cell list.
TEST_F(IdWordEpldBench, RefusedBeforeAnySupply) {
    Attach("EPLD250-0", 0);
    struct Case {
        int sub;
        int package;
        const char* text;
    };
    const int plcc44 = CurDev.PinStyle;
    for (const Case c : {Case{4, plcc44, "Wrong setting!"}, Case{3, plcc44, "No pin assignment"},
                         Case{0, 802, "No pin assignment"}}) {
        SCOPED_TRACE(c.sub);
        SubAlgo = static_cast<std::uint8_t>(c.sub);
        CurDev.PinStyle = static_cast<std::uint16_t>(c.package);
        trace->Clear();
        EXPECT_EQ(Run(kCmdRead), -1);
        EXPECT_TRUE(ui.LogHas(c.text)) << ui.LogText();
        ExpectNothingOn();
    }
    SubAlgo = 0;
    CurDev.PinStyle = static_cast<std::uint16_t>(plcc44);
    CloseDatFile();
    const std::string saved = DatFileName;
    DatFileName = "absent.dat";
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("(data item 5250) is missing")) << ui.LogText();
    ExpectNothingOn();
    CloseDatFile();
    DatFileName = saved;
}

// The device checksum sums the filtered bits of the table's cells, the
// first kind without its skip list.
TEST_F(IdWordEpldBench, ChecksumSumsTheFilteredCells) {
    for (const char* device : {"EPLD250-0", "EPLD250-3", "EPLD252"}) {
        SCOPED_TRACE(device);
        Attach(device, 0, std::string(device) != "EPLD252");
        FillPattern();
        std::uint32_t expected = 0;
        std::set<std::uint16_t> skip = {0x08E0, 0x08E1, 0x08E2, 0x08E3, 0x08E4, 0x08E8, 0x08E9, 0x08EA, 0x08EB};
        for (const EpldBlock& b : table)
            for (std::uint16_t a : b.cells)
                if (SubAlgo != 0 || !skip.count(a)) expected += BufCell(a) & b.filter;
        EXPECT_EQ(SumFuseMasked(), expected);
        // The checksum display finds it under the record's number.
        const DevSumFn& slot = DevSumSlots()[static_cast<int>(DevSumSlotOf(CurDev.Algo))];
        ASSERT_TRUE(slot);
        EXPECT_EQ(slot(), expected);
    }
}

// Record 252 drives its cells through the programmer's registers, which no
// logic of the simulator has: a register bank stands in for them, and the
// trace shows the power-up, one programmed cell read back, and the
// power-down.
TEST_F(IdWordEpldBench, RegisterFormProgramsAndReadsACell) {
    Attach("EPLD252", 0, false);
    std::map<std::uint32_t, int> cells = {{0x7C7, 0xC4}, {0x7C6, 0x0A}, {0x8000, 0xFF}};
    std::vector<std::pair<int, int>> writes;
    int regs[16] = {};
    const auto address = [&] { return static_cast<std::uint32_t>(regs[0] | regs[1] << 8); };
    const auto cell = [&](std::uint32_t a) { return cells.count(a) ? cells[a] : 0xFF; };
    HwFunc.WrReg = [&](int reg, int value) {
        if (reg > 9) return;  // the supply registers of the programmer itself
        writes.emplace_back(reg, value);
        if (reg == 4 && value == 2 && regs[5] == 9) cells[address()] = cell(address()) & regs[9];
        regs[reg & 15] = value;
    };
    HwFunc.RdReg = [&](int reg) { return reg == 9 ? cell(address()) : 0; };
    const std::uint16_t first = table[0].cells[0];
    FillBuf(0, 0xFFFF, 0xFF);
    SetBufByte(first, 0x41);
    const AlgoRecord* record = FindAlgoRecord(AlgoTableId::Main, kAlgoEpld252);
    ASSERT_NE(record, nullptr);
    InitOpState();
    EXPECT_EQ(record->Program(), 1) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
    EXPECT_TRUE(ui.LogHas("Pass = 1"));
    EXPECT_EQ(cells[first], 0x7D) << "only the filter's zeros are programmed";
    using W = std::pair<int, int>;
    // Power-up: supply register 6, control 3, 7, then 11 once the
    // programming pin has had its 10 V.
    ASSERT_GE(writes.size(), 4u);
    EXPECT_THAT(std::vector<W>(writes.begin(), writes.begin() + 4),
                ::testing::ElementsAre(W{5, 6}, W{4, 3}, W{5, 7}, W{5, 11}));
    // The program pulse of the first cell.
    const auto data = std::find(writes.begin(), writes.end(), W{9, 0x7D});
    ASSERT_TRUE(data - writes.begin() >= 2 && writes.end() - data >= 5);
    EXPECT_THAT(std::vector<W>(data - 2, data + 5),
                ::testing::ElementsAre(W{0, first & 0xFF}, W{1, first >> 8}, W{9, 0x7D}, W{5, 9}, W{4, 2}, W{4, 3},
                                       W{5, 11}));
    // Power-down: supply 7, then every register to 0 in its order.
    EXPECT_THAT(std::vector<W>(writes.end() - 7, writes.end()),
                ::testing::ElementsAre(W{5, 7}, W{0, 0}, W{1, 0}, W{2, 0}, W{9, 0}, W{5, 0}, W{4, 0}));
    FillBuf(0, 0xFFFF, 0);
    InitOpState();
    ASSERT_EQ(record->Read(2), 1) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
    EXPECT_EQ(GetBufByte(first), (0x41 & 0xC3) | 0x3C) << "bits outside the filter read 1";
}

}  // namespace
}  // namespace fennick::test

namespace fennick::test {
namespace {

// Records 250 and 251 share the block walk; each keeps its own pulse: 250
// raises the programming pin to 12.3 V while the program strobe is low,
// 251 holds 11.9 V for the pass and gives the strobe a 2 us pulse.
class IdWordEpldPulses : public IdWordEpldBench, public ::testing::WithParamInterface<int> {};

TEST_P(IdWordEpldPulses, EachRecordKeepsItsProgramPulse) {
    struct Case {
        const char* device;
        int pgm, vpp;
        bool riseInsideLow;
        std::uint64_t minLowUs, maxLowUs;
    };
    for (const Case c : {Case{"EPLD250-0", 30, 43, true, 1, 100000}, Case{"EPLD251", 5, 3, false, 2, 60}}) {
        SCOPED_TRACE(c.device);
        Attach(c.device, GetParam());
        svVfyAfterPgm.Set(0);
        FillBuf(0, 0xFFFF, 0);
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        int channel1 = 0, pgm = -1, pulses = 0, riseInside = 0, atProgramLevel = 0;
        std::uint64_t lowAt = 0;
        bool rose = false;
        for (const auto& e : trace->Events()) {
            if (e.kind == sim::TraceKind::Supply && e.a == 1) {
                channel1 = e.b;
                if (pgm == 0 && channel1 >= 11'800) rose = true;
            }
            if (e.kind != sim::TraceKind::Pin || e.a != c.pgm || e.b == pgm) continue;
            if (e.b == 0) {
                lowAt = e.timeUs;
                rose = false;
                if (channel1 >= 11'800) ++atProgramLevel;
            } else if (pgm == 0 && e.b == 1) {
                const std::uint64_t us = e.timeUs - lowAt;
                if (us >= c.minLowUs && us <= c.maxLowUs) ++pulses;
                riseInside += rose;
            }
            pgm = e.b;
        }
        std::size_t cells = 0;
        for (const EpldBlock& b : table) cells += b.cells.size();
        if (std::string(c.device) == "EPLD250-0") cells -= 9;  // the skip list
        EXPECT_GE(pulses, static_cast<int>(cells));
        if (c.riseInsideLow) {
            EXPECT_GE(riseInside, static_cast<int>(cells));
            EXPECT_EQ(atProgramLevel, 0) << "the strobe falls at 5 V";
        } else {
            EXPECT_EQ(riseInside, 0);
            EXPECT_GE(atProgramLevel, static_cast<int>(cells)) << "the strobe falls at the program level";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Models, IdWordEpldPulses, ::testing::Values(0, 8),
                         [](const auto& info) { return "Model" + std::to_string(info.param); });

}  // namespace
}  // namespace fennick::test
