// The sector-protection dialog of the JEDEC flash families of the
// parallel-port programmers on the simulated programmer, with the program's
// own routines: Write to device protects (or locks down) the marked sectors,
// Read status shows them again, a marked sector then refuses to program, and
// Cancel leaves the chip alone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMetaObject>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/messages.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "options/forms/family_options.h"
#include "options/forms/sector_protection.h"
#include "options/option_actions.h"

namespace fennick::test {
namespace {

struct LatchProtectCase {
    const char* device;
    int algo;
    int sectors;
    std::vector<int> marked;
};

const LatchProtectCase kCases[] = {
    {"MX29LV160BTC", 46, 35, {1, 4, 34}},  // 12 V on RESET#
    {"M29F400BB", 46, 11, {0, 3}},         // 12 V on A9 and OE#, CE# too for the unprotect
    {"AT49BV160", 78, 39, {0, 3, 38}},     // lockdown by command (no one-time question for this row)
    {"S29GL064N", 396, 128, {2, 127}},     // 12 V on RESET#, in the sector's bank
    {"MX29L3211MC", 73, 16, {1, 3}},       // by command, the whole chip unprotected first
};

class LatchSectorProtectionRun : public FamilyBench, public ::testing::WithParamInterface<LatchProtectCase> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ResetOptActions();
        RegisterUsbNorOptions();  // the sector list, as the program wires it
        RegisterLatchFlashOptions();
        const LatchProtectCase& c = GetParam();
        const DeviceEntry* found = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == c.device && static_cast<int>(e.Algo) == c.algo && (e.Models & ModelBit(0))) found = &e;
        ASSERT_NE(found, nullptr);
        ASSERT_TRUE(Use(*found, 0)) << ui.LogText();
        ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        ui.answers.assign(64, true);
    }
    void TearDown() override {
        ResetOptActions();
        FamilyBench::TearDown();
    }
};

TEST_P(LatchSectorProtectionRun, WriteProtectsTheMarkedSectorsAndReadShowsThem) {
    const LatchProtectCase& c = GetParam();
    auto marks = SectorProtByte.Get();
    std::fill(marks.begin(), marks.end(), 0);
    for (int s : c.marked) marks[static_cast<std::size_t>(s)] = 1;
    const std::vector<std::uint8_t> wanted(marks.begin(), marks.begin() + c.sectors);
    {
        SecProtDialog dialog(false, nullptr);
        ASSERT_EQ(dialog.List()->topLevelItemCount(), c.sectors);
        dialog.WriteToDevice();
    }
    // Pictures of the dialog in English, Korean and Japanese, when
    // FENNICK_SHOTS names a folder.
    if (const char* dir = std::getenv("FENNICK_SHOTS")) {
        const std::string library = LibraryPath;
        LibraryPath = std::string(FENNICK_TEST_SOURCE_DIR) + "/data";
        for (const auto& [id, tag] : {std::pair{kLangIdEnglish, "en"}, {kLangIdKorean, "ko"}, {kLangIdJapanese, "ja"}}) {
            svLangId.Set(id);
            FreeLngFile();
            SecProtDialog dialog(false, nullptr);
            dialog.show();
            QApplication::processEvents();
            dialog.grab().save(QString(dir) + "/secprot_" + c.device + "_" + tag + ".png");
        }
        svLangId.Set(kLangIdEnglish);
        FreeLngFile();
        LibraryPath = library;
    }
    EXPECT_TRUE(ui.LogHas("Protect ok.")) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());

    std::fill(marks.begin(), marks.end(), 0);
    {
        SecProtDialog dialog(false, nullptr);
        dialog.ReadStatus();
    }
    EXPECT_EQ(std::vector<std::uint8_t>(marks.begin(), marks.begin() + c.sectors), wanted) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
    EXPECT_TRUE(trace->Errors().empty()) << trace->Errors().front();

    // Cancel leaves the chip as it was.
    {
        SecProtDialog dialog(false, nullptr);
        dialog.ToggleRow(0);
        QMetaObject::invokeMethod(&dialog, "reject");
    }
    std::fill(marks.begin(), marks.end(), 0);
    {
        SecProtDialog dialog(false, nullptr);
        dialog.ReadStatus();
    }
    EXPECT_EQ(std::vector<std::uint8_t>(marks.begin(), marks.begin() + c.sectors), wanted);

    // The first marked sector refuses to program.
    const std::vector<std::uint32_t> table = OptActions().SectorAddrTbl(SubAlgo);
    const std::uint32_t first = table[static_cast<std::size_t>(c.marked.front())] << 12;
    ChipStart = first;
    ChipEnd = first + 15;
    BufStart = 0;
    BufEnd = 31;
    for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, 0x0F);
    svBlankBeforePgm.Set(0);
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_EQ(OpState.CurAddr, first);
}

INSTANTIATE_TEST_SUITE_P(Parts, LatchSectorProtectionRun, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.device); });

}  // namespace
}  // namespace fennick::test
