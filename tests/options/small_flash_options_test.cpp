// The option containers of the small serial flash families in the common
// option dialog: what each shows for a device, and what OK stores.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QLineEdit>
#include <QTableWidget>
#include <cstdlib>

#include "algo/serial/serial_flash.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "options/forms/serial_flash_options.h"
#include "options/option_actions.h"
#include "options/panels/block_protect_list.h"
#include "options/panels/opt_y3_main.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

class SmallFlashOptions : public ::testing::Test {
protected:
    void SetUp() override {
        ResetY3Families();
        ResetOptActions();
        RegisterSerialFlashOptions();
    }
    void TearDown() override {
        dialog.reset();
        OptY3Form.reset();
        OptY3Gb = nullptr;
        ResetY3Families();
    }
    void Device(const char* name, int algo, int subAlgo, std::uint32_t size, std::uint32_t layout = 0,
                std::int32_t fieldC = 0) {
        CurDevName = CurDevEntry.Name = name;
        CurDev.Algo = static_cast<std::uint32_t>(algo);
        CurDev.Size = size;
        CurDev.UesAddr = layout;
        CurDev.UesLen = fieldC;
        SubAlgo = static_cast<std::uint8_t>(subAlgo);
    }
    // The dialog as the Option command opens it; it lives until the next one.
    OptY3MainDialog& Open() {
        dialog.reset();
        OptY3Form.reset();
        OptY3Gb = nullptr;
        const int r = InitDevOption(kOptBuild);
        dialog = std::make_unique<OptY3MainDialog>(r == 1);
        dialog->show();
        return *dialog;
    }
    DescribedContainer& Described() { return dynamic_cast<DescribedContainer&>(*OptY3Form); }
    // A picture of the dialog, when FENNICK_SHOTS names a folder.
    void Shot(QWidget& w, const char* name) {
        // The layout settles first, or the picture shows its first pass.
        QApplication::processEvents();
        if (const char* dir = std::getenv("FENNICK_SHOTS")) w.grab().save(QString(dir) + "/" + name + ".png");
    }
    test::RecordingFrontend ui;
    std::unique_ptr<OptY3MainDialog> dialog;
};

TEST_F(SmallFlashOptions, BlockProtectionListsMapChoicesToStatusBits) {
    struct Case {
        const char* name;
        int algo, subAlgo;
        std::uint8_t stored;
        int shownIndex;  // -1: none
        int chosen;
        std::uint8_t after;
        const char* text;  // the status text after the choice
    };
    const Case cases[] = {
        // SST25WF020A: TP in bit 5 beside BP1..0.
        {"SST25WF020A", 526, 0, 0xA8, 6, 1, 0x84, "1x0x01xx"},
        {"SST25WF080B", 526, 0, 0x00, 0, 12, 0x30, "0x1100xx"},
        // AT25-type: SubAlgo 4 splits its field over bits 6..5 and 3..2.
        {"AT25F4096", 527, 4, 0x00, 0, 13, 0x64, "011x01xx"},
        {"AT25F512", 527, 0, 0x0C, 3, 1, 0x04, "xxxx01xx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Device(c.name, c.algo, c.subAlgo, 0x80000);
        BlockProtectList l = c.algo == 526 ? SST25WFList() : AT25List();
        EXPECT_EQ(l.indexOf(c.stored), c.shownIndex);
        const std::uint8_t after = l.apply(c.stored, c.chosen);
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(StatusBitsText(after, l.displayMask), c.text);
    }
    Device("SST25WF040", 526, 0, 0x80000);
    const BlockProtectList unknown = SST25WFList();
    EXPECT_TRUE(unknown.items.empty());
    EXPECT_EQ(StatusBitsText(0x5A, unknown.displayMask), "xxxxxxxx");
}

TEST_F(SmallFlashOptions, TheAT25DialogStoresItsStatusOnOkOnly) {
    Device("AT25F512B", 527, 1, 0x10000);
    svS25LCStatus.Set(0x84);
    auto& dlg = Open();
    auto& c = dynamic_cast<BlockProtectContainer&>(*OptY3Form);
    ASSERT_NE(c.Lock(), nullptr);
    EXPECT_EQ(c.Lock()->currentIndex(), 1);
    EXPECT_EQ(c.Choices()->currentIndex(), 1);
    EXPECT_EQ(c.StatusText()->text().toStdString(), "1xxx01xx");
    Shot(dlg, "at25_block_protection");
    EXPECT_GE(dlg.Scroll()->viewport()->width(), OptY3Gb->minimumWidth()) << "the pane shows the whole box";
    c.Choices()->setCurrentIndex(3);
    emit c.Choices()->activated(3);
    c.Lock()->setCurrentIndex(0);
    emit c.Lock()->activated(0);
    EXPECT_EQ(svS25LCStatus.Get(), 0x84) << "nothing stored before OK";
    std::uint8_t valid = 1;
    c.Ok(valid);
    EXPECT_EQ(svS25LCStatus.Get(), 0x0C);

    Device("AT25040", 527, 0, 0x200);
    Open();
    EXPECT_EQ(dynamic_cast<BlockProtectContainer&>(*OptY3Form).Lock(), nullptr) << "SubAlgo 0 has no lock row";
}

TEST_F(SmallFlashOptions, BitGridsFollowTheFamilysRegisterDescription) {
    // A25L032: bits 6, 2 and 0 of register 2 can change, QE cannot.
    Device("A25L032", 529, 0, 0x400000);
    Open();
    ASSERT_EQ(Described().statusRegs.size(), 2u);
    auto* sr2 = Described().statusRegs[1];
    for (int col = 0; col < 8; ++col) sr2->EditBit(col, 1);
    EXPECT_EQ(sr2->Working(), 0x45);

    // M25P with SubAlgo 2: SRWD and BP2..0 set show 9Ch in the caption.
    Device("M25P80", 531, 2, 0x100000);
    svSM25PStatus.Set(0);
    auto& dlg = Open();
    auto* sr = Described().statusRegs.at(0);
    for (int col : {0, 3, 4, 5}) sr->EditBit(col, 1);
    EXPECT_EQ(sr->Working(), 0x9C);
    EXPECT_NE(sr->Title()->text().indexOf("9Ch"), -1) << sr->Title()->text().toStdString();
    Shot(dlg, "m25p_status");

    // SubAlgo 0: no names and no bit to change.
    Device("M25P80", 531, 0, 0x100000);
    Open();
    auto* none = Described().statusRegs.at(0);
    none->EditBit(0, 1);
    EXPECT_EQ(none->Working(), 0);
}

TEST_F(SmallFlashOptions, PanelKitContainersShowWhatTheDeviceHas) {
    // AT25DF with the lockdown list but no status area; then with neither.
    Device("AT25DF081A", 433, 1, 0x100000, 0x10, 3);
    Open();
    EXPECT_EQ(Described().sectorLists.size(), 1u);
    EXPECT_EQ(Described().sectorLists[0]->Count(), 16);
    EXPECT_TRUE(Described().statusRegs.empty());
    Device("AT25DF256", 433, 1, 0x8000, 0, 0);
    Open();
    EXPECT_TRUE(Described().sectorLists.empty());
    EXPECT_TRUE(Described().statusRegs.empty());

    // SST26: "all" is normalised to the whole count of lock-down bits.
    Device("SST26VF016B", 434, 0, 0x200000, 0x111010, 48);
    svSST26LockBits.Set(48);
    svPtStr.Set("");
    auto& dlg = Open();
    ASSERT_EQ(Described().sectorLists.size(), 1u);
    ASSERT_EQ(Described().registers.size(), 1u);
    Described().sectorLists[0]->Edit()->setText("all");
    std::uint8_t valid = 1;
    Described().Ok(valid);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(svPtStr.Get(), "0-47");
    Shot(dlg, "sst26_options");

    // N25Q: a part outside the NVCR lists lists the area but shows no panel.
    Device("N25Q00AAx3G", 535, 2, 0x8000000);
    auto& n = Open();
    EXPECT_EQ(Described().registers.size(), 1u);
    Shot(n, "n25q_options");
    Device("MT25QL512ABBxE", 535, 2, 0x4000000);
    InitDevOption(kOptDefaults);
    Open();
    EXPECT_EQ(Described().registers.size(), 1u);
    Device("N25Q999", 535, 2, 0x100000);
    Open();
    EXPECT_TRUE(Described().registers.empty());
    EXPECT_EQ(AreaNames[2], "Configuration Register");
}

}  // namespace
}  // namespace fennick

