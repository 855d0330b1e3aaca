// The sweep: every algorithm record that the families register is run, with
// every operation it offers, on a simulated programmer of each model that
// takes it, once with its chip model in the socket and once with an empty
// socket. Whatever the algorithm does, the run ends, leaves the socket
// unpowered, harms no chip, and never reports a verified program on an empty
// socket. The sanitizer build runs it too, so that every record also stays
// inside its buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "catalogue/model1_gaps.h"
#include "catalogue/packages.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_logic_choice.h"

namespace fennick::test {
namespace {

// The models on which each table's records run. Model 1 runs the main
// table too, in tests of its own: the records that its catalogue offers.
std::vector<int> ModelsOf(AlgoTableId table) {
    switch (table) {
        case AlgoTableId::Main: return {0, 3};
        case AlgoTableId::Bus: return {8};
        case AlgoTableId::M3: return {3};
        case AlgoTableId::Usb: return {4};
    }
    return {};
}

const char* TableName(AlgoTableId table) {
    switch (table) {
        case AlgoTableId::Main: return "main";
        case AlgoTableId::Bus: return "bus-engine";
        case AlgoTableId::M3: return "gang";
        case AlgoTableId::Usb: return "USB";
    }
    return "?";
}

// Operations in an order that leaves the locking ones last.
struct SweepOp {
    int code;
    std::uint32_t flag;  // the device's operation bit
};
constexpr SweepOp kOps[] = {
    {kCmdErase, kOpErase},   {kCmdBlankCheck, kOpBlank}, {kCmdProgram, kOpProgram},
    {kCmdVerify, kOpVerify}, {kCmdRead, kOpRead},        {kCmdSecurity, kOpSecurity},
};

// The largest range a sweep run walks: enough for several pages and buffer
// windows, small enough for the sanitizer build.
constexpr std::uint32_t kSweepSpan = 0x4000;

class Sweep : public FamilyBench {
protected:
    // The first catalogue entry of the algorithm that the model supports.
    // The sweeps of the main, gang and USB tables take first a row that the
    // model's catalogue shows: a number that another table gives to a
    // record of its own (the bus engine's 72 beside the parallel port's, the
    // latch-bus passes against the RAM test of 304) would otherwise run the
    // record on a row meant for the other one, with its logic configuration.
    static const DeviceEntry* DeviceFor(int algo, int model, bool shownFirst = false) {
        if (shownFirst)
            for (const auto& e : DeviceList)
                if (static_cast<int>(e.Algo) == algo && (e.Models & ModelBit(model)) && IsDevSupportedOn(e, model))
                    return &e;
        for (const auto& e : DeviceList)
            if (static_cast<int>(e.Algo) == algo && IsDevSupportedOn(e, model)) return &e;
        // A record that the USB models reach only through the renumbering of
        // the catalogue's algorithm (21 runs as 521 on the bus engine).
        for (const auto& e : DeviceList)
            if (model >= 4 && AlgoOn(e, model) == algo && IsDevSupportedOn(e, model)) return &e;
        return nullptr;
    }
    // The first row of the record that model 1's catalogue offers: its
    // socket serves some records in some packages only.
    static const DeviceEntry* Model1Row(int algo) {
        for (const auto& e : DeviceList)
            if (static_cast<int>(e.Algo) == algo && IsDevShownOn(e, 1) && IsDevSupportedOn(e, 1)) return &e;
        return nullptr;
    }
    // Whether the model's catalogue shows and supports a row of the record.
    static bool ShownRow(int algo, int model) {
        for (const auto& e : DeviceList)
            if ((static_cast<int>(e.Algo) == algo || (model >= 4 && AlgoOn(e, model) == algo)) &&
                IsDevShownOn(e, model) && IsDevSupportedOn(e, model))
                return true;
        return false;
    }
    static int AlgoOn(const DeviceEntry& e, int model) {
        const PinInfoRow& row = PinInfo(e.PinStyle);
        UsbLogicInput in;
        in.model = model;
        in.algo = static_cast<int>(e.Algo);
        in.downNo = static_cast<int>(e.DownNo);
        in.adapter = e.AdtNo;
        in.size = e.Size;
        in.packageRow = e.PinStyle;
        in.pinCount = row.PinCount;
        in.tsop = row.PkgKind == 4;
        in.name = e.Name;
        in.mfgId = static_cast<int>(e.MfgId);
        in.devId = static_cast<int>(e.DevId);
        return ChooseUsbLogic(in).algo;
    }

