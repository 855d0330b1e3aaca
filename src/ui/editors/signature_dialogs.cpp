#include "ui/editors/signature_dialogs.h"

#include <fmt/printf.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "ui/editors/cell_grid.h"
#include "ui/editors/hex_entry.h"
#include "ui/selection_hooks.h"

namespace fennick {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
char Printable(std::uint8_t b) { return b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.'; }

QFont Mono() { return QFontDatabase::systemFont(QFontDatabase::FixedFont); }

// Routes the key presses of a line edit to a handler; the handler takes the
// keys it returns true for.
class KeyFilter : public QObject {
public:
    KeyFilter(QObject* parent, std::function<bool(QKeyEvent*)> f) : QObject(parent), f_(std::move(f)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        return e->type() == QEvent::KeyPress && f_(static_cast<QKeyEvent*>(e));
    }

private:
    std::function<bool(QKeyEvent*)> f_;
};

// --- User signature ----------------------------------------------------------

class TFormEditUes : public QDialog {
public:
    explicit TFormEditUes(QWidget* parent) : QDialog(parent) {
        setObjectName(QStringLiteral("TFormEditUes"));
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        setWindowTitle(QStringLiteral("Edit Ues"));
        const int n = UesBytes();
        bytes_.resize(static_cast<std::size_t>(n));
        SetBufPage(0);
        for (int k = 0; k < n; ++k) {
            std::uint8_t b = 0;
            for (int i = 0; i < 8; ++i)
                if (FuseOf(k, i) < SignatureEnd() && FuseOf(k, i) < kBufWindowFuses && GetBufBit(FuseOf(k, i)))
                    b |= static_cast<std::uint8_t>(1u << i);
            bytes_[static_cast<std::size_t>(k)] = b;
        }
        asc_ = new QLineEdit(this);
        hex_ = new QLineEdit(this);
        asc_->setObjectName(QStringLiteral("MaskEditAsc"));
        hex_->setObjectName(QStringLiteral("MaskEditHex"));
        for (QLineEdit* e : {asc_, hex_}) e->setFont(Mono());
        bin_ = new QPlainTextEdit(this);
        bin_->setObjectName(QStringLiteral("MemoBin"));
        bin_->setReadOnly(true);
        bin_->setFont(Mono());
        bin_->setFixedHeight(QFontMetrics(Mono()).lineSpacing() * (n + 1) + 12);
        asc_->installEventFilter(new KeyFilter(asc_, [this](QKeyEvent* e) { return MaskEditAscKeyPress(e); }));
        hex_->installEventFilter(new KeyFilter(hex_, [this](QKeyEvent* e) { return MaskEditHexKeyPress(e); }));
        auto* f = new QFormLayout;
        f->addRow(QStringLiteral("&ASC"), asc_);
        f->addRow(QStringLiteral("&HEX"), hex_);
        f->addRow(QStringLiteral("&BIN"), bin_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &TFormEditUes::Ok);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* v = new QVBoxLayout(this);
        v->addLayout(f);
        v->addWidget(buttons);
        const int w = QFontMetrics(Mono()).horizontalAdvance(QString(3 * n + 2, QLatin1Char('0')));
        asc_->setMinimumWidth(w);
        hex_->setMinimumWidth(w);
        Show();
        ApplyLanguageFont(this);
    }

    QLineEdit* asc_;
    QLineEdit* hex_;
    QPlainTextEdit* bin_;

private:
    static std::uint32_t FuseOf(int k, int bit) {
        return CurDev.UesAddr + 8u * static_cast<std::uint32_t>(k) + (7u - static_cast<std::uint32_t>(bit));
    }
    // Fuses at and after this one are not part of the signature.
    static std::uint32_t SignatureEnd() {
        return CurDev.UesAddr + static_cast<std::uint32_t>(std::max(0, CurDev.UesLen));
    }

    void Show(int ascCursor = -1, int hexCursor = -1) {
        QString a, h, b;
        for (std::size_t k = 0; k < bytes_.size(); ++k) {
            const std::uint8_t v = bytes_[k];
            a += QLatin1Char(Printable(v));
            h += Q(fmt::sprintf("%02X", v));
            if (k + 1 < bytes_.size()) h += QLatin1Char('-');
            for (int bit = 7; bit >= 0; --bit) b += (v >> bit & 1) ? QLatin1Char('-') : QLatin1Char('X');
            if (k + 1 < bytes_.size()) b += QLatin1Char('\n');
        }
        asc_->setText(a);
        hex_->setText(h);
        bin_->setPlainText(b);
        if (ascCursor >= 0) asc_->setCursorPosition(ascCursor);
        if (hexCursor >= 0) hex_->setCursorPosition(hexCursor);
    }

    static bool Navigation(QKeyEvent* e) { return MovesOrCloses(e->key()); }

    // A typed character replaces the byte under the cursor and nothing else.
    bool MaskEditAscKeyPress(QKeyEvent* e) {
        if (Navigation(e)) return false;
        const int pos = asc_->cursorPosition();
        if (e->key() == Qt::Key_Backspace) {
            asc_->setCursorPosition(std::max(0, pos - 1));
            return true;
        }
        const QString t = e->text();
        if (t.isEmpty() || !t.at(0).isPrint() || t.at(0).unicode() > 0xFF) return true;
        if (pos >= static_cast<int>(bytes_.size())) return true;
        bytes_[static_cast<std::size_t>(pos)] = static_cast<std::uint8_t>(t.at(0).unicode());
        Show(pos + 1, -1);
        return true;
    }

    bool MaskEditHexKeyPress(QKeyEvent* e) {
        if (Navigation(e)) return false;
        int pos = hex_->cursorPosition();
        if (e->key() == Qt::Key_Backspace) {
            pos = std::max(0, pos - 1);
            if (pos % 3 == 2) --pos;
            hex_->setCursorPosition(std::max(0, pos));
            return true;
        }
        const QString t = e->text().toUpper();
        bool ok = false;
        const int digit = t.isEmpty() ? -1 : QString(t.at(0)).toInt(&ok, 16);
        if (!ok || digit < 0) return true;
        if (pos % 3 == 2) ++pos;
        const int k = pos / 3;
        if (k >= static_cast<int>(bytes_.size())) return true;
        std::uint8_t& b = bytes_[static_cast<std::size_t>(k)];
        b = pos % 3 == 0 ? static_cast<std::uint8_t>((b & 0x0F) | digit << 4)
                         : static_cast<std::uint8_t>((b & 0xF0) | digit);
        ++pos;
        if (pos % 3 == 2) ++pos;
        Show(-1, std::min(pos, static_cast<int>(hex_->text().size())));
        return true;
    }

    void Ok() {
        SetBufPage(0);
        const std::uint32_t end = SignatureEnd();
        for (std::size_t k = 0; k < bytes_.size(); ++k)
            for (int i = 0; i < 8; ++i) {
                const std::uint32_t fuse = FuseOf(static_cast<int>(k), i);
                if (fuse < end && fuse < kBufWindowFuses) SetBufBit(fuse, bytes_[k] >> i & 1);
            }
        // The window goes back to the image; no page is selected, so none is added.
        if (FlushBufWindow() != 1) return;
        accept();
    }

    std::vector<std::uint8_t> bytes_;
};

// --- E and U fields ------------------------------------------------------------

struct FieldRows5 {
    std::vector<int> u, e;
};
const FieldRows5 kFieldRowTable[5] = {
    {{8, 8, 8, 8}, {1, 8, 8, 1, 8, 8, 1}},
    {{8, 8, 8, 8}, {1, 8, 8, 1, 8, 8, 1}},
    {{8, 8, 8, 8}, {1, 1, 8, 1, 8, 1, 8, 1, 8, 1}},
    {{8, 8, 8, 8}, {1, 1, 8, 1, 8, 1, 8, 1, 8, 1}},
    {{}, {8, 8, 8, 8, 8, 8, 8, 8}},
};
constexpr std::uint32_t kEFieldFirst = 201000, kUFieldFirst = 200000;

}  // namespace

int UesBytes() {
    if (CurDev.UesLen == 64) return 8;
    if (CurDev.UesLen == 16) return 2;
    return 4;
}

void ShowFormEditUes(QWidget* parent) {
    TFormEditUes dialog(parent);
    dialog.exec();
}

std::vector<FieldRow> FieldRows(int kind, int subAlgo) {
    std::vector<FieldRow> rows;
    // Sub-algorithms past the table have no rows: the viewer stays empty.
    if (subAlgo < 0 || subAlgo > 4) return rows;
    const auto& lengths = kind == 0 ? kFieldRowTable[subAlgo].e : kFieldRowTable[subAlgo].u;
    const std::uint32_t first = kind == 0 ? kEFieldFirst : kUFieldFirst;
    SetBufPage(0);
    std::uint32_t n = 0;
    for (int len : lengths) {
        FieldRow r{fmt::sprintf("%03d ", n), {}};
        for (int i = 0; i < len; ++i) r.bits += GetBufBit(first + n + static_cast<std::uint32_t>(i)) ? '1' : '0';
        n += static_cast<std::uint32_t>(len);
        rows.push_back(std::move(r));
    }
    return rows;
}

void ShowFormEditField(int kind, QWidget* parent) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("TFormEditField"));
    dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dialog.setWindowTitle(kind == 0 ? QStringLiteral("View E-Field") : QStringLiteral("View U-Field"));
    auto* addr = new QPlainTextEdit(&dialog);
    auto* data = new QPlainTextEdit(&dialog);
    addr->setObjectName(QStringLiteral("MemoAddr"));
    data->setObjectName(QStringLiteral("MemoData"));
    QStringList a, d;
    for (const FieldRow& r : FieldRows(kind, SubAlgo)) {
        a << Q(r.number);
        d << Q(r.bits);
    }
    addr->setPlainText(a.join(QLatin1Char('\n')));
    data->setPlainText(d.join(QLatin1Char('\n')));
    const QFontMetrics m(Mono());
    for (QPlainTextEdit* memo : {addr, data}) {
        memo->setReadOnly(true);
        memo->setFont(Mono());
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        memo->setFixedHeight(m.lineSpacing() * 11 + 12);
    }
    addr->setFixedWidth(m.horizontalAdvance(QStringLiteral("0000 ")) + 24);
    data->setFixedWidth(m.horizontalAdvance(QStringLiteral("000000000")) + 24);
    auto* close = new QPushButton(QStringLiteral("&Close"), &dialog);
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto* h = new QHBoxLayout;
    h->addWidget(addr);
    h->addWidget(data);
    auto* v = new QVBoxLayout(&dialog);
    v->addLayout(h);
    v->addWidget(close, 0, Qt::AlignRight);
    dialog.exec();
}

