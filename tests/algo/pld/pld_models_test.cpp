// The simple-PLD records on every programmer model whose catalogue offers
// them: the USB models and model 1 reach them through the main table, as the
// parallel-port model 0 does. On each such model a fuse map goes to a fresh
// chip and comes back as it came back on model 0; on model 1 the records
// whose pins its socket cannot switch are refused unpowered instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "algo/pld/pld_bench.h"

namespace fennick::test {
namespace {

constexpr int kRecords[] = {200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 219, 221, 222, 223, 224,
                            225, 226, 227, 228, 229, 230, 231, 232, 234, 237, 240, 241, 242, 243, 247, 248,
                            266, 270, 271, 273, 274, 279, 281, 282, 285, 286, 287, 288, 289, 290, 292, 293,
                            310, 313, 315, 326, 327, 357, 358, 361, 364, 365, 372, 393, 412, 431};
// Model 10 has no simulated programmer.
constexpr int kModels[] = {1, 4, 5, 6, 7, 8, 9};
// The records whose pins model 1's socket cannot switch.
constexpr int kRefusedOnModel1[] = {200, 201, 202, 204, 205, 227, 234, 237, 293, 431};

class PldOnEveryModel : public PldBench, public ::testing::WithParamInterface<int> {
protected:
    static const DeviceEntry* RowOn(int algo, int model) {
        for (const auto& e : DeviceList)
            if (e.Algo == algo && IsDevShownOn(e, model)) return &e;
        return nullptr;
    }
    // A fresh chip of the row on a new programmer of the model.
    bool Fresh(const DeviceEntry& dev, int model) {
        for (const auto& f : std::filesystem::directory_iterator(chips.path())) std::filesystem::remove_all(f.path());
        if (!Use(dev, model)) return false;
        svBlankBeforePgm.Set(0);
        return board->Sock().chip != nullptr;
    }
    std::vector<int> Map() const {
        std::vector<int> map(CurDev.Size);
        for (std::uint32_t n = 0; n < CurDev.Size; ++n) map[n] = GetBufBit(n);
        return map;
    }
    // Not offered on model 1, and every operation of the row, run there all
    // the same, refused with the reason before any supply goes on.
    void ExpectRefusedOnModel1(const DeviceEntry& dev) {
        SCOPED_TRACE(dev.Name + " on model 1");
        EXPECT_FALSE(IsDevShownOn(dev, 1));
        ASSERT_TRUE(Fresh(dev, 1)) << ui.LogText();
        for (int op : {kCmdErase, kCmdBlankCheck, kCmdProgram, kCmdVerify, kCmdRead, kCmdSecurity}) {
            trace->Clear();
            EXPECT_EQ(Run(op), -1) << "operation " << op;
            ExpectNothingSwitchedOn();
        }
        EXPECT_TRUE(ui.LogHas("cannot be served by this programmer: it needs")) << ui.LogText();
    }
    void Store(const std::vector<int>& map) {
        for (std::uint32_t n = 0; n < map.size(); ++n) SetBufBit(n, map[n]);
    }
    // Erased where the part erases, then programmed and read into a buffer
    // holding `before`: the map read (a record that reads no cell for a
    // position leaves it as it was).
    std::vector<int> ProgramAndRead(const std::vector<int>& map, const std::vector<int>& before, bool mustPass) {
        if (CurDev.OpFlags & kOpErase) {
            EXPECT_EQ(Run(kCmdErase), 1) << ui.LogText();
        }
        Store(map);
        const int programmed = Run(kCmdProgram);
        if (mustPass) {
            EXPECT_EQ(programmed, 1) << ui.LogText();
        }
        Store(before);
        EXPECT_EQ(Run(kCmdRead), 1) << ui.LogText();
        return Map();
    }
};

TEST_P(PldOnEveryModel, AMapComesBackAsOnModel0) {
    const int algo = GetParam();
    const DeviceEntry* home = RowOn(algo, 0);
    ASSERT_NE(home, nullptr) << "no row of the record on model 0";
    // What the part holds of a seeded map: the map that any model must then
    // program and read back unchanged.
    ASSERT_TRUE(Fresh(*home, 0)) << ui.LogText();
    std::vector<int> seeded(CurDev.Size), before(CurDev.Size);
    for (std::uint32_t n = 0; n < CurDev.Size; ++n) seeded[n] = SeededFuse(n, algo), before[n] = 1 - seeded[n];
    const std::vector<int> held = ProgramAndRead(seeded, before, false);
    ASSERT_NE(held, before) << "the part took none of the map";
    int offered = 0;
    for (int model : kModels) {
        // The row of model 0 where the model offers it, else the model's own.
        const DeviceEntry* dev = IsDevShownOn(*home, model) ? home : RowOn(algo, model);
        if (model == 1 && Model1Refusal(static_cast<std::uint32_t>(algo))) {
            ExpectRefusedOnModel1(*home);
            continue;
        }
        if (!dev) continue;
        ++offered;
        SCOPED_TRACE(dev->Name + " on model " + std::to_string(model));
        ASSERT_TRUE(Fresh(*dev, model)) << ui.LogText();
        if (dev != home) {
            // Its own map: what it holds of the seeded one comes back again.
            std::vector<int> own(dev->Size), ownBefore(dev->Size);
            for (std::uint32_t n = 0; n < dev->Size; ++n) own[n] = SeededFuse(n, algo), ownBefore[n] = 1 - own[n];
            const std::vector<int> ownHeld = ProgramAndRead(own, ownBefore, false);
            ASSERT_TRUE(Fresh(*dev, model)) << ui.LogText();
            EXPECT_EQ(ProgramAndRead(ownHeld, ownBefore, true), ownHeld);
            continue;
        }
        const std::vector<int> back = ProgramAndRead(held, before, true);
        std::size_t first = 0;
        while (first < held.size() && back[first] == held[first]) ++first;
        EXPECT_EQ(first, held.size()) << "fuse " << first << " reads back otherwise";
    }
    RecordProperty("models", offered);
}

// Of these records model 1 refuses those and only those: the 3.3 V part
// (record 232) among the rest is served.
TEST(PldOnModel1, RefusesOnlyTheRecordsItsSocketCannotSwitch) {
    for (int algo : kRecords) {
        const bool listed = std::ranges::find(kRefusedOnModel1, algo) != std::end(kRefusedOnModel1);
        EXPECT_EQ(Model1Refusal(static_cast<std::uint32_t>(algo)) != nullptr, listed) << "record " << algo;
    }
}

INSTANTIATE_TEST_SUITE_P(Records, PldOnEveryModel, ::testing::ValuesIn(kRecords),
                         [](const auto& info) { return "Algo" + std::to_string(info.param); });

}  // namespace
}  // namespace fennick::test
