#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "options/panels/lock_choice_panel.h"

namespace fennick {
namespace {

// A five-bit protection field (bits 6:2) whose block choices leave bits
// open, and two sector choices that fix them all.
std::vector<ProtectChoice> Choices(std::uint8_t) {
    return {{"[0xx00] None", 0x00, 0x4C},
            {"[00x01] Block 1", 0x04, 0x6C},
            {"[0xx1x] All Blocks", 0x3C, 0x48},
            {"[10000] Sector 2-31", 0x40, 0},
            {"[11111] Sector 24-31", 0x7C, 0}};
}

LockChoiceDesc Desc(std::uint8_t* status, std::uint8_t* config) {
    LockChoiceDesc d;
    d.status = Store::Session(status);
    d.displayMask = 0xFC;
    d.locks = {{"Status Register Write Protect[7] SRWD", 7}};
    d.choiceLabel = "Block Protection[6:2] SEC,TB,BP[2:0]";
    d.choiceField = 0x7C;
    d.choices = Choices;
    if (config) {
        d.hasSecond = true;
        d.second = Store::Session(config);
        d.secondMask = 0x08;
        d.secondRow = {"TB(OTP)", 3, {"[0] Top", "[1] Bottom"}};
        d.choices = [](std::uint8_t cfg) {
            return std::vector<ProtectChoice>{{cfg & 8 ? "[01] 1 Block(0)" : "[01] 1 Block(3)", 0x04, 0}};
        };
    }
    return d;
}

TEST(LockChoicePanel, StoredFieldSelectsTheChoiceWhosePatternItMatches) {
    const struct {
        std::uint8_t status;
        int index;
    } cases[] = {
        {0x00, 0},         // 00000
        {0x10, 0},         // 00100: None leaves bit 2 open
        {0x0C, 2},         // 00011 matches 0xx1x
        {0x08, 2},         // 00010: "All Blocks" by its pattern, not by its written bits
        {0x3C | 0x80, 2},  // 01111 with SRWD set
        {0x04, 1},
        {0x40, 3},
        {0x7C, 4},
    };
    for (const auto& c : cases) {
        std::uint8_t s = c.status;
        LockChoicePanel p(Desc(&s, nullptr));
        EXPECT_EQ(p.ChoiceCombo()->currentIndex(), c.index) << int(c.status);
        EXPECT_EQ(p.Status(), c.status) << "showing changes nothing";
    }
}

TEST(LockChoicePanel, ChoiceWritesItsFieldAndKeepsTheLockAndTheRest) {
    std::uint8_t s = 0x83;  // SRWD, and two bits outside the field
    LockChoicePanel p(Desc(&s, nullptr));
    EXPECT_EQ(p.StatusText()->text().toStdString(), "100000xx");
    p.ChoiceCombo()->setCurrentIndex(2);
    EXPECT_EQ(p.Status(), 0xBF);
    p.LockCombo(0)->setCurrentIndex(0);
    EXPECT_EQ(p.Status(), 0x3F);
    EXPECT_EQ(p.ChoiceCombo()->currentIndex(), 2);
    EXPECT_EQ(p.StatusText()->text().toStdString(), "001111xx");
    EXPECT_EQ(s, 0x83) << "nothing stored before OK";
    p.WriteBack();
    EXPECT_EQ(s, 0x3F);
}

TEST(LockChoicePanel, SecondRegisterRebuildsTheTextsAndKeepsTheChoice) {
    std::uint8_t s = 0x04, cfg = 0x00;
    LockChoicePanel p(Desc(&s, &cfg));
    EXPECT_EQ(p.ChoiceCombo()->itemText(0).toStdString(), "[01] 1 Block(3)");
    EXPECT_EQ(p.SecondText()->text().toStdString(), "xxxx0xxx");
    p.SecondCombo()->setCurrentIndex(1);
    EXPECT_EQ(p.ChoiceCombo()->itemText(0).toStdString(), "[01] 1 Block(0)");
    EXPECT_EQ(p.ChoiceCombo()->currentIndex(), 0);
    EXPECT_EQ(p.SecondText()->text().toStdString(), "xxxx1xxx");
    EXPECT_EQ(p.Status(), 0x04);
    p.WriteBack();
    EXPECT_EQ(cfg, 0x08);
}

}  // namespace
}  // namespace fennick