// --- Encryption table --------------------------------------------------------

namespace {
constexpr int kEncRows = 8, kEncCols = 16;
constexpr int kEncLastPos = 46;
}  // namespace

EncTableWidget::EncTableWidget(QWidget* parent) : QWidget(parent) {
    grid_ = new CellGrid(this);
    grid_->setObjectName(QStringLiteral("EncGrid"));
    grid_->SetShape(kEncCols, kEncRows, 2);
    std::vector<QString> head;
    for (int c = 0; c < kEncCols; ++c) head.push_back(Q(fmt::sprintf("%02X", c)));
    grid_->SetHeaders({head});
    grid_->SetEditMode(true);
    grid_->SetCellSource([](int row, int col) { return Q(fmt::sprintf("%02X", EncTable[row * kEncCols + col])); });
    grid_->onKey = [this](QKeyEvent* e) { return EditHexKeyDown(e); };
    grid_->onChar = [this](QKeyEvent* e) { EditHexKeyPress(e->text()); };
    grid_->onPress = [this](int col, int row, int digit) { EditHexMouseUp(row, col * 3 + digit); };
    grid_->setFixedSize(grid_->sizeHint());
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(grid_);
    setFocusProxy(grid_);
}

int EncTableWidget::EncRow() const { return grid_->Row(); }
int EncTableWidget::EncPos() const { return grid_->Col() * 3 + grid_->Digit(); }

