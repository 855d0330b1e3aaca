#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <chrono>

#include "buffer/checksums.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_history.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "selection_fixture.h"
#include "support/recording_frontend.h"
#include "support/temp_dir.h"
#include "ui/commands.h"
#include "ui/device_startup.h"
#include "ui/history_dialog.h"
#include "ui/select_device_dialog.h"
#include "ui/selection_hooks.h"

namespace fennick {
namespace {

using test::Selections;

class SelectionWindows : public ::testing::Test {
protected:
    void SetUp() override {
        SvRecord.Clear();
        ResetProgramState();
        ResetServices();
        ResetSelectionHooks();
        test::ResetSelections();
        test::InstallSmallCatalogue();
        HwModel = 0;
        DemoMode = 0;
        Svc().InitDevOption = [this](int action) {
            initActions.push_back(action);
            return 1;
        };
        test::InstallSelectionRecorder();
        ChkHooks() = ChecksumHooks{};
        ChkHooks().DisableMenus = [this] { ++checksums; };
        Svc().ShowDeviceInfo = [this] { ++infoPanels; };
    }

    template <typename T>
    static T* Find(QWidget* w, const char* name) {
        T* child = w->findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    static QStringList Column(QTableView* table, int column) {
        QStringList texts;
        for (int r = 0; r < table->model()->rowCount(); ++r)
            texts << table->model()->index(r, column).data().toString();
        return texts;
    }

    static QStringList Items(QListWidget* list) {
        QStringList texts;
        for (int r = 0; r < list->count(); ++r) texts << list->item(r)->text();
        return texts;
    }

    test::RecordingFrontend ui;
    std::vector<int> initActions;
    int checksums = 0, infoPanels = 0;
};

TEST_F(SelectionWindows, SearchNarrowsTheListsAndOkSelects) {
    DeviceList.push_back(test::MakeEntry(70, "AS29F010", 0x08));  // ALLIANCE
    DeviceList.push_back(test::MakeEntry(89, "M6759", 0x08));     // ALi
    TFormSelDev dialog;
    dialog.show();
    auto* find = Find<QLineEdit>(&dialog, "findEdit");
    auto* mfgs = Find<QListWidget>(&dialog, "mfgList");
    auto* devices = Find<QTableView>(&dialog, "deviceTable");
    EXPECT_EQ(Items(mfgs), (QStringList{"ALi", "ALLIANCE", "AMD", "ATMEL", "LATTICE", "MICROCHIP"}));
    EXPECT_EQ(dialog.focusWidget(), find);

    QTest::keyClicks(find, "at28 64");
    EXPECT_EQ(Items(mfgs), QStringList{"ATMEL"});
    EXPECT_EQ(Column(devices, 0), QStringList{"AT28C64"});
    EXPECT_EQ(Column(devices, 1), QStringList{"DIP8"});
    EXPECT_TRUE(Find<QPlainTextEdit>(&dialog, "description")->toPlainText().contains("Device name:AT28C64"));

    svGangSetNo[3].Set(0);
    QTest::mouseClick(Find<QPushButton>(&dialog, "okButton"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(Selections().size(), 1u);
    EXPECT_EQ(Selections()[0].name, "AT28C64");
    EXPECT_EQ(Selections()[0].flags, kSelAddHistory);
    EXPECT_EQ(svVectorVcc.Get(), 50);
    EXPECT_EQ(svVectorVccIO.Get(), 50);
    EXPECT_EQ(svGangSetNo[3].Get(), 3);
    EXPECT_EQ(svGangSetStart[3].Get(), 3u * 0x8000);
    EXPECT_EQ(initActions, std::vector<int>{1});
    EXPECT_EQ(checksums, 1);
    EXPECT_EQ(infoPanels, 2);  // by the selection, and again after the checksum
    EXPECT_EQ(HistoryCount(), 1);
}

TEST_F(SelectionWindows, KeysAndClicksAlwaysLeaveADeviceChosen) {
    TFormSelDev dialog;
    dialog.show();
    auto* find = Find<QLineEdit>(&dialog, "findEdit");
    auto* devices = Find<QTableView>(&dialog, "deviceTable");
    QTest::keyClicks(find, "at");
    EXPECT_EQ(DeviceList[dialog.SelectedIndex()].Name, "AT28C64");
    QTest::keyClick(find, Qt::Key_Down);
    EXPECT_EQ(DeviceList[dialog.SelectedIndex()].Name, "AT29C010");
    QTest::keyClick(find, Qt::Key_Down);
    EXPECT_EQ(DeviceList[dialog.SelectedIndex()].Name, "AT29C010");
    QTest::keyClick(find, Qt::Key_Up);
    EXPECT_EQ(DeviceList[dialog.SelectedIndex()].Name, "AT28C64");
    devices->clearSelection();
    EXPECT_EQ(DeviceList[dialog.SelectedIndex()].Name, "AT29C010");
}

TEST_F(SelectionWindows, NoMatchDisablesOkAndTypeChoiceFilters) {
    TFormSelDev dialog;
    dialog.show();
    auto* find = Find<QLineEdit>(&dialog, "findEdit");
    auto* ok = Find<QPushButton>(&dialog, "okButton");
    QTest::keyClicks(find, "64at");
    EXPECT_EQ(Find<QListWidget>(&dialog, "mfgList")->count(), 0);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(&dialog, "infoButton")->isEnabled());
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_TRUE(Selections().empty());

    find->clear();
    auto* type = Find<QComboBox>(&dialog, "typeCombo");
    EXPECT_EQ(type->count(), 6);  // RAM is offered on model 0
    type->setCurrentIndex(2);     // Microcontroller
    EXPECT_EQ(Items(Find<QListWidget>(&dialog, "mfgList")), QStringList{"MICROCHIP"});
    EXPECT_TRUE(ok->isEnabled());
}

TEST_F(SelectionWindows, HeaderClicksSortAndTheWindowRemembersItsState) {
    {
        TFormSelDev dialog;
        dialog.show();
        auto* mfgs = Find<QListWidget>(&dialog, "mfgList");
        auto* devices = Find<QTableView>(&dialog, "deviceTable");
        mfgs->setCurrentRow(0);  // AMD
        EXPECT_EQ(Column(devices, 0), (QStringList{"AM27C010", "AM27C256"}));
        QTest::mouseClick(devices->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(devices->horizontalHeader()->sectionViewportPosition(0) + 5, 5));
        EXPECT_EQ(Column(devices, 0), (QStringList{"AM27C010", "AM27C256"}));
        QTest::mouseClick(devices->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(devices->horizontalHeader()->sectionViewportPosition(0) + 5, 5));
        EXPECT_EQ(Column(devices, 0), (QStringList{"AM27C256", "AM27C010"}));
        devices->selectRow(1);
        QTest::keyClicks(Find<QLineEdit>(&dialog, "findEdit"), "am");
        devices->selectRow(1);
        dialog.resize(700, 480);
        dialog.reject();
    }
    EXPECT_EQ(svSelDevFindText.Get(), "am");
    EXPECT_EQ(svSelDevSortCol.Get(), 0);
    EXPECT_EQ(svSelDevSortDir.Get(), -1);
    EXPECT_EQ(svSelDevWidth.Get(), 700);
    EXPECT_EQ(svSelDevDevIdx.Get(), 1);

    TFormSelDev again;
    again.show();
    EXPECT_EQ(Find<QLineEdit>(&again, "findEdit")->text(), "am");
    EXPECT_EQ(again.width(), 700);
    EXPECT_EQ(Column(Find<QTableView>(&again, "deviceTable"), 0), (QStringList{"AM27C256", "AM27C010"}));
    EXPECT_EQ(DeviceList[again.SelectedIndex()].Name, "AM27C010");
}

TEST_F(SelectionWindows, AFilledListIsOrderedByNameWhateverColumnWasLastSorted) {
    DeviceList[1].PinStyle = 12;  // AM27C256, DIP28
    DeviceList[5].PinStyle = 13;  // AM27C010, DIP32
    svSelDevWidth.Set(700);
    svSelDevHeight.Set(480);
    svSelDevSortCol.Set(1);  // last sorted by package, ascending
    svSelDevSortDir.Set(1);
    TFormSelDev dialog;
    dialog.show();
    auto* devices = Find<QTableView>(&dialog, "deviceTable");
    Find<QListWidget>(&dialog, "mfgList")->setCurrentRow(0);  // AMD
    EXPECT_EQ(Column(devices, 0), (QStringList{"AM27C010", "AM27C256"}));
    // The remembered column is still the sort column: clicking it turns the direction.
    QTest::mouseClick(devices->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(devices->horizontalHeader()->sectionViewportPosition(1) + 5, 5));
    EXPECT_EQ(Column(devices, 1), (QStringList{"DIP32", "DIP28"}));
    QTest::mouseClick(devices->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(devices->horizontalHeader()->sectionViewportPosition(1) + 5, 5));
    EXPECT_EQ(Column(devices, 1), (QStringList{"DIP28", "DIP32"}));
}

TEST_F(SelectionWindows, TypingStaysQuickWithTwentyFiveThousandEntries) {
    DeviceList.clear();
    for (int i = 0; i < 25000; ++i)
        DeviceList.push_back(test::MakeEntry(static_cast<std::uint8_t>(i % 139), ("DEV" + std::to_string(i)).c_str(),
                                             0x08, static_cast<std::int16_t>(i % 5)));
    TFormSelDev dialog;
    dialog.show();
    auto* find = Find<QLineEdit>(&dialog, "findEdit");
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    QTest::keyClicks(find, "d1");
    const auto perKey = (Clock::now() - start) / 2;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(perKey).count(), 50);
    EXPECT_GT(Find<QTableView>(&dialog, "deviceTable")->model()->rowCount(), 0);
}

TEST_F(SelectionWindows, AutoSelectTakesTheChipsIdentifiers) {
    DeviceList[0].MfgId = 0x1F;
    DeviceList[0].DevId = 0x3C;
    DeviceList[2].MfgId = 0x1F;
    DeviceList[2].DevId = 0xD5;
    ChipIdentity answer{0xFF, 0xFF, 28};
    SelHooks().ModelTest = [&](ChipIdentity& id) {
        id = answer;
        return 1;
    };
    std::vector<int> logic;
    Svc().DownLogic = [&](int n) {
        logic.push_back(n);
        return 1;
    };

    TFormSelDev dialog;
    dialog.show();
    ui.answers = {true};
    dialog.AutoSelect();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Device not found.");
    EXPECT_EQ(ui.boxes[0].caption, "Error");
    EXPECT_EQ(logic, (std::vector<int>{47, 0}));  // identification logic, then the device's again
    EXPECT_TRUE(Selections().empty());

    ui.answers = {false};
    dialog.AutoSelect();
    EXPECT_EQ(ui.boxes.size(), 1u);

    answer = {0x1F, 0xD5, 32};
    ui.answers = {true};
    dialog.AutoSelect();
    ASSERT_EQ(Selections().size(), 1u);
    EXPECT_EQ(Selections()[0].name, "AT29C010");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(SelectionWindows, AutoSelectOffersSeveralCandidates) {
    // More candidates than a fixed list would hold, one with a long name.
    const std::string longName(51, 'L');
    for (int i = 0; i < 23; ++i) DeviceList.push_back(test::MakeEntry(9, i ? "MORE" : longName.c_str(), 0x01));
    for (DeviceEntry& e : DeviceList) {
        if (e.Name == "AT28C64" || e.Name == "AT29C010" || e.Name == "MORE" || e.Name == longName) {
            e.MfgId = 0x1F;
            e.DevId = 0x3C;
        }
    }
    SelHooks().ModelTest = [](ChipIdentity& id) {
        id = {0x1F, 0x3C, 28};
        return 1;
    };
    HwModel = 4;
    TFormSelDev dialog;
    dialog.show();
    QStringList shown;
    QTimer::singleShot(0, [&] {
        QWidget* chooser = QApplication::activeModalWidget();
        ASSERT_NE(chooser, nullptr);
        auto* table = chooser->findChild<QTableView*>("candidateTable");
        for (int r = 0; r < table->model()->rowCount(); ++r) shown << table->model()->index(r, 1).data().toString();
        table->selectRow(1);
        QTest::mouseClick(chooser->findChild<QPushButton*>("okButton"), Qt::LeftButton);
    });
    ui.answers = {true};
    dialog.AutoSelect();
    ASSERT_EQ(shown.size(), 25);
    EXPECT_EQ(shown.mid(0, 3), (QStringList{"AT28C64", "AT29C010", QString::fromStdString(longName)}));
    ASSERT_EQ(Selections().size(), 1u);
    EXPECT_EQ(Selections()[0].name, "AT29C010");
}

TEST_F(SelectionWindows, AutoSelectIsHiddenOnTheGangModelAndOffInDemoMode) {
    HwModel = 3;
    {
        TFormSelDev dialog;
        dialog.show();
        EXPECT_FALSE(Find<QPushButton>(&dialog, "autoButton")->isVisible());
    }
    HwModel = 0;
    DemoMode = 1;
    TFormSelDev dialog;
    dialog.show();
    EXPECT_TRUE(Find<QPushButton>(&dialog, "autoButton")->isVisible());
    EXPECT_FALSE(Find<QPushButton>(&dialog, "autoButton")->isEnabled());
}

TEST_F(SelectionWindows, PrintWritesEveryDeviceOfTheModel) {
    test::TempDir dir;
    const QString old = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir.path()));
    DeviceList.push_back(test::MakeEntry(5, "AT90S1200", 0x20, kKindMcu));  // another model's
    SelHooks().IsEngMode = [] { return true; };
    TFormSelDev dialog;
    dialog.show();
    Find<QComboBox>(&dialog, "typeCombo")->setCurrentIndex(2);
    auto* print = Find<QPushButton>(&dialog, "printButton");
    EXPECT_TRUE(print->isVisible());
    EXPECT_TRUE(Find<QLabel>(&dialog, "countLabel")->text().startsWith("1(7) found"));
    QTest::mouseClick(print, Qt::LeftButton);
    QFile file(QString::fromStdString(dir.File("Yorvane_DeviceList.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QDir::setCurrent(old);
    for (const char* name : {"AT28C64", "AM27C256", "GAL16V8", "PIC16F84"}) EXPECT_TRUE(text.contains(name)) << name;
    EXPECT_FALSE(text.contains("AT90S1200"));
    EXPECT_TRUE(text.startsWith("**\n** BRACKWATER Yorvane device list ("));
}

TEST_F(SelectionWindows, HistoryShowsWhatTheModelOffersNewestFirst) {
    HwModel = 8;
    auto add = [](const char* name, std::uint16_t models, std::uint16_t algo) {
        AddDevHistory(test::MakeEntry(5, name, models, kKindMemory, algo), name);
    };
    add("OLDEST", 0x01, 1);
    add("BOTH", 0x09, 1);
    add("REFUSED", 0x01, 13);  // the bus-engine models cannot run algorithm 13
    add("OTHER", 0x08, 1);
    add("NEWEST", 0x01, 1);
    TFormSelDevByHistory dialog;
    dialog.show();
    auto* table = Find<QTableView>(&dialog, "historyTable");
    EXPECT_EQ(Column(table, 1), (QStringList{"NEWEST", "BOTH", "OLDEST"}));
    EXPECT_EQ(Column(table, 0).front(), "ATMEL");

    table->selectRow(2);
    QTest::mouseClick(Find<QPushButton>(&dialog, "okButton"), Qt::LeftButton);
    ASSERT_EQ(Selections().size(), 1u);
    EXPECT_EQ(Selections()[0].name, "OLDEST");
    EXPECT_EQ(Selections()[0].flags, 0);
    EXPECT_EQ(HistoryEntry(4).Name, "OLDEST");
    EXPECT_EQ(HistoryEntry(0).Name, "BOTH");
    EXPECT_EQ(HistoryCount(), 5);
    EXPECT_EQ(initActions, std::vector<int>{1});
}

TEST_F(SelectionWindows, FirstRunTakesTheFirstDeviceTheModelOffers) {
    // The head of the list runs on models 4 to 7 only (algorithm 13); the same
    // chip follows as a row that the bus-engine models run.
    DeviceList = {test::MakeEntry(5, "CHIP", 0x07, kKindMemory, 13),
                  test::MakeEntry(5, "CHIP", 0x8F, kKindMemory, 560)};
    test::TempDir dir;
    LibraryPath = dir.path();
    ASSERT_EQ(AllocBuffers(), 1);
    for (const auto& [model, algo] : {std::pair{8, 560}, {9, 560}, {4, 13}}) {
        HwModel = model;
        ResetCurrentDevice();
        StartUpDevice();
        EXPECT_EQ(CurDevEntry.Algo, algo) << "model " << model;
        EXPECT_TRUE(IsDevShown(CurDevEntry)) << "model " << model;
    }
    FreeBuffers();
}

TEST_F(SelectionWindows, EmptyHistoryOffersNothingToChoose) {
    HwModel = 10;
    AddDevHistory(test::MakeEntry(5, "ONLY-PARALLEL", 0x08), "ONLY-PARALLEL");
    TFormSelDevByHistory dialog;
    dialog.show();
    EXPECT_EQ(Find<QTableView>(&dialog, "historyTable")->model()->rowCount(), 0);
    auto* ok = Find<QPushButton>(&dialog, "okButton");
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_TRUE(Selections().empty());
}

TEST_F(SelectionWindows, CommandsAreRegistered) {
    ClearCommands();
    RegisterSelectionCommands();
    for (const char* name : {"SmSelect", "SmSelectByHistory", "SmDeviceInfo"}) EXPECT_TRUE(HasCommand(name)) << name;
    ClearCommands();
}

}  // namespace
}  // namespace fennick