    // Runs every operation of the record on one device; the empty flag takes
    // the chip out first.
    void RunRecord(AlgoTableId table, int algo, int model, bool empty) {
        const bool usb = table == AlgoTableId::Usb;
        const DeviceEntry* dev = model == 1 ? Model1Row(algo) : DeviceFor(algo, model, table != AlgoTableId::Bus);
        // A USB record whose every device needs the serial-bus engine runs on
        // the bus-engine model.
        if (!dev && usb && DeviceFor(algo, 8)) {
            model = 8;
            dev = DeviceFor(algo, model, usb);
        }
        // A USB record without Program hides its parts from the USB models'
        // selection; its other operations are still walked, on a row of its
        // algorithm.
        if (!dev && usb && UsbRecordProgram(algo, false) == 0)
            for (const auto& e : DeviceList)
                if (static_cast<int>(e.Algo) == algo) {
                    dev = &e;
                    break;
                }
        if (!dev) {
            ADD_FAILURE() << TableName(table) << " algorithm " << algo << ": no device of the catalogue runs it on model "
                          << model;
            return;
        }
        SCOPED_TRACE(std::string(TableName(table)) + " algorithm " + std::to_string(algo) + ", " + dev->Name +
                     " on model " + std::to_string(model) + (empty ? ", empty socket" : ""));
        if (!Use(*dev, model, empty)) {
            ADD_FAILURE() << "the simulated programmer did not connect:\n" << ui.LogText();
            return;
        }
        svBlankBeforePgm.Set(0);  // a failed blank check must not keep the program out
        ChipEnd = std::min<std::uint32_t>(ChipEnd, ChipStart + kSweepSpan - 1);
        BufEnd = std::min<std::uint32_t>(BufEnd, BufStart + kSweepSpan - 1);
        for (std::uint32_t i = 0; i < kSweepSpan && i < 0x10000; ++i)
            Buffer8[i] = static_cast<std::uint8_t>(i * 7 + 3);
        // Records that work on a fixed region of their own take their data
        // from its buffer page: every page of the first 512 KB starts with
        // the pattern too.
        for (std::uint32_t page = 1; page < 8 && page * 0x10000 < CurDev.Size; ++page)
            for (std::uint32_t i = 0; i < kSweepSpan; ++i)
                SetBufByte(page * 0x10000 + i, static_cast<std::uint8_t>(i * 7 + 3));
        SetBufPage(BufStart);

        for (const SweepOp& op : kOps) {
            if (!(CurDev.OpFlags & op.flag)) continue;
            SCOPED_TRACE("operation " + std::to_string(op.code));
            const int result = Run(op.code);
            EXPECT_TRUE(result == 1 || result == -1 || result == 0 || result == 3) << "result " << result;
            if (empty && (op.code == kCmdProgram || op.code == kCmdVerify)) {
                EXPECT_NE(result, 1) << "a verified program on an empty socket:\n" << ui.LogText();
            }
        }
    }

    // FENNICK_SWEEP_SHARD=k/n sweeps only every n-th record from the k-th,
    // so that a long table can run in several processes side by side.
    static std::pair<int, int> Shard() {
        const char* s = std::getenv("FENNICK_SWEEP_SHARD");
        int k = 0, n = 1;
        if (s && std::sscanf(s, "%d/%d", &k, &n) == 2 && n > 0 && k >= 0 && k < n) return {k, n};
        return {0, 1};
    }

    // FENNICK_SWEEP_ALGOS=104,107 sweeps only those algorithm numbers (a
    // family's own records while it is being built).
    static bool Chosen(int algo) {
        const char* s = std::getenv("FENNICK_SWEEP_ALGOS");
        if (!s || !*s) return true;
        const std::string list = std::string(",") + s + ",";
        return list.find("," + std::to_string(algo) + ",") != std::string::npos;
    }

