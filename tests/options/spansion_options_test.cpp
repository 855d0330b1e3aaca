#include "options/forms/spansion_options.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>

#include "algo/serial/s28hs.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "options/panels/opt_y3_main.h"
#include "options/panels/option_panels.h"
#include <QLabel>

namespace fennick {
namespace {

std::vector<std::string> Texts(const QComboBox* c) {
    std::vector<std::string> v;
    for (int i = 0; i < c->count(); ++i) v.push_back(c->itemText(i).toStdString());
    return v;
}

LockChoicePanel* PanelOf(OptionContainer& c) { return static_cast<LockChoiceContainer&>(c).Panel(); }

TEST(S25LContainer, ChoiceTextsCountFromTheTopOrTheBottom) {
    EXPECT_EQ(S25LChoiceText(0, 3, false), "[0011] 4 Blocks(12-15)");
    EXPECT_EQ(S25LChoiceText(0, 11, false), "[1011] 8 Blocks(0-7)");
    EXPECT_EQ(S25LChoiceText(0, 15, false), "[1111] All");
    SubAlgo = 22;
    svS25LStatus.Set(0x00);
    auto c = S25LContainer();
    EXPECT_EQ(Texts(PanelOf(*c)->ChoiceCombo()),
              (std::vector<std::string>{"[000] None", "[001] 1 Block(3)", "[010] 2 Blocks(2-3)", "[011] All",
                                        "[100] All", "[101] 2 Blocks(0-1)", "[110] 3 Blocks(0-2)", "[111] All"}));
    EXPECT_EQ(PanelOf(*c)->SecondPanel(), nullptr) << "no configuration register on this row";
    EXPECT_EQ(PanelOf(*c)->StatusText()->text().toStdString(), "00x000xx") << "three BP bits with QE";
}

TEST(S25LContainer, TheOneTimeTopBottomBitTurnsTheTextsAndKeepsTheValue) {
    SubAlgo = 2;  // TB in the configuration register
    svS25LStatus.Set(0x0C);
    svS25LConfig.Set(0x00);
    auto c = S25LContainer();
    auto* p = PanelOf(*c);
    EXPECT_EQ(p->ChoiceCombo()->currentText().toStdString(), "[0011] 4 Blocks(60-63)");
    p->SecondCombo()->setCurrentIndex(1);
    EXPECT_EQ(p->ChoiceCombo()->currentText().toStdString(), "[0011] 4 Blocks(0-3)");
    EXPECT_EQ(p->SecondText()->text().toStdString(), "xxxx1xxx");
    std::uint8_t valid = 1;
    c->Ok(valid);
    EXPECT_EQ(svS25LStatus.Get(), 0x0C);
    EXPECT_EQ(svS25LConfig.Get(), 0x08);

    SubAlgo = 25;  // two BP bits: a stored 0x3C is beyond the list
    svS25LStatus.Set(0x3C);
    auto small = S25LContainer();
    EXPECT_EQ(PanelOf(*small)->ChoiceCombo()->currentIndex(), -1);
}

TEST(SA25LContainer, StoredFieldsSelectTheirChoice) {
    const struct {
        int sub;
        std::uint8_t status;
        const char* shown;
    } cases[] = {
        {8, 0x3C, "[0xxx1] All"},         {8, 0x04, "[0xxx1] All"},
        {8, 0x40, "[10000] Sector 2-15"}, {8, 0x7C, "[11111] Sector 8-15"},
        {9, 0x24, "[01x01] Block 0"},     {9, 0x3C, "[0xx1x] All Blocks"},
        {9, 0x08, "[0xx1x] All Blocks"},  // 00010 is All Blocks by its pattern
        {3, 0x08, "[x1x] All"},           {11, 0x7C, "[11111] Sector 120-127"},
    };
    for (const auto& k : cases) {
        SubAlgo = k.sub;
        svSA25LStatus.Set(k.status);
        auto c = SA25LContainer();
        EXPECT_EQ(PanelOf(*c)->ChoiceCombo()->currentText().toStdString(), k.shown) << k.sub << " " << int(k.status);
    }
}

TEST(SA25LContainer, AChoiceWritesItsBitsAndKeepsTheLock) {
    SubAlgo = 8;
    svSA25LStatus.Set(0x80);
    auto c = SA25LContainer();
    auto* p = PanelOf(*c);
    p->ChoiceCombo()->setCurrentIndex(1);
    EXPECT_EQ(p->Status(), 0xBC);
    SubAlgo = 3;
    svSA25LStatus.Set(0x00);
    auto c3 = SA25LContainer();
    PanelOf(*c3)->ChoiceCombo()->setCurrentIndex(2);
    std::uint8_t valid = 1;
    c3->Ok(valid);
    EXPECT_EQ(svSA25LStatus.Get(), 0x1C);
}

TEST(S25HSContainer, ThePasswordIsMaskedOutsideItsEdit) {
    RegisterSpansionOptions();
    CurDev.Algo = 541;
    CurDev.Size = 0x2000000;
    SubAlgo = 1;
    InitDevOption(kOptDefaults);
    svS25HSPassword.Set(0x0123456789ABCDEFull);
    OptY3Form.reset();
    OptY3MainDialog d(InitDevOption(kOptBuild) == 1);
    int found = 0;
    for (auto* e : d.findChildren<QLineEdit*>()) {
        if (e->text() != "0123456789ABCDEF") continue;
        ++found;
        EXPECT_EQ(e->echoMode(), QLineEdit::PasswordEchoOnEdit);
    }
    EXPECT_EQ(found, 1);
    OptY3Form.reset();
    OptY3Gb = nullptr;
    ResetY3Families();
}

// The five S25HS register grids: captions with the family defaults, only the
// bits of each edit mask change, OK stores each into its own byte.
TEST(S25HSContainer, EachGridEditsOnlyItsMaskedBits) {
    RegisterSpansionOptions();
    CurDev.Algo = 541;
    CurDev.Size = 0x2000000;
    SubAlgo = 1;
    InitDevOption(kOptDefaults);
    OptY3Form.reset();
    OptY3MainDialog d(InitDevOption(kOptBuild) == 1);
    auto& box = dynamic_cast<DescribedContainer&>(*OptY3Form);
    const struct {
        const char* caption;
        std::uint8_t mask, def;
        SvField<std::uint8_t> field;
    } grids[] = {
        {" Status Register1 [00h Default:00h] ", 0x9C, 0x00, svS25HSStr1n},
        {"Configuration Register 1 [00h Default:00h]", 0x75, 0x00, svS25HSCfr1n},
        {"Configuration Register 2 [08h Default:08h]", 0xBF, 0x08, svS25HSCfr2n},
        {"Configuration Register 3 [00h Default:00h]", 0xFF, 0x00, svS25HSCfr3n},
        {"Configuration Register 4 [08h Default:08h]", 0xFF, 0x08, svS25HSCfr4n},
    };
    ASSERT_EQ(box.statusRegs.size(), std::size(grids));
    for (std::size_t i = 0; i < std::size(grids); ++i) {
        SCOPED_TRACE(grids[i].caption);
        StatusRegPanel* g = box.statusRegs[i];
        EXPECT_EQ(g->Title()->text().toStdString(), grids[i].caption);
        for (int col = 0; col < 8; ++col) g->EditBit(col, 2);  // toggle every bit
        EXPECT_EQ(g->Working(), static_cast<std::uint8_t>(grids[i].def ^ grids[i].mask));
    }
    std::uint8_t valid = 1;
    OptY3Form->Ok(valid);
    ASSERT_EQ(valid, 1);
    for (const auto& g : grids) EXPECT_EQ(g.field.Get(), static_cast<std::uint8_t>(g.def ^ g.mask)) << g.caption;
    OptY3Form.reset();
    OptY3Gb = nullptr;
    ResetY3Families();
}

// The protection list is refused when it names a sector the layout chosen in
// the configuration options does not have; the registers land in their fields.
TEST(S28HSContainer, TheProtectionListFollowsTheChosenLayout) {
    RegisterSpansionOptions();
    CurDev.Algo = 544;
    CurDev.Size = 0x2000000;
    CurDev.UesLen = 30;  // the 256 Mbit part's first sector map
    SubAlgo = 1;
    InitDevOption(kOptDefaults);
    EXPECT_EQ(svS28HSCfr4n.Get(), 0xA8);
    EXPECT_EQ(svS28HSCfr5n.Get(), 0x40);
    EXPECT_EQ(svS28HSEfx1.Get(), 0x7FF);
    EXPECT_EQ(S28HSProtectionSectors(0x00, 0x00), 160) << "4 KB sectors at the bottom";
    EXPECT_EQ(S28HSProtectionSectors(0x00, 0x08), 128) << "uniform";
    svS28HSCfr3n.Set(0x08);
    for (const auto& [list, ok] : {std::pair{"0-127", true}, std::pair{"150", false}}) {
        SCOPED_TRACE(list);
        OptY3Form.reset();
        OptY3MainDialog d(InitDevOption(kOptBuild) == 1);
        QLineEdit* edit = nullptr;
        for (auto* e : d.findChildren<QLineEdit*>())
            if (e->text().isEmpty() && e->maxLength() >= 99) edit = e;
        ASSERT_NE(edit, nullptr);
        edit->setText(list);
        std::uint8_t valid = 1;
        OptY3Form->Ok(valid);
        EXPECT_EQ(valid != 0, ok);
        if (ok) {
            EXPECT_EQ(svPtStr.Get(), "0-127");
        }
        OptY3Form.reset();
        OptY3Gb = nullptr;
        svPtStr.Set("");
    }
    ResetY3Families();
}

// Every register a panel of fields on its own settings field: a change in
// one protection-mode row of ASPO survives the OK, and the EnduraFlex
// pointers land at their descending offsets.
TEST(S28HSContainer, RegistersAreFieldPanelsOnTheirOwnFields) {
    RegisterSpansionOptions();
    CurDev.Algo = 544;
    CurDev.Size = 0x2000000;
    CurDev.UesLen = 30;
    SubAlgo = 1;
    InitDevOption(kOptDefaults);
    OptY3Form.reset();
    OptY3MainDialog d(InitDevOption(kOptBuild) == 1);
    auto& box = static_cast<DescribedContainer&>(*OptY3Form);
    std::vector<std::string> titles;
    for (auto* r : box.registers) titles.push_back(r->Title()->text().toStdString());
    ASSERT_EQ(box.registers.size(), 13u);
    EXPECT_TRUE(box.statusRegs.empty());
    EXPECT_NE(titles[0].find("Status Register-1"), std::string::npos) << titles[0];
    EXPECT_NE(titles[12].find("(Pointer-4)"), std::string::npos) << titles[12];

    RegisterPanel* aspo = box.registers[6];
    ASSERT_EQ(aspo->RowCount(), 6);
    for (int row : {0, 3}) {  // ASPRDP (bit 5), ASPPWD (bit 2)
        QComboBox* c = aspo->Row(row)->Combo();
        c->setCurrentIndex(0);
        emit c->activated(0);
    }
    RegisterPanel* efx4 = box.registers[12];
    ASSERT_EQ(efx4->RowCount(), 3);
    QLineEdit* eptad = efx4->Row(0)->Edit();  // EPTAD4, bits 10..2
    eptad->selectAll();
    QTest::keyClicks(eptad, "12");
    std::uint8_t valid = 1;
    OptY3Form->Ok(valid);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(svS28HSAsp.Get(), 0xFFDB);
    EXPECT_EQ(svS28HSEfx4.Get(), 0x12 << 2 | 3);
    EXPECT_EQ(svS28HSEfx1.Get(), 0x7FF);
    EXPECT_EQ(svS28HSEfx0.Get(), 0x03);
    OptY3Form.reset();
    OptY3Gb = nullptr;
    ResetY3Families();
}

// S25FL-P/A/D and S25FL-K: one grid a register of the part, the bits outside
// its edit mask fixed, the working bytes stored by OK.
TEST(S25FLGridContainers, RegistersOfThePartAsGrids) {
    RegisterSpansionOptions();
    const struct {
        const char* name;
        int algo, sub;
        std::vector<std::string> captions;  // after the defaults
        std::uint8_t firstMask;
    } cases[] = {
        {"S25FL004A", 539, 1, {" Status Register [00h Default:00h] "}, 0x9C},
        {"S25FL032P", 539, 2, {" Status Register [00h Default:00h] ", " Configuration Register [00h Default:00h] "}, 0x9C},
        {"S25FL116K", 545, 1, {" Status Register-1 [00h Default:00h] ", " Statis Register-2 [04h Default:04h] "}, 0xFC},
        {"S25FL208K", 545, 1, {" Status Register-1 [00h Default:00h] ", " Statis Register-2 [00h Default:00h] "}, 0xFC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CurDevName = CurDevEntry.Name = c.name;
        CurDev.Algo = static_cast<std::uint16_t>(c.algo);
        SubAlgo = static_cast<std::uint8_t>(c.sub);
        InitDevOption(kOptDefaults);
        OptY3Form.reset();
        OptY3MainDialog d(InitDevOption(kOptBuild) == 1);
        d.show();
        QApplication::processEvents();
        if (const char* dir = std::getenv("FENNICK_SHOTS"))
            d.grab().save(QString(dir) + "/" + c.name + ".png");
        auto& box = dynamic_cast<DescribedContainer&>(*OptY3Form);
        std::vector<std::string> shown;
        for (auto* p : box.statusRegs)
            if (p->isVisibleTo(&d)) shown.push_back(p->Title()->text().toStdString());
        EXPECT_EQ(shown, c.captions);
        StatusRegPanel* sr = box.statusRegs[0];
        sr->EditBit(0, 1);  // bit 7: SRWD or SRP0, editable
        sr->EditBit(1, 1);  // bit 6: fixed on the P/A/D parts
        EXPECT_EQ(sr->Working(), (0xC0 & c.firstMask));
        std::uint8_t valid = 1;
        OptY3Form->Ok(valid);
        EXPECT_EQ(c.algo == 539 ? svS25FL539Status.Get() : svS25FL545Status1.Get(), 0xC0 & c.firstMask);
        OptY3Form.reset();
        OptY3Gb = nullptr;
    }
    ResetY3Families();
}

// S25FL-L: four grids from the family's records, the one-time registers as
// hexadecimal edits; an emptied protection edit stores 0.
TEST(S25FLGridContainers, TheLGenerationAddsItsOneTimeRegisters) {
    RegisterSpansionOptions();
    CurDevName = CurDevEntry.Name = "S25FL128L";
    CurDev.Algo = 546;
    CurDev.Size = 0x1000000;
    SubAlgo = 1;
    InitDevOption(kOptDefaults);
    OptY3Form.reset();
    OptY3MainDialog d(InitDevOption(kOptBuild) == 1);
    d.show();
    QApplication::processEvents();
    if (const char* dir = std::getenv("FENNICK_SHOTS")) d.grab().save(QString(dir) + "/S25FL128L.png");
    auto& box = dynamic_cast<DescribedContainer&>(*OptY3Form);
    std::vector<std::string> shown;
    for (auto* p : box.statusRegs) shown.push_back(p->Title()->text().toStdString());
    EXPECT_EQ(shown, (std::vector<std::string>{" Status Register-1 [00h Default:00h] ",
                                               " Configuration Register-1 [00h Default:00h] ",
                                               " Configuration Register-2 [60h Default:60h] ",
                                               " Configuration Register-3 [78h Default:78h] "}));
    EXPECT_EQ(box.values64.size(), 1u);
    ASSERT_EQ(box.registers.size(), 2u);
    QLineEdit* irp = box.registers[0]->Row(0)->Edit();
    EXPECT_EQ(irp->text().toUpper().toStdString(), "FFFF");
    irp->selectAll();
    QTest::keyClick(irp, Qt::Key_Backspace);
    box.statusRegs[2]->EditBit(0, 1);  // IO3R
    std::uint8_t valid = 1;
    OptY3Form->Ok(valid);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(svS25FL546Irp.Get(), 0x0000);
    EXPECT_EQ(svS25FL546Cr2.Get(), 0xE0);
    OptY3Form.reset();
    OptY3Gb = nullptr;
    ResetY3Families();
}

// With FENNICK_SCREEN_DIR set, the common dialog of each container is saved
// as a picture there.
TEST(SpansionScreens, CommonDialogs) {
    const char* dir = std::getenv("FENNICK_SCREEN_DIR");
    if (!dir) GTEST_SKIP() << "FENNICK_SCREEN_DIR not set";
    RegisterSpansionOptions();
    const struct {
        int algo, sub;
        const char* name;
    } shots[] = {{523, 2, "s25l"}, {528, 9, "sa25l"}, {541, 1, "s25hs"}, {542, 1, "s26hs_spi"}, {543, 1, "s26hs_hb"},
                  {544, 1, "s28hs"}};
    for (const auto& s : shots) {
        CurDev.Algo = static_cast<std::uint16_t>(s.algo);
        CurDev.Size = 0x2000000;
        SubAlgo = s.sub;
        InitDevOption(kOptDefaults);
        OptY3Form.reset();
        int r = InitDevOption(kOptBuild);
        OptY3MainDialog d(r == 1);
        d.show();
        QApplication::processEvents();
        d.grab().save(QString::fromStdString(std::string(dir) + "/" + s.name + ".png"));
        OptY3Form.reset();
        OptY3Gb = nullptr;
    }
    ResetY3Families();
}

}  // namespace
}  // namespace fennick