void EncTableWidget::SetCaret(int row, int pos) {
    pos = std::clamp(pos, 0, kEncLastPos);
    if (pos % 3 == 2) ++pos;  // off the blank between bytes
    grid_->Select(pos / 3, (row % kEncRows + kEncRows) % kEncRows);
    grid_->SetDigit(pos % 3);
}

void EncTableWidget::EditHexMouseUp(int row, int pos) { SetCaret(row, pos); }

void EncTableWidget::Refresh() { grid_->Refresh(); }

bool EncTableWidget::EditHexKeyDown(QKeyEvent* e) {
    const int row = EncRow(), pos = EncPos();
    switch (e->key()) {
        case Qt::Key_Right:
            if (pos == kEncLastPos)
                SetCaret(row + 1, 0);
            else
                SetCaret(row, pos + 1);
            return true;
        case Qt::Key_Left:
            if (pos == 0)
                SetCaret(row - 1, kEncLastPos);
            else
                SetCaret(row, pos % 3 == 0 ? pos - 2 : pos - 1);
            return true;
        case Qt::Key_Down:
            SetCaret(row + 1, pos);
            return true;
        case Qt::Key_Up:
            SetCaret(row - 1, pos);
            return true;
        case Qt::Key_Home:
            SetCaret(row, 0);
            return true;
        case Qt::Key_End:
            SetCaret(row, kEncLastPos);
            return true;
        default:
            return false;
    }
}