    // part/parts takes every parts-th record from the part-th (the long
    // tables run as several tests, side by side); FENNICK_SWEEP_SHARD splits
    // each of those further. A model given sweeps the table on that model
    // alone; on model 1 only the records that its catalogue offers.
    void SweepTable(AlgoTableId table, int part = 0, int parts = 1, int onModel = -1) {
        int runs = 0, index = 0;
        const auto [envShard, envShards] = Shard();
        const int shards = parts * envShards, shard = part + parts * envShard;
        const std::vector<int> models = onModel >= 0 ? std::vector<int>{onModel} : ModelsOf(table);
        for (const auto& [t, algo] : RegisteredAlgos()) {
            if (t != table || !Chosen(algo)) continue;
            if (onModel == 1 && !Model1Row(algo)) continue;
            // The other models sweep the records whose rows they show.
            if (onModel > 1 && !ShownRow(algo, onModel)) continue;
            if (index++ % shards != shard) continue;
            for (int model : models) {
                RunRecord(table, algo, model, false);
                RunRecord(table, algo, model, true);
                ++runs;
            }
        }
        RecordProperty("records", runs);
    }
};

// Two modules registering one algorithm number would leave only the later
// one reachable from its devices.
TEST_F(Sweep, NoAlgorithmNumberIsClaimedTwice) {
    for (const auto& [t, algo] : ReplacedAlgos()) ADD_FAILURE() << "table " << static_cast<int>(t) << " algorithm " << algo;
}

// The main and the USB tables are the longest: ten and four tests, and
// two more for the main table on model 1.
TEST_F(Sweep, MainTablePart0) { SweepTable(AlgoTableId::Main, 0, 10); }
TEST_F(Sweep, MainTablePart1) { SweepTable(AlgoTableId::Main, 1, 10); }
TEST_F(Sweep, MainTablePart2) { SweepTable(AlgoTableId::Main, 2, 10); }
TEST_F(Sweep, MainTablePart3) { SweepTable(AlgoTableId::Main, 3, 10); }
TEST_F(Sweep, MainTablePart4) { SweepTable(AlgoTableId::Main, 4, 10); }
TEST_F(Sweep, MainTablePart5) { SweepTable(AlgoTableId::Main, 5, 10); }
TEST_F(Sweep, MainTablePart6) { SweepTable(AlgoTableId::Main, 6, 10); }
TEST_F(Sweep, MainTablePart7) { SweepTable(AlgoTableId::Main, 7, 10); }
TEST_F(Sweep, MainTablePart8) { SweepTable(AlgoTableId::Main, 8, 10); }
TEST_F(Sweep, MainTablePart9) { SweepTable(AlgoTableId::Main, 9, 10); }
TEST_F(Sweep, MainTableModel1Part0) { SweepTable(AlgoTableId::Main, 0, 2, 1); }
TEST_F(Sweep, MainTableModel1Part1) { SweepTable(AlgoTableId::Main, 1, 2, 1); }

// Every row that model 1's catalogue leaves out for its socket is refused
// there with the reason before any supply goes on, whatever it is asked.
TEST_F(Sweep, Model1RefusesWhatItsSocketCannotSwitch) {
    std::set<std::pair<std::uint32_t, std::int32_t>> seen;
    int rows = 0;
    for (const auto& e : DeviceList) {
        if (!(e.Models & ModelBit(1)) || !Model1Refusal(e.Algo, e.PinStyle)) continue;
        if (!seen.insert({e.Algo, e.PinStyle}).second) continue;
        SCOPED_TRACE(e.Name + " (algorithm " + std::to_string(e.Algo) + ") on model 1");
        EXPECT_FALSE(IsDevShownOn(e, 1));
        ASSERT_TRUE(Use(e, 1)) << ui.LogText();
        for (const SweepOp& op : kOps) {
            if (!(CurDev.OpFlags & op.flag)) continue;
            trace->Clear();
            EXPECT_EQ(Run(op.code), -1) << "operation " << op.code;
            for (const auto& ev : trace->Events())
                EXPECT_FALSE(ev.kind == sim::TraceKind::Switch && ev.b) << "a supply was switched on: " << ev.text;
        }
        EXPECT_TRUE(ui.LogHas(std::string("cannot be served by this programmer: ") + Model1Refusal(e.Algo, e.PinStyle)))
            << ui.LogText();
        ++rows;
    }
    RecordProperty("rows", rows);
}

TEST_F(Sweep, BusEngineTable) { SweepTable(AlgoTableId::Bus); }
TEST_F(Sweep, GangTable) { SweepTable(AlgoTableId::M3); }
TEST_F(Sweep, UsbTablePart0) { SweepTable(AlgoTableId::Usb, 0, 4); }
TEST_F(Sweep, UsbTablePart1) { SweepTable(AlgoTableId::Usb, 1, 4); }
TEST_F(Sweep, UsbTablePart2) { SweepTable(AlgoTableId::Usb, 2, 4); }
TEST_F(Sweep, UsbTablePart3) { SweepTable(AlgoTableId::Usb, 3, 4); }
// The other USB models and the second bus-engine model, on the records they
// show (in the release pass only).
TEST_F(Sweep, UsbTableModel5Part0) { SweepTable(AlgoTableId::Usb, 0, 2, 5); }
TEST_F(Sweep, UsbTableModel5Part1) { SweepTable(AlgoTableId::Usb, 1, 2, 5); }
TEST_F(Sweep, UsbTableModel6Part0) { SweepTable(AlgoTableId::Usb, 0, 2, 6); }
TEST_F(Sweep, UsbTableModel6Part1) { SweepTable(AlgoTableId::Usb, 1, 2, 6); }
TEST_F(Sweep, UsbTableModel7Part0) { SweepTable(AlgoTableId::Usb, 0, 2, 7); }
TEST_F(Sweep, UsbTableModel7Part1) { SweepTable(AlgoTableId::Usb, 1, 2, 7); }
TEST_F(Sweep, BusEngineTableModel9) { SweepTable(AlgoTableId::Bus, 0, 1, 9); }

}  // namespace
}  // namespace fennick::test
