#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <filesystem>
#include <fstream>

#include "buffer/jedec.h"
#include "catalogue/packages.h"
#include "core/device_entry.h"
#include "core/sv_fields.h"
#include "ui/editors/cell_grid.h"
#include "ui/editors/editor_fixture.h"
#include "ui/editors/fuse_editor.h"
#include "ui/editors/signature_dialogs.h"
#include "ui/editors/vector_editor.h"

namespace fennick::test {
namespace {

using FuseEditor = EditorTest;

void FuseDevice(std::uint32_t fuses, int rowLen, std::uint32_t algo = 200, int sub = 0) {
    DevType = kKindFuseMap;
    CurDev.DevFlags = 1u << 3;
    CurDev.Size = fuses;
    CurDev.FuseRowLen = rowLen;
    CurDev.Algo = algo;
    SubAlgo = static_cast<std::uint8_t>(sub);
}

TEST_F(FuseEditor, LayoutFollowsTheDeviceRowsAndExtraFuses) {
    struct Case {
        std::uint32_t size;
        int rowLen;
        std::uint32_t algo;
        int sub;
        int count, cols, rows;
    };
    const Case cases[] = {
        {5892, 44, 200, 0, 5892, 44, 134},
        {100, 0, 200, 0, 100, kJedDefaultRowLen, 4},  // no row length: a default one
        {1000, 20, 212, 5, 1064, 20, 54},
        {1000, 20, 214, 7, 1128, 20, 57},
    };
    for (const Case& c : cases) {
        FuseDevice(c.size, c.rowLen, c.algo, c.sub);
        const FuseLayout l = CurrentFuseLayout();
        EXPECT_EQ(l.count, c.count) << c.size;
        EXPECT_EQ(l.cols, c.cols) << c.size;
        EXPECT_EQ(l.rows, c.rows) << c.size;
    }
    CurDev.DevFlags = 0;
    const FuseLayout plain = CurrentFuseLayout();
    EXPECT_EQ(plain.cols, 10);
    EXPECT_EQ(plain.rows, 10);
}

TEST_F(FuseEditor, KeysStayOnTheFusesAndTypingSetsBufferBits) {
    FuseDevice(5892, 44);
    svFuseEditMode.Set(1);
    TFormEditFuse f;
    f.show();
    CellGrid* g = f.Grid();
    EXPECT_EQ(g->HeaderHeight(), 2 * g->RowHeight());
    Key(g, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(f.Row(), 133);
    EXPECT_EQ(f.Col(), 39);  // the last row is short: 40 fuses
    Key(g, Qt::Key_Right);
    EXPECT_EQ(f.Col(), 39);
    Key(g, Qt::Key_Up);
    Key(g, Qt::Key_End);
    Key(g, Qt::Key_Down);
    EXPECT_EQ(f.Col(), 39);

    Key(g, Qt::Key_Home, Qt::ControlModifier);
    Buffer8[0] = 0;
    Type(g, "-");
    EXPECT_EQ(Buffer8[0], 0x01);
    EXPECT_EQ(f.Col(), 1);
    Type(g, "1x0");
    EXPECT_EQ(Buffer8[0], 0x03);
    EXPECT_EQ(f.StatusText(0), "Modified");
    EXPECT_EQ(f.StatusText(1), "Current address : 4(4h)");
    EXPECT_EQ(f.Grid()->CellWidth(), f.Grid()->CharWidth() + 2);
    EXPECT_EQ(f.AddrGrid()->CellWidth(), 8 * f.Grid()->CharWidth() + 5);

    // Jumps: a fuse number equal to the count is refused.
    f.JumpEdit()->setText("5892");
    emit f.JumpEdit()->returnPressed();
    EXPECT_EQ(f.JumpEdit()->text(), "0");
    f.JumpEdit()->setText("100");
    emit f.JumpEdit()->returnPressed();
    EXPECT_EQ(f.Row(), 2);
    EXPECT_EQ(f.Col(), 12);
    f.ToggleRadix();
    EXPECT_FALSE(f.JumpEdit()->isEnabled());
    f.close();
    EXPECT_EQ(svFuseJump.Get(), 100u);
    EXPECT_EQ(svFuseHexRadix.Get(), 1);
}

TEST_F(FuseEditor, AFullLastRowKeepsItsLastColumn) {
    FuseDevice(88, 44);
    TFormEditFuse f;
    f.show();
    Key(f.Grid(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(f.Row(), 1);
    EXPECT_EQ(f.Col(), 43);
    Key(f.Grid(), Qt::Key_PageDown);
    EXPECT_EQ(f.Col(), 43);

    // Page Down near the end lands on the last fuse of a short last row.
    FuseDevice(5892, 44);
    f.SetupGrid(true);
    f.SelectFuse(2, 131);
    Key(f.Grid(), Qt::Key_PageDown);
    EXPECT_EQ(f.Row(), 133);
    EXPECT_EQ(f.Col(), 39);
}

TEST_F(FuseEditor, LongRowsGetThreeHeaderLines) {
    FuseDevice(1320, 132);
    TFormEditFuse f;
    EXPECT_EQ(f.Grid()->HeaderHeight(), 3 * f.Grid()->RowHeight());
}

// --- Vector editor -----------------------------------------------------------

class VectorEditor : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        VectorBuf.clear();
        for (int i = 0; i < kPinInfoRows; ++i)
            if (PinInfo(i).PinCount == 20) {
                CurDev.PinStyle = i;
                break;
            }
        ASSERT_EQ(PinInfo(CurDev.PinStyle).PinCount, 20);
    }
    void TearDown() override {
        VectorBuf.clear();
        EditorTest::TearDown();
    }
};

TEST_F(VectorEditor, SymbolsAreStoredByLineAndPin) {
    svVectorEditMode.Set(1);
    TFormEditVector v;
    v.show();
    EXPECT_EQ(v.PinCount(), 20);
    EXPECT_EQ(v.LineCount(), kVectorMinLines);
    CellGrid* g = v.Grid();
    Key(g, Qt::Key_Down);
    Type(g, "h1");
    EXPECT_EQ(VectorBuf.substr(20, 2), "H1");
    EXPECT_EQ(v.StatusText(0), "Modified");
    Type(g, "q");  // not a symbol
    EXPECT_EQ(VectorBuf.size(), 22u);
    Key(g, Qt::Key_Left);
    Type(g, ".");
    EXPECT_EQ(VectorBuf[21], '\0');
    // Right from the last pin goes to the next line.
    Key(g, Qt::Key_End);
    Type(g, "L");
    EXPECT_EQ(VectorBuf[39], 'L');
    EXPECT_EQ(v.Row(), 2);
    EXPECT_EQ(v.Col(), 0);
}

TEST_F(VectorEditor, LineCountsAndJumpsAreBounded) {
    svVectorCount.Set(4'799'999);  // a stored count far past the vector buffer
    TFormEditVector v;
    v.show();
    EXPECT_EQ(v.LineCount(), kVectorMaxLines);
    v.MaxLineEdit()->setText("100");
    emit v.MaxLineEdit()->returnPressed();
    EXPECT_EQ(v.LineCount(), 500);
    EXPECT_EQ(svVectorCount.Get(), 500u);
    v.SetupVectors(4'799'999);
    EXPECT_LE(static_cast<std::size_t>(v.LineCount()) * 20, kVectorBufSize);

    v.SetupVectors(600);
    v.JumpEdit()->setText("0");
    emit v.JumpEdit()->returnPressed();
    EXPECT_EQ(v.JumpEdit()->text(), "1");
    v.JumpEdit()->setText("601");
    emit v.JumpEdit()->returnPressed();
    EXPECT_EQ(v.TopLine(), 0);
    v.JumpEdit()->setText("600");
    emit v.JumpEdit()->returnPressed();
    EXPECT_EQ(v.TopLine() + v.Row(), 599);
    Key(v.Grid(), Qt::Key_PageDown);
    EXPECT_EQ(v.TopLine(), 600 - v.VisibleRows());
}

TEST_F(VectorEditor, AWidePackageGetsOnlyTheLinesTheBufferHolds) {
    // A package with more pins than the buffer holds for the longest line count.
    for (int i = 0; i < kPinInfoRows; ++i)
        if (PinInfo(i).PinCount * std::size_t{kVectorMaxLines} > kVectorBufSize) {
            CurDev.PinStyle = static_cast<std::int16_t>(i);
            break;
        }
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    ASSERT_GT(pins * std::size_t{kVectorMaxLines}, kVectorBufSize);
    svVectorCount.Set(kVectorMaxLines);
    TFormEditVector v;
    v.show();
    EXPECT_EQ(v.LineCount(), static_cast<int>(kVectorBufSize / static_cast<std::size_t>(pins)));
}

TEST_F(VectorEditor, VccIsClampedAndTheTestNeedsVectors) {
    TFormEditVector v;
    v.show();
    QLineEdit* vccText = v.VccBox()->findChild<QLineEdit*>();
    vccText->selectAll();
    Type(vccText, "3.3");
    v.VccBox()->interpretText();
    EXPECT_EQ(svVectorVcc.Get(), 33);
    // Typed values outside 1.2..7.0 V are taken as the nearest bound.
    for (auto [typed, tenths] : {std::pair{"8.0", 70}, std::pair{"1.0", 12}}) {
        vccText->selectAll();
        Type(vccText, typed);
        v.VccBox()->interpretText();
        EXPECT_EQ(svVectorVcc.Get(), tenths) << typed;
    }
    EXPECT_EQ(vccText->text(), "1.2V");
    QLineEdit* delayText = v.DelaySpinBox()->findChild<QLineEdit*>();
    delayText->selectAll();
    Type(delayText, "40000");
    v.DelaySpinBox()->interpretText();
    EXPECT_EQ(svVectorDelay.Get(), 30000);
    EXPECT_EQ(delayText->text(), "30000us");

    int connects = 0;
    Svc().ConnectProgrammer = [&](int) { return ++connects, 1; };
    QString box;
    CatchBox(&box);
    v.TestCmd();
    EXPECT_EQ(box, "Buffer is empty.");
    EXPECT_EQ(connects, 0);

    // With vectors but without a test routine: "not available".
    VectorBuf = std::string(20, '0');
    v.TestCmd();
    EXPECT_EQ(connects, 1);
    EXPECT_TRUE(ui.LogHas("not available"));
    int vcc = 0;
    Svc().VectorTest = [&](int tenths, int& line) { return vcc = tenths, line = 7, -1; };
    v.TestCmd();
    EXPECT_EQ(vcc, 12);
    EXPECT_EQ(v.StatusText(1), "Vector test fail. Line no. : 7");
}

// --- Signature, fields, encryption table ----------------------------------------

using SignatureDialogs = EditorTest;

void SetFuseByte(std::uint32_t first, std::uint8_t v) {
    for (int i = 0; i < 8; ++i) SetBufBit(first + 7 - static_cast<std::uint32_t>(i), v >> i & 1);
}

TEST_F(SignatureDialogs, SignatureShowsBytesAndTypingChangesOnlyTheTypedByte) {
    CurDev.UesAddr = 1000;
    CurDev.UesLen = 64;
    SetBufPage(0);
    for (int k = 0; k < 8; ++k) SetFuseByte(1000 + 8 * static_cast<std::uint32_t>(k), 0);
    SetFuseByte(1000, 0x41);
    SetFuseByte(1008, 0x42);
    SetFuseByte(1016, 0x07);  // unprintable: shown as "." and kept
    WhenModal([](QWidget* d) {
        auto* asc = d->findChild<QLineEdit*>("MaskEditAsc");
        auto* hex = d->findChild<QLineEdit*>("MaskEditHex");
        auto* bin = d->findChild<QPlainTextEdit*>("MemoBin");
        EXPECT_EQ(hex->text(), "41-42-07-00-00-00-00-00");
        EXPECT_EQ(asc->text(), "AB......");
        EXPECT_EQ(bin->toPlainText().split('\n').first(), "X-XXXXX-");
        asc->setCursorPosition(1);
        Type(asc, "z");
        EXPECT_EQ(hex->text(), "41-7A-07-00-00-00-00-00");
        hex->setCursorPosition(21);
        Type(hex, "f");
        EXPECT_EQ(asc->text(), "Az......");
        EXPECT_EQ(hex->text(), "41-7A-07-00-00-00-00-F0");
        d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    ShowFormEditUes(nullptr);
    SetBufPage(0);
    EXPECT_EQ(GetBufBit(1000 + 8 + 1), 1);  // 0x7A: bit 6 is the second fuse
    auto byteAt = [](std::uint32_t first) {
        int v = 0;
        for (int i = 0; i < 8; ++i) v |= GetBufBit(first + 7 - static_cast<std::uint32_t>(i)) << i;
        return v;
    };
    EXPECT_EQ(byteAt(1008), 0x7A);
    EXPECT_EQ(byteAt(1016), 0x07);
    EXPECT_EQ(byteAt(1056), 0xF0);
}

TEST_F(SignatureDialogs, ASignatureShorterThanItsBytesWritesOnlyItsFuses) {
    CurDev.UesAddr = 64;
    CurDev.UesLen = 24;  // shown as four bytes
    SetBufPage(0);
    Buffer8[11] = 0x5A;  // fuses 88..95 follow the signature
    EXPECT_EQ(UesBytes(), 4);
    WhenModal([](QWidget* d) {
        auto* hex = d->findChild<QLineEdit*>("MaskEditHex");
        hex->setCursorPosition(0);
        Type(hex, "FFFFFFFF");
        d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    ShowFormEditUes(nullptr);
    EXPECT_EQ(BufPageCnt, 1);  // writing the signature adds no page
    SetBufPage(0);
    EXPECT_EQ(Buffer8[8], 0xFF);
    EXPECT_EQ(Buffer8[10], 0xFF);
    EXPECT_EQ(Buffer8[11], 0x5A);

    WhenModal([](QWidget* d) {
        Type(d->findChild<QLineEdit*>("MaskEditHex"), "00");
        d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    ShowFormEditUes(nullptr);
    EXPECT_EQ(Buffer8[8], 0xFF);
}

// The three dialogs carry their class names as object names.
TEST_F(SignatureDialogs, DialogsCarryTheirClassNames) {
    CurDev.UesAddr = 1000;
    CurDev.UesLen = 64;
    const std::pair<std::function<void()>, const char*> rows[] = {
        {[] { ShowFormEditUes(nullptr); }, "TFormEditUes"},
        {[] { ShowFormEditField(0, nullptr); }, "TFormEditField"},
        {[] { ShowFormEditEnc(nullptr); }, "TFormEditEnc"},
    };
    for (const auto& [show, name] : rows) {
        std::string opened;
        WhenModal([&opened](QWidget* d) {
            opened = d->objectName().toStdString();
            d->close();
        });
        show();
        EXPECT_EQ(opened, name);
    }
}

TEST_F(SignatureDialogs, FieldRowsNumberTheBits) {
    SetBufPage(0);
    SetBufBit(201000, 1);
    const auto e = FieldRows(0, 0);
    ASSERT_EQ(e.size(), 7u);
    const char* numbers[] = {"000 ", "001 ", "009 ", "017 ", "018 ", "026 ", "034 "};
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(e[i].number, numbers[i]);
    EXPECT_EQ(e[0].bits, "1");
    EXPECT_EQ(e[1].bits.size(), 8u);
    EXPECT_TRUE(FieldRows(1, 4).empty());
    EXPECT_TRUE(FieldRows(1, 9).empty());
    EXPECT_EQ(FieldRows(1, 2).size(), 4u);
}

TEST_F(SignatureDialogs, EncryptionTableIsOvertypedAndFilesKeepToTheUsedSize) {
    EncTableWidget w;
    w.show();
    CellGrid* g = w.Grid();
    Type(g, "a5");
    EXPECT_EQ(EncTable[0], 0xA5);
    EXPECT_EQ(w.EncPos(), 3);
    Type(g, "g");
    EXPECT_EQ(w.EncPos(), 3);
    w.SetCaret(7, 46);
    Key(g, Qt::Key_Right);
    EXPECT_EQ(w.EncRow(), 0);
    EXPECT_EQ(w.EncPos(), 0);
    Key(g, Qt::Key_Left);
    EXPECT_EQ(w.EncRow(), 7);
    EXPECT_EQ(w.EncPos(), 46);

    std::string error;
    pg.EncSize = 64;
    const std::string path = dir.File("t.enc");
    ASSERT_TRUE(SaveEncFile(path, error));
    EXPECT_EQ(std::filesystem::file_size(path), 64u);
    {
        std::ofstream f(path, std::ios::binary);
        f << std::string(100, '\x11');
    }
    ASSERT_TRUE(LoadEncFile(path, error));
    EXPECT_EQ(EncTable[63], 0x11);
    EXPECT_EQ(EncTable[64], 0xFF);

    pg.EncSize = 300;  // more than the table holds
    ASSERT_TRUE(SaveEncFile(path, error));
    EXPECT_EQ(std::filesystem::file_size(path), 128u);
    EXPECT_FALSE(SaveEncFile(dir.File("no/such/folder/t.enc"), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(LoadEncFile(dir.File("missing.enc"), error));
    EXPECT_EQ(EncTable[0], 0x11);
}

}  // namespace
}  // namespace fennick::test
