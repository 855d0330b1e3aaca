// The sector-protection dialog of the MX29F16 family on the pin drivers, with
// the program's own wiring: Write brings the groups to the marks by command
// (group by group, or the MX29F1610's chip unprotect and then the marked
// groups), Read shows them again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/wired_sim_bench.h"
#include "catalogue/current_device.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "hw/hw_func.h"
#include "options/forms/sector_protection.h"

namespace fennick::test {
namespace {

constexpr int kPinLevelLogic = 47;

struct Mx29Row {
    const char* name;
    int subAlgo, vcc;
    std::uint32_t size;  // cells
    int pinStyle, devId;
    std::vector<int> marked;
};

const Mx29Row kRows[] = {
    {"MX29L8100TC", 22, 33, 0x80000, 228, 0x87, {1, 6}},
    {"MX29F1610AMC", 8, 50, 0x100000, 229, 0xF1, {0, 7}},
};

class Mx29f16ProtectionOnSim : public WiredSimBench, public ::testing::WithParamInterface<Mx29Row> {
protected:
    void SetUp() override {
        WiredSimBench::SetUp();
        const Mx29Row& r = GetParam();
        CurDevName = CurDevEntry.Name = r.name;
        CurDevEntry.Algo = 42;
        CurDev.Algo = 42;
        CurMfgNo = 30;
        CurDev.DataWidth = 16;
        CurDev.Size = r.size;
        CurDev.PinStyle = static_cast<std::uint16_t>(r.pinStyle);
        SubAlgo = static_cast<std::uint8_t>(r.subAlgo);
        pg.Vccp = r.vcc * 10;
        pg.Page = 64;
        pg.MfgId = 0xC2;
        pg.DevId = r.devId;
        pg.VccN = pg.VccL = pg.VccH = r.vcc;
        Seat(5, kPinLevelLogic, 3000 + kPinLevelLogic, "pin-level logic", true);
    }
};

TEST_P(Mx29f16ProtectionOnSim, WriteSetsTheMarkedGroupsAndReadShowsThem) {
    const Mx29Row& r = GetParam();
    auto marks = SectorProtByte.Get();
    std::fill(marks.begin(), marks.end(), 0);
    for (int g : r.marked) marks[static_cast<std::size_t>(g)] = 1;
    const std::vector<std::uint8_t> wanted(marks.begin(), marks.begin() + 8);
    {
        SecProtDialog dialog(false, nullptr);
        ASSERT_EQ(dialog.List()->topLevelItemCount(), 8);
        dialog.WriteToDevice();
    }
    EXPECT_FALSE(prog->board().AnySupplyOn());
    std::fill(marks.begin(), marks.end(), 0);
    SecProtDialog dialog(false, nullptr);
    dialog.ReadStatus();
    EXPECT_EQ(std::vector<std::uint8_t>(marks.begin(), marks.begin() + 8), wanted);
    EXPECT_FALSE(prog->board().AnySupplyOn());
    for (const auto& e : prog->trace().Errors()) ADD_FAILURE() << e;
}

// Pictures of the dialog on this family in the three languages, for looking at
// the layout by eye: run with --gtest_also_run_disabled_tests and
// FENNICK_SCREEN_DIR=<folder> on a display.
TEST_P(Mx29f16ProtectionOnSim, DISABLED_Shoot) {
    const char* out = std::getenv("FENNICK_SCREEN_DIR");
    ASSERT_NE(out, nullptr);
    std::filesystem::copy_file(std::string(FENNICK_TEST_SOURCE_DIR) + "/data/Japanese.lng", dir.File("Japanese.lng"),
                               std::filesystem::copy_options::overwrite_existing);
    for (int lang : {1, 2, 3}) {
        SetLangId(lang);
        FreeLngFile();
        SecProtDialog dialog(false, nullptr);
        dialog.ReadStatus();
        dialog.show();
        QApplication::processEvents();
        const std::string tag = lang == 1 ? "en" : lang == 2 ? "ko" : "ja";
        dialog.grab().save(QString::fromStdString(std::string(out) + "/" + GetParam().name + "_" + tag + ".png"));
    }
    SetLangId(1);
    FreeLngFile();
}

INSTANTIATE_TEST_SUITE_P(Parts, Mx29f16ProtectionOnSim, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fennick::test
