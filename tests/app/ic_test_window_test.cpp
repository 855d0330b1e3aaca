// The "IC Test" window and its library window on a simulated USB programmer
// with a 74-series chip in the socket: vectors typed or loaded, Test and Auto
// Find with their boxes, the pin field, and a library file that is replaced
// only by a valid entry.
#include "ui/ic_test_window.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "buffer/logic_library.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "hw/sim_bench.h"
#include "support/temp_dir.h"
#include "ui/editors/cell_grid.h"

namespace fennick::test {
namespace {

using ::testing::HasSubstr;

class IcTestWindow : public SimBench {
protected:
    void SetUp() override {
        SimBench::SetUp();
        items[47] = MakeStandIn(47, "pin-level test logic", 8838);
        LibraryPath = dir.path();
        std::filesystem::copy_file(std::filesystem::path(FENNICK_TEST_BIN_DIR) / kLgFileName, LgFilePath());
        ResetIcWorkArea();
        svSound.Set(1);  // the result sounds reach the frontend
        usb = &Plug(4);
        ASSERT_EQ(Connect(4, kConnectStartup), 1) << ui.LogText();
        port->SelectDevice("74LS74");
        form = std::make_unique<TFormEditTTL>();
    }
    void TearDown() override {
        form.reset();
        ResetIcWorkArea();
        SimBench::TearDown();
    }