namespace fennick {
namespace {

// EN25: the OTP-mode grid and status register 4 only on the parts that have
// them, status register 4 only beside the OTP-mode grid.
TEST_F(SmallFlashOptions, EN25GridsOfThePart) {
    const struct {
        const char* name;
        std::vector<std::string> grids;
    } cases[] = {
        {"EN25Q80C(2A)", {"Status Register", "Status Register (OTP MODE)", "Status Register 4"}},
        {"EN25QH64A", {"Status Register", "Status Register (OTP MODE)"}},
        {"EN25F80", {"Status Register"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Device(c.name, 533, 1, 0x100000);
        Open();
        std::vector<std::string> grids;
        for (auto* p : Described().statusRegs) {
            const std::string t = p->Title()->text().toStdString();
            grids.push_back(t.substr(1, t.find(" [") - 1));
        }
        EXPECT_EQ(grids, c.grids);
    }
}

// EN25 on the multi-line class: the layout nibbles of the device row choose
// the panels, and the nibble of status register 3 its list of fields.
TEST_F(SmallFlashOptions, EN25PanelsFollowTheLayoutNibbles) {
    const struct {
        std::uint32_t layout;
        std::vector<std::string> grids;
        int sr3Rows;  // -1: no status register 3
    } cases[] = {
        {0x012121, {"Status Register", "Status Register", "Status Register-2", "Status Register-4"}, 4},
        {0x000011, {"Status Register"}, -1},
        {0x004001, {"Status Register"}, 2},
        {0x007001, {"Status Register"}, 0},  // no list for that nibble
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        Device("EN25QH128A", 551, 0, 0x1000000, c.layout);
        OptY3MainDialog& d = Open();
        if (c.layout == 0x012121) Shot(d, "en25x2");
        std::vector<std::string> grids;
        for (auto* p : Described().statusRegs) {
            const std::string t = p->Title()->text().toStdString();
            grids.push_back(t.substr(1, t.find(" [") - 1));
        }
        EXPECT_EQ(grids, c.grids);
        if (c.sr3Rows < 0) {
            EXPECT_TRUE(Described().registers.empty());
            continue;
        }
        ASSERT_EQ(Described().registers.size(), 1u);
        EXPECT_EQ(Described().registers[0]->RowCount(), c.sr3Rows);
    }
}

}  // namespace
}  // namespace fennick
