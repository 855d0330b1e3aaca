// The 8051 option dialogs on the simulated programmer: what a dialog's OK
// stores is what the family's Security then writes into the chip in the
// socket, and what Cancel leaves behind never reaches it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <set>
#include <string>

#include "catalogue/current_device.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "options/forms/family_options.h"
#include "options/forms/option_form.h"
#include "options/option_actions.h"
#include "sim/chips/mcs51_parallel.h"

namespace fennick::test {
namespace {

class Mcs51OptionsRun : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ResetOptActions();
        ResetOptionDialogs();
        RegisterMcs51Options();
        Svc().ShowDevOption = [](int algo) { return ShowDevOption(algo); };
    }
    void TearDown() override {
        ResetOptionDialogs();
        FamilyBench::TearDown();
    }
    void UseDevice(const std::string& name, int model) {
        const DeviceEntry* found = FindDeviceOn(name, model);
        ASSERT_NE(found, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*found, model)) << ui.LogText();
    }
    sim::Mcs51State& State() { return dynamic_cast<sim::Mcs51State&>(*board->Sock().chip); }
    // The record's Option command; `act` works the dialog and closes it.
    void Option(const std::function<void(OptionForm&)>& act) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            seen = true;
            // The AT89LP fuse dialog is a dialog of its own: it is only closed.
            if (auto* form = qobject_cast<OptionForm*>(dialog))
                act(*form);
            else
                dialog->reject();
        });
        EXPECT_EQ(CurAlgoOps.Option(), 1);
        EXPECT_TRUE(seen);
    }
};

template <typename W>
W* Field(QWidget& d, const char* label) {
    for (QLabel* l : d.findChildren<QLabel*>())
        if (l->text() == label && l->buddy()) return qobject_cast<W*>(l->buddy());
    for (QGroupBox* g : d.findChildren<QGroupBox*>())
        if (g->title() == label && g->findChild<QButtonGroup*>()) return qobject_cast<W*>(g);
    ADD_FAILURE() << label;
    return nullptr;
}

void TypeHex(QLineEdit* e, const char* text) {
    e->setText(text);
    e->setModified(true);
}

// W78E58B: the encryption row and the two seeds set in the dialog are the
// option cells Security writes; a Cancel afterwards changes nothing there.
TEST_F(Mcs51OptionsRun, W78eOptionByteAndSeedsReachTheChip) {
    UseDevice("W78E58B", 4);
    svW7xE5xx.Set(0xFF);
    Option([](OptionForm& f) {
        Field<QComboBox>(f, "&Encryption[2]")->setCurrentIndex(0);
        TypeHex(Field<QLineEdit>(f, "SEED&0"), "12");
        TypeHex(Field<QLineEdit>(f, "SEED&1"), "34");
        f.OkButton()->click();
    });
    EXPECT_EQ(svW7xE5xx.Get(), 0xFB);
    Option([](OptionForm& f) {
        Field<QComboBox>(f, "&Lock Bit [0]")->setCurrentIndex(0);
        TypeHex(Field<QLineEdit>(f, "SEED&0"), "99");
        f.CancelButton()->click();
    });
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(State().Option(0), 0xFB);
    EXPECT_EQ(State().Option(1), 0x12);
    EXPECT_EQ(State().Option(2), 0x34);
}

// The security mode of the 89C51Rx dialog and the protect choice of the
// AT89C5x-type dialog are the lock bits Security programs.
TEST_F(Mcs51OptionsRun, LockChoicesReachTheChip) {
    struct Case {
        const char* name;
        int model;
        const char* label;
        int item;
        bool lock2;
    };
    for (const Case& c : {Case{"P89C51RB2", 4, "Security &mode", 0, false}, Case{"IS89C51", 0, "Protect", 1, true}}) {
        SCOPED_TRACE(c.name);
        UseDevice(c.name, c.model);
        Option([&c](OptionForm& f) {
            if (auto* list = Field<QComboBox>(f, c.label))
                list->setCurrentIndex(c.item);
            else
                Field<QGroupBox>(f, c.label)->findChild<QButtonGroup*>()->button(c.item)->click();
            f.OkButton()->click();
        });
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_TRUE(State().LockBit(0));
        EXPECT_EQ(State().LockBit(1), c.lock2);
        EXPECT_FALSE(State().LockBit(2));
    }
}

// Each device row of an algorithm with one of these dialogs opens it from
// its record's Option command, on the first model that offers the row.
TEST_F(Mcs51OptionsRun, TheOptionCommandOfTheDevicesOpensTheirDialog) {
    const std::set<std::string> shows{"ShowOpt89LPx05x",  "ShowOptT89C51RD2", "ShowOptAT89C51xD2", "ShowOpt89C51RE2",
                                      "ShowOpt89C51CC02", "ShowOptT87C5111",  "ShowOptAT89C5x",    "ShowOpt89C51Rx",
                                      "ShowOpt87C76x",    "ShowOpt89LPC9xx",  "ShowOpt89V52X",     "ShowOpt89CSST",
                                      "ShowOpt89CSSTRC",  "ShowOptW78E5x",    "ShowOptW78E052",    "ShowOptSM59xx",
                                      "ShowOptMPC89x51",  "ShowOpt99C52"};
    std::set<std::uint32_t> done;
    int opened = 0;
    for (const auto& e : DeviceList) {
        if (done.count(e.Algo) || !shows.count(OptionShowName(static_cast<int>(e.Algo)))) continue;
        int model = -1;
        for (int m : {4, 5, 0, 1, 3})
            if (model < 0 && (e.Models & ModelBit(m)) && IsDevSupportedOn(e, m)) model = m;
        if (model < 0) continue;
        done.insert(e.Algo);
        SCOPED_TRACE(e.Name + " algorithm " + std::to_string(e.Algo));
        ASSERT_TRUE(FamilyBench::Use(e, model)) << ui.LogText();
        if (OptionShowName(static_cast<int>(CurDev.Algo)) == "ShowOptY3Main") continue;
        Option([](OptionForm& f) { f.reject(); });
        ++opened;
    }
    EXPECT_GE(opened, 10);
}

}  // namespace
}  // namespace fennick::test