    void LoadEntry(const std::string& name) {
        TEditLgFile lib;
        ASSERT_TRUE(lib.ReadLibrary());
        lib.Select(lib.Library().Find(name));
        lib.ButtonLoadClick();
        form->SetPins(IcPins);
    }
    std::string LastBox() const { return ui.boxes.empty() ? std::string() : ui.boxes.back().text; }
    static std::string FileText() {
        std::ifstream in(LgFilePath(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Type(const QString& keys) {
        for (QChar c : keys) QTest::keyClick(form->grid(), c.toLatin1());
    }

    TempDir dir;
    sim::UsbProgrammer* usb = nullptr;
    std::unique_ptr<TFormEditTTL> form;
};

TEST_F(IcTestWindow, ALoadedEntryPassesItsChipAndFailsAnother) {
    LoadEntry("7474");
    EXPECT_EQ(IcPins, 14);
    EXPECT_EQ(IcName, "7474");
    EXPECT_EQ(form->RowText(0).toStdString(), "0X01LHGHL10X0V");
    form->ButtonTestClick();
    EXPECT_EQ(LastBox(), "Ic Test Pass.");
    ASSERT_FALSE(ui.beeps.empty());
    EXPECT_EQ(ui.beeps.back(), true);

    port->SelectDevice("74LS00");
    form->ButtonTestClick();
    EXPECT_THAT(LastBox(), HasSubstr("Vector Test Fail.\nLocation:1\n Test In:0X01LHGHL10X0V\nTest Out:"));
    ASSERT_FALSE(ui.beeps.empty());
    EXPECT_EQ(ui.beeps.back(), false);
    EXPECT_FALSE(usb->board().AnySupplyOn());
}

TEST_F(IcTestWindow, AutoFindNamesTheChipOrSaysNoneFits) {
    form->ButtonAutoFindClick();
    EXPECT_EQ(LastBox(), "7474,");
    port->SelectDevice("no chip");
    form->ButtonAutoFindClick();
    EXPECT_EQ(LastBox(), "Device not found!");
    ASSERT_FALSE(ui.beeps.empty());
    EXPECT_EQ(ui.beeps.back(), false);
    std::filesystem::remove(LgFilePath());
    form->ButtonAutoFindClick();
    EXPECT_EQ(LastBox(), "Unable to open \"lg.dat\"!");
    form->ButtonFileClick();
    EXPECT_EQ(LastBox(), "Unable to open \"lg.dat\"!");
}

TEST_F(IcTestWindow, AnEmptyWorkAreaOrABusyProgrammerIsNotRun) {
    int runs = 0;
    auto run = Svc().IcTest;
    Svc().IcTest = [&](const IcTestJob& j, IcTestOutcome& o) { return ++runs, run(j, o); };
    form->ButtonTestClick();
    EXPECT_EQ(LastBox(), "Buffer is empty.");
    EXPECT_EQ(runs, 0);
    // Nor while an operation holds the programmer.
    LoadEntry("7474");
    Busy = 1;
    form->ButtonTestClick();
    form->ButtonAutoFindClick();
    Busy = 0;
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(LastBox(), "Buffer is empty.");
    form->ButtonTestClick();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Busy.load(), 0);
}

TEST_F(IcTestWindow, ThePinFieldKeepsAnEvenCountFrom8To48) {
    struct Case {
        const char* typed;
        int pins;
    };
    for (const Case& c : {Case{"15", 14}, Case{"5", 8}, Case{"50", 48}, Case{"20", 20}}) {
        form->pinsEdit()->setText(QString::fromLatin1(c.typed));
        emit form->pinsEdit()->editingFinished();
        EXPECT_EQ(IcPins, c.pins) << c.typed;
        EXPECT_EQ(form->pinsEdit()->text().toInt(), c.pins);
        EXPECT_EQ(form->grid()->Columns(), c.pins);
        EXPECT_EQ(form->CursorVector(), 0);
    }
}

TEST_F(IcTestWindow, TypedSymbolsAreStoredAndTheCursorWraps) {
    form->SetPins(8);
    Type("h.z0");
    EXPECT_EQ(form->RowText(0).toStdString(), "H.Z0....");
    EXPECT_EQ(IcVectorBuf[1], '\0');
    EXPECT_EQ(form->CursorColumn(), 4);
    Type("q");  // not a symbol
    EXPECT_EQ(form->CursorColumn(), 4);
    Type("1111");
    EXPECT_EQ(form->CursorVector(), 1) << "past the last column to the next vector";
    EXPECT_EQ(form->CursorColumn(), 0);
    QTest::keyClick(form->grid(), Qt::Key_Left);
    EXPECT_EQ(form->CursorVector(), 0);
    EXPECT_EQ(form->CursorColumn(), 7);
    QTest::keyClick(form->grid(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(form->CursorVector(), form->VectorCapacity() - 1);
    EXPECT_EQ(form->TopVector(), form->VectorCapacity() - kIcVisibleRows);
    QTest::keyClick(form->grid(), Qt::Key_Down);
    EXPECT_EQ(form->CursorVector(), form->VectorCapacity() - 1) << "never past the work area";
    QTest::keyClick(form->grid(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(form->CursorVector(), 0);
    QTest::keyClick(form->grid(), Qt::Key_PageDown);
    EXPECT_EQ(form->CursorVector(), kIcVisibleRows);
}

TEST_F(IcTestWindow, SaveReplacesTheFileOnlyWithAValidEntry) {
    const std::string before = FileText();
    LoadEntry("7408");
    TEditLgFile lib;
    ASSERT_TRUE(lib.ReadLibrary());
    lib.Select(lib.Library().Find("7408"));
    struct Refusal {
        const char* name;
        const char* why;
    };
    for (const Refusal& r : {Refusal{"74 08", "blank"}, Refusal{"74.08", "\".\""}, Refusal{"", "empty"},
                             Refusal{"7408ABCDEF", "more than 9"}}) {
        lib.askName = [&r](const std::string&) { return std::optional<std::string>(r.name); };
        lib.ButtonSaveClick();
        EXPECT_EQ(ui.boxes.back().caption, "Warning") << r.name;
        EXPECT_THAT(LastBox(), HasSubstr(r.why)) << r.name;
    }
    IcVectorBuf[14 + 3] = '\0';  // an empty position in vector 2
    lib.askName = [](const std::string& proposal) {
        EXPECT_EQ(proposal, "7408");
        return std::optional<std::string>("MYGATE");
    };
    lib.ButtonSaveClick();
    EXPECT_EQ(LastBox(), "Vector 2 has an empty position at pin 4.");
    EXPECT_EQ(FileText(), before) << "nothing written";

    // A valid change of an entry in the middle: the others stay as they were.
    IcVectorBuf[14 + 3] = '1';
    lib.askName = [](const std::string&) { return std::optional<std::string>("7408"); };
    ui.answers = {true};
    lib.ButtonSaveClick();
    ASSERT_EQ(ui.questions.back(), "Name is already existed. Overwrite?");
    const std::string after = FileText();
    const auto entryAt = before.find(".7408 14"), nextAt = before.find(".7410 14");
    EXPECT_EQ(after.substr(0, entryAt), before.substr(0, entryAt));
    EXPECT_EQ(after.substr(after.find(".7410 14")), before.substr(nextAt));
    const auto reread = ReadLgLibrary(LgFilePath());
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->entries.size(), 13u);
    EXPECT_EQ(reread->entries[static_cast<std::size_t>(reread->Find("7408"))].vectors, WorkAreaVectors());

    // Delete takes the entry out after the question.
    TEditLgFile again;
    ASSERT_TRUE(again.ReadLibrary());
    again.Select(again.Library().Find("7408"));
    ui.answers = {true};
    again.ButtonDeleteClick();
    EXPECT_EQ(ReadLgLibrary(LgFilePath())->Find("7408"), -1);
    EXPECT_EQ(ReadLgLibrary(LgFilePath())->entries.size(), 12u);
}

// Pictures of both windows, for looking at the layout by eye: run with
// --gtest_also_run_disabled_tests and FENNICK_SCREEN_DIR=<folder>.
TEST_F(IcTestWindow, DISABLED_Shoot) {
    const char* dirEnv = std::getenv("FENNICK_SCREEN_DIR");
    ASSERT_NE(dirEnv, nullptr);
    LoadEntry("7474");
    form->show();
    QApplication::processEvents();
    form->grab().save(QString::fromStdString(std::string(dirEnv) + "/ic_test.png"));
    TEditLgFile lib(form.get());
    lib.show();
    QApplication::processEvents();
    lib.grab().save(QString::fromStdString(std::string(dirEnv) + "/ic_library.png"));
}

}  // namespace
}  // namespace fennick::test
