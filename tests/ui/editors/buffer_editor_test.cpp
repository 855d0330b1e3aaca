#include "ui/editors/buffer_editor.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QThread>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "core/sv_fields.h"
#include "ui/editors/cell_grid.h"
#include "ui/editors/edit_ext_dialog.h"
#include "ui/editors/editor_fixture.h"
#include "ui/editors/print_dialog.h"

namespace fennick::test {
namespace {

class BufferEditor : public EditorTest {
protected:
    std::unique_ptr<TFormEdit> Open(int mode = 2) {
        svEditViewMode.Set(static_cast<std::uint8_t>(mode));
        svEditEditMode.Set(1);
        auto e = std::make_unique<TFormEdit>();
        e->show();
        e->GridAt(TFormEdit::kHexGrid)->setFocus();
        return e;
    }
};

QString gBox;

TEST_F(BufferEditor, DefaultWidthFollowsTheDeviceDataWidth) {
    const std::pair<int, int> cases[] = {{0, 4}, {1, 1}, {8, 2}, {12, 3}, {16, 3}, {17, 4}};
    for (auto [width, mode] : cases) {
        CurDev.DataWidth = static_cast<std::uint8_t>(width);
        auto e = Open(0);
        EXPECT_EQ(e->ViewMode(), mode) << width;
        EXPECT_TRUE(e->Button("ToolButtonDefault")->isChecked());
    }
}

TEST_F(BufferEditor, SixteenBitCellsShowAndTakeTheHighNibbleOfTheOddByte) {
    Buffer8[0] = 0x34;
    Buffer8[1] = 0x12;
    auto e = Open(3);
    EXPECT_EQ(e->StatusText(2), "Current address : 0h(0) WORD");
    Type(e->GridAt(TFormEdit::kHexGrid), "A");
    EXPECT_EQ(GetBufByte(1), 0xA2);
    EXPECT_EQ(GetBufByte(0), 0x34);
    EXPECT_EQ(e->DigitOf(TFormEdit::kHexGrid), 1);
    EXPECT_EQ(e->StatusText(0), "Modified");

    // The character grid writes the most significant byte first.
    e->GridAt(TFormEdit::kAscGrid)->setFocus();
    Click(e->GridAt(TFormEdit::kAscGrid), QPoint(4, e->GridAt(TFormEdit::kAscGrid)->HeaderHeight() + 4));
    Type(e->GridAt(TFormEdit::kAscGrid), "xy");
    EXPECT_EQ(GetBufByte(1), 'x');
    EXPECT_EQ(GetBufByte(0), 'y');

    // View mode types nothing.
    e->SetEditMode(false);
    Type(e->GridAt(TFormEdit::kHexGrid), "0");
    EXPECT_EQ(GetBufByte(1), 'x');
}

// The character grid shows printable Latin-1 as it is and every control code
// (C0, DEL, C1) as a blank; a click on a digit's character picks that digit.
TEST_F(BufferEditor, ControlCodesShowBlankAndAClickPicksTheDigitUnderIt) {
    const std::uint8_t bytes[] = {0x41, 0x1F, 0x7F, 0x85, 0x9F, 0xA9, 0xE9, 0x7E};
    std::copy(std::begin(bytes), std::end(bytes), Buffer8);
    auto e = Open(2);
    CellGrid* asc = e->GridAt(TFormEdit::kAscGrid);
    const QString shown[] = {"A", " ", " ", " ", " ", QString(QChar(0xA9)), QString(QChar(0xE9)), "~"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(asc->CellText(0, i), shown[i]) << i;

    CellGrid* hex = e->GridAt(TFormEdit::kHexGrid);
    const int y = hex->HeaderHeight() + 4;
    // The right edge of the first digit's character, and the second digit.
    Click(hex, QPoint(hex->CellWidth() + 2 + hex->CharWidth(), y));
    EXPECT_EQ(e->CurCol(), 1);
    EXPECT_EQ(e->DigitOf(TFormEdit::kHexGrid), 0);
    Click(hex, QPoint(hex->CellWidth() + 3 + hex->CharWidth(), y));
    EXPECT_EQ(e->DigitOf(TFormEdit::kHexGrid), 1);
}

TEST_F(BufferEditor, BinaryCellsTakeOnlyBits) {
    Buffer8[0] = 0x00;
    auto e = Open(1);
    // Cells are their digits wide plus 4 pixels, the address cell plus 5.
    CellGrid* addr = e->GridAt(TFormEdit::kAddrGrid);
    EXPECT_EQ(addr->CellWidth(), 8 * addr->CharWidth() + 5);
    EXPECT_EQ(e->GridAt(TFormEdit::kHexGrid)->CellWidth(), 8 * addr->CharWidth() + 4);
    Type(e->GridAt(TFormEdit::kHexGrid), "12");
    EXPECT_EQ(GetBufByte(0), 0x80);  // "2" is refused
    Type(e->GridAt(TFormEdit::kHexGrid), "1");
    EXPECT_EQ(GetBufByte(0), 0xC0);
}

TEST_F(BufferEditor, AStoredModeOtherThanViewOrEditLeavesBothUpAndTyping) {
    svEditViewMode.Set(2);
    svEditEditMode.Set(2);
    Buffer8[0] = 0;
    TFormEdit e;
    EXPECT_FALSE(e.Button("ToolButtonModeView")->isChecked());
    EXPECT_FALSE(e.Button("ToolButtonModeEdit")->isChecked());
    Type(e.GridAt(TFormEdit::kHexGrid), "5");
    EXPECT_EQ(GetBufByte(0), 0x50);
}

TEST_F(BufferEditor, TypingARowAddressMovesTheView) {
    SetBufPage(0x10000);
    SetBufPage(0);
    auto e = Open(2);
    CellGrid* addr = e->GridAt(TFormEdit::kAddrGrid);
    Click(addr, QPoint(4, addr->HeaderHeight() + 3 * addr->RowHeight() + 4));
    EXPECT_EQ(e->CurRow(), 3);
    Type(addr, "00000100");
    EXPECT_EQ(e->TopIdx(), 0xD0);
    EXPECT_EQ(e->DigitOf(TFormEdit::kAddrGrid), 7);
    // An address past the buffer is ignored.
    Key(addr, Qt::Key_Home);
    Type(addr, "F");
    EXPECT_EQ(e->TopIdx(), 0xD0);
}

TEST_F(BufferEditor, KeysMoveTheDigitCursorAndScrollWithinTheBuffer) {
    auto e = Open(2);
    CellGrid* hex = e->GridAt(TFormEdit::kHexGrid);
    // Page Up five rows from the start goes to the start.
    ASSERT_EQ(e->ScrollRows(5 * 16), 1);
    Key(hex, Qt::Key_PageUp);
    EXPECT_EQ(e->TopIdx(), 0);
    // Left from the first digit of the buffer is refused; End then Right wraps a row.
    Key(hex, Qt::Key_Left);
    EXPECT_EQ(e->TopIdx(), 0);
    Key(hex, Qt::Key_End);
    EXPECT_EQ(e->CurCol(), 15);
    Key(hex, Qt::Key_Right);
    EXPECT_EQ(e->CurRow(), 1);
    EXPECT_EQ(e->CurCol(), 0);
    // Ctrl+End: the last cell; Right there does nothing.
    Key(hex, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(e->CurAddr(), 0xFFFF);
    Key(hex, Qt::Key_Right);
    EXPECT_EQ(e->CurAddr(), 0xFFFF);
    EXPECT_EQ(e->DigitOf(TFormEdit::kHexGrid), 1);
    Key(hex, Qt::Key_PageDown);
    EXPECT_EQ(e->CurAddr(), 0xFFFF);
    Key(hex, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(e->CurAddr(), 0);
}

TEST_F(BufferEditor, ViewModeArrowsMoveWholeCellsAlsoWithShift) {
    SetBufPage(0x10000);
    SetBufPage(0);
    auto e = Open(2);
    e->SetEditMode(false);
    CellGrid* hex = e->GridAt(TFormEdit::kHexGrid);
    Key(hex, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(e->TopIdx(), 0);
    EXPECT_EQ(e->CurAddr(), 1);
    Key(hex, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(e->CurAddr(), 0);
    // Ctrl still scrolls 256 rows.
    Key(hex, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(e->TopIdx(), 256 * 16);
    // In edit mode Shift scrolls 4096 rows.
    e->SetEditMode(true);
    Key(hex, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(e->TopIdx(), (256 + 4096) * 16);
}

TEST_F(BufferEditor, WidthChangeKeepsTheCursorOnTheSameByte) {
    SetBufPage(0x10000);
    SetBufPage(0);
    auto e = Open(2);
    ASSERT_EQ(e->ScrollRows(0x40), 1);
    CellGrid* hex = e->GridAt(TFormEdit::kHexGrid);
    Click(hex, QPoint(hex->CellWidth() * 9 + 4, hex->HeaderHeight() + 10 * hex->RowHeight() + 4));
    const long long byte = e->CurAddr();
    e->Button("ToolButtonBin")->click();
    EXPECT_EQ(e->ViewMode(), 1);
    EXPECT_EQ(e->TopIdx(), 0x40 + 128);
    EXPECT_EQ(e->CurRow(), 5);
    EXPECT_EQ(e->CurAddr(), byte);
    e->Button("ToolButton32Bit")->click();
    EXPECT_EQ(e->CurAddr(), byte / 4);
    e->Button("ToolButton16Bit")->click();
    EXPECT_EQ(e->CurAddr(), byte / 2);
    e->Button("ToolButton8Bit")->click();
    EXPECT_EQ(e->CurAddr(), byte);
    // Find, fill and copy work on bytes only.
    EXPECT_TRUE(e->Button("ToolButtonFind")->isEnabled());
    e->Button("ToolButton16Bit")->click();
    EXPECT_FALSE(e->Button("ToolButtonFill")->isEnabled());
}

TEST_F(BufferEditor, JumpsAndTabsUseCellsTimesCellSize) {
    CurDev.Algo = 350;
    auto e = Open(3);
    ASSERT_EQ(e->Tabs()->count(), 4);
    EXPECT_EQ(e->Tabs()->tabText(2), "Configuration Bits");
    e->Tabs()->setCurrentIndex(2);
    EXPECT_EQ(e->TopIdx(), 0x180000);
    EXPECT_EQ(BufPageCnt, 0x300000 / 0x10000 + 1);
    // Clicking the selected tab again jumps to its start again.
    ASSERT_EQ(e->ScrollRows(16), 1);
    emit e->Tabs()->tabBarClicked(2);
    EXPECT_EQ(e->TopIdx(), 0x180000);

    // A typed jump; a refused one restores the last accepted address.
    e->JumpEdit()->setText("10");
    emit e->JumpEdit()->returnPressed();
    EXPECT_EQ(e->TopIdx(), 0x10);
    EXPECT_EQ(svEditJumpAddr.Get(), 0x10u);
    e->JumpEdit()->setText("40000000");  // 2 GB in words
    emit e->JumpEdit()->returnPressed();
    EXPECT_EQ(e->TopIdx(), 0x10);
    EXPECT_EQ(e->JumpEdit()->text(), "10");

    CurDev.Algo = 7;
    e->SetAreaTabs();
    EXPECT_EQ(e->Tabs()->count(), 0);
}

TEST_F(BufferEditor, AGigabyteBufferScrollsAndJumpsWithoutDelay) {
    // A sparse image: the pages past the swap file's end read as zero.
    BufPageCnt = 16384;
    auto e = Open(2);
    CellGrid* hex = e->GridAt(TFormEdit::kHexGrid);
    QElapsedTimer t;
    t.start();
    Key(hex, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(e->CurAddr(), 0x3FFFFFFF);
    EXPECT_EQ(e->ScrollBar()->value(), 0x3FFFFF00);
    for (int i = 0; i < 200; ++i) Key(hex, Qt::Key_PageUp);
    EXPECT_EQ(e->TopIdx(), 0x3FFFFF00 - 200 * 256);
    e->JumpEdit()->setText("20000000");
    emit e->JumpEdit()->returnPressed();
    EXPECT_EQ(e->TopIdx(), 0x20000000);
    e->ScrollBar()->setSliderPosition(0x12345678);
    e->ScrollBar()->triggerAction(QAbstractSlider::SliderMove);
    EXPECT_EQ(e->TopIdx(), 0x12345600);
    e->Button("ToolButton32Bit")->click();
    Key(hex, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(e->CurAddr(), 0x0FFFFFFF);
    e->grab();  // paints the rows in view
    EXPECT_LT(t.elapsed(), 1500);
    EXPECT_EQ(BufPageCnt, 16384);
    EXPECT_EQ(e->StatusText(1), "Buffer size : 40000000h(1073741824) BYTE");
}

TEST_F(BufferEditor, FindDialogKeepsItsTwoTextsInStepAndFindsForwardAndBack) {
    for (std::uint32_t a : {0x20u, 0x80u}) {
        SetBufByte(a, 'A');
        SetBufByte(a + 1, 'B');
    }
    SetBufPage(0);
    auto e = Open(2);
    WhenModal([](QWidget* d) {
        auto* asc = d->findChild<QLineEdit*>("EditFindAsc");
        auto* hex = d->findChild<QLineEdit*>("EditFindHex");
        asc->setFocus();
        Type(asc, "AB");
        EXPECT_EQ(hex->text(), "4142");
        hex->clear();
        Type(hex, "41420a");
        EXPECT_EQ(asc->text(), "AB.");
        hex->clear();
        Type(hex, "4142");
        d->findChild<QPushButton*>("ButtonOk")->click();
    });
    e->Find();
    EXPECT_EQ(FindPattern, "4142");
    EXPECT_EQ(e->TopIdx(), 0x20);
    e->FindNext();
    EXPECT_EQ(e->TopIdx(), 0x80);
    QString box;
    CatchBox(&box);
    e->FindNext();
    EXPECT_EQ(box, "Search pattern not found!");
    EXPECT_EQ(e->TopIdx(), 0x80);
    svFindDir.Set(1);
    e->FindNext();
    EXPECT_EQ(e->TopIdx(), 0x20);

    FindPattern = "4";
    CatchBox(&box);
    box.clear();
    e->FindNext();
    EXPECT_EQ(box, "Search pattern not found!");
}

TEST_F(BufferEditor, FillAndCopyRefuseBadRangesAndCopyWithinTheBuffer) {
    for (std::uint32_t i = 0; i < 0x100; ++i) SetBufByte(0x100 + i, static_cast<std::uint8_t>(i));
    SetBufPage(0);
    auto fillDialog = [](const char* start, const char* end, const char* data) {
        WhenModal([=](QWidget* d) {
            d->findChild<QLineEdit*>("EditFillBufferStart")->setText(start);
            d->findChild<QLineEdit*>("EditFillBufferEnd")->setText(end);
            d->findChild<QLineEdit*>("EditFillData")->setText(data);
            CatchBox(&gBox);
            d->findChild<QPushButton*>("ButtonOk")->click();
        });
    };
    fillDialog("20", "10", "55");
    EXPECT_EQ(ShowFormEditExt(kEditExtFill, nullptr), 3);
    EXPECT_EQ(gBox, "Buffer End must begger than Buffer Start.");
    EXPECT_EQ(GetBufByte(0x10), 0xFF);
    fillDialog("10", "1F", "55");
    EXPECT_EQ(ShowFormEditExt(kEditExtFill, nullptr), 1);
    EXPECT_EQ(GetBufByte(0x1F), 0x55);
    EXPECT_EQ(svFillEnd.Get(), 0x1Fu);

    auto copyDialog = [](const char* start, const char* end, const char* dest) {
        WhenModal([=](QWidget* d) {
            d->findChild<QLineEdit*>("EditCopyBufferStart")->setText(start);
            d->findChild<QLineEdit*>("EditCopyBufferEnd")->setText(end);
            d->findChild<QLineEdit*>("EditCopyDestionation")->setText(dest);
            CatchBox(&gBox);
            d->findChild<QPushButton*>("ButtonOk")->click();
        });
    };
    copyDialog("100", "1FF", "7FFFFF80");
    EXPECT_EQ(ShowFormEditExt(kEditExtCopy, nullptr), 3);
    EXPECT_EQ(gBox, "Address 8000007Fh is beyond the 2 GB buffer.");
    EXPECT_EQ(BufPageCnt, 1);
    copyDialog("100", "1FF", "180");
    EXPECT_EQ(ShowFormEditExt(kEditExtCopy, nullptr), 1);
    EXPECT_EQ(GetBufByte(0x180), 0);
    EXPECT_EQ(GetBufByte(0x27F), 0xFF);
    EXPECT_FALSE(std::filesystem::exists("tmp.$$$"));
    EXPECT_TRUE(ui.LogHas("-256 (0x100) Bytes loaded."));

    // Cancel stores nothing.
    WhenModal([](QWidget* d) {
        d->findChild<QLineEdit*>("EditFillBufferStart")->setText("0");
        static_cast<QDialog*>(d)->reject();
    });
    EXPECT_EQ(ShowFormEditExt(kEditExtFill, nullptr), 2);
    EXPECT_EQ(svFillStart.Get(), 0x10u);
}

TEST_F(BufferEditor, ClearAndSwapActOnTheWholeBuffer) {
    CurFileName = "x.bin";
    SetBufByte(0x10004, 0x12);
    SetBufByte(0x10005, 0x34);
    auto e = Open(2);
    e->SwapCmd(2);
    EXPECT_EQ(GetBufByte(0x10004), 0x34);
    EXPECT_EQ(GetBufByte(0x10005), 0x12);
    e->ClearCmd();
    EXPECT_EQ(GetBufByte(0x10004), 0xFF);
    EXPECT_EQ(GetBufByte(0x10005), 0xFF);
    EXPECT_TRUE(CurFileName.empty());
    EXPECT_EQ(e->StatusText(0), "Modified");
}

TEST_F(BufferEditor, ClosingStoresTheViewAndAModalShowingReportsChanges) {
    SetBufPage(0x10000);
    SetBufPage(0);
    auto e = Open(4);
    ASSERT_EQ(e->ScrollRows(0x40), 1);
    e->close();
    EXPECT_EQ(svEditViewMode.Get(), 4);
    EXPECT_EQ(svEditTopIdx.Get(), 0x40u);
    EXPECT_EQ(svEditEditMode.Get(), 1);

    WhenModal([](QWidget* d) {
        auto* ed = static_cast<TFormEdit*>(d);
        Type(ed->GridAt(TFormEdit::kHexGrid), "0");
        ed->close();
    });
    EXPECT_TRUE(e->ShowEditModal());
    WhenModal([](QWidget* d) { d->close(); });
    EXPECT_FALSE(e->ShowEditModal());
}

}  // namespace
}  // namespace fennick::test

namespace fennick::test {
namespace {

TEST_F(BufferEditor, PrintPreviewWritesTheDumpBesideTheProgram) {
    AppTitle = "Fennick";
    svPrintStart.Set(0);
    svPrintEnd.Set(0x1F);
    svPrintMode.Set(1);
    SetBufByte(0, 0x41);
    WhenModal([](QWidget* d) {
        d->findChild<QPushButton*>("ButtonPreview")->click();
        auto* text = d->findChild<QPlainTextEdit*>("RichEdit");
        EXPECT_TRUE(text->isVisible());
        EXPECT_TRUE(text->toPlainText().startsWith("Made by Fennick."));
        d->findChild<QLineEdit*>("EditBufferEnd")->setText("F");
        d->close();
    });
    ShowFormEditPrint(nullptr);
    std::ifstream f(PrintDumpPath(), std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("\r\n00000010 "), std::string::npos);
    EXPECT_NE(all.find("00000000 41 FF"), std::string::npos);
    EXPECT_EQ(svPrintEnd.Get(), 0xFu);

    // A dump that cannot be written is reported, and no preview is shown.
    LibraryPath = dir.File("missing");
    QString box;
    WhenModal([&box](QWidget* d) {
        CatchBox(&box);
        d->findChild<QPushButton*>("ButtonPreview")->click();
        EXPECT_FALSE(d->findChild<QPlainTextEdit*>("RichEdit")->isVisible());
        d->close();
    });
    ShowFormEditPrint(nullptr);
    EXPECT_TRUE(box.contains("print.txt"));
}

}  // namespace
}  // namespace fennick::test

namespace fennick::test {
namespace {

TEST_F(BufferEditor, SendToEditorPassesTheDumpAsOneArgument) {
    // A program folder with a blank and a quote in its name: a shell line would split it.
    const std::string folder = dir.File("my \"dumps\" here");
    std::filesystem::create_directory(folder);
    LibraryPath = folder;
    const std::string script = dir.File("editor.sh"), out = dir.File("args.txt");
    {
        std::ofstream s(script);
        s << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << out << "'\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    svPrintEditorPath.Set(script);
    svPrintUseDefault.Set(0);
    WhenModal([](QWidget* d) { d->findChild<QPushButton*>("ButtonSendToEditer")->click(); });
    ShowFormEditPrint(nullptr);
    QElapsedTimer t;
    t.start();
    while (!std::filesystem::exists(out) && t.elapsed() < 3000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(50);
    std::ifstream f(out);
    std::string args;
    std::getline(f, args);
    EXPECT_EQ(args, "1|" + PrintDumpPath());
}

}  // namespace
}  // namespace fennick::test

namespace fennick::test {
namespace {

TEST_F(BufferEditor, WhileAnOperationRunsTheWindowIsLeftToIt) {
    SetBufPage(0x20000);
    SetBufPage(0);
    auto e = Open(2);
    Busy = 1;
    SetBufPage(0x10000);  // the operation's page
    EXPECT_TRUE(e->JumpTo(0x20000));
    EXPECT_EQ(e->ScrollRows(16), -1);
    EXPECT_EQ(e->ScrollRows(0), 1);
    Type(e->GridAt(TFormEdit::kHexGrid), "0");
    e->ClearCmd();
    e->grab();
    EXPECT_EQ(BufPage, 1);
    EXPECT_EQ(GetBufByte(0x10000), 0xFF);
    Busy = 0;
    EXPECT_FALSE(e->JumpTo(0x20000));
}

}  // namespace
}  // namespace fennick::test