void EncTableWidget::EditHexKeyPress(const QString& text) {
    if (text.isEmpty()) return;
    bool ok = false;
    const int digit = QString(text.at(0).toUpper()).toInt(&ok, 16);
    if (!ok) return;
    std::uint8_t& b = EncTable[EncRow() * kEncCols + grid_->Col()];
    b = grid_->Digit() == 0 ? static_cast<std::uint8_t>((b & 0x0F) | digit << 4)
                            : static_cast<std::uint8_t>((b & 0xF0) | digit);
    const int row = EncRow(), pos = EncPos();
    if (pos == kEncLastPos)
        SetCaret(row + 1, 0);
    else
        SetCaret(row, pos + 1);
    Refresh();
}

void ShowFormEditEnc(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("TFormEditEnc"));
    dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dialog.setWindowTitle(QStringLiteral("Edit Encryption Data"));
    auto* table = new EncTableWidget(&dialog);
    auto* load = new QPushButton(QStringLiteral("&Load"), &dialog);
    auto* save = new QPushButton(QStringLiteral("&Save"), &dialog);
    load->setObjectName(QStringLiteral("ButtonLoad"));
    save->setObjectName(QStringLiteral("ButtonSave"));
    auto* mode = new QGroupBox(QStringLiteral("&Encryption Mode"), &dialog);
    mode->setObjectName(QStringLiteral("RadioGroupEncMode"));
    auto* disable = new QRadioButton(QStringLiteral("Disable"), mode);
    auto* enable = new QRadioButton(QStringLiteral("Enable"), mode);
    auto* ml = new QHBoxLayout(mode);
    ml->addWidget(disable);
    ml->addWidget(enable);
    (svEncMode.Get() != 0 ? enable : disable)->setChecked(true);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("BitBtnClose"));
    for (QPushButton* b : {load, save, ok}) b->setAutoDefault(false);
    const QString filter = QStringLiteral("Encryption File(*.enc)");
    QObject::connect(load, &QPushButton::clicked, &dialog, [&] {
        QFileDialog fd(&dialog, QStringLiteral("Open Encryption File"), QString(), filter);
        fd.setDefaultSuffix(QStringLiteral("enc"));
        fd.setFileMode(QFileDialog::ExistingFile);
        if (fd.exec() != QDialog::Accepted || fd.selectedFiles().isEmpty()) return;
        std::string error;
        if (!LoadEncFile(fd.selectedFiles().first().toStdString(), error))
            QMessageBox::warning(&dialog, QStringLiteral("Error"), Q(error));
        table->Refresh();
    });
    QObject::connect(save, &QPushButton::clicked, &dialog, [&] {
        QFileDialog fd(&dialog, QStringLiteral("Save Encryption File"), QString(), filter);
        fd.setDefaultSuffix(QStringLiteral("enc"));
        fd.setAcceptMode(QFileDialog::AcceptSave);
        if (fd.exec() != QDialog::Accepted || fd.selectedFiles().isEmpty()) return;
        std::string error;
        if (!SaveEncFile(fd.selectedFiles().first().toStdString(), error))
            QMessageBox::warning(&dialog, QStringLiteral("Error"), Q(error));
        table->Refresh();
    });
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        svEncMode.Set(enable->isChecked() ? 1 : 0);
        dialog.accept();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(load);
    buttons->addWidget(save);
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* v = new QVBoxLayout(&dialog);
    v->addWidget(table);
    v->addWidget(mode);
    v->addLayout(buttons);
    v->setSizeConstraint(QLayout::SetFixedSize);
    table->setFocus();
    dialog.exec();
}

}  // namespace fennick
