#include "ui/editors/vector_editor.h"

#include <fmt/printf.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "buffer/jedec.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "ui/editors/cell_grid.h"
#include "ui/editors/hex_entry.h"
#include "ui/lang_captions.h"
#include "ui/selection_hooks.h"
#include "ui/window_bounds.h"

namespace fennick {

TFormEditVector* FormEditVector = nullptr;

namespace {

constexpr int kVccMin = 12, kVccMax = 70;
constexpr int kDelayMax = 30000;
constexpr std::uint32_t kAlgoVccIo = 326;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The digits of a typed value, or none when it holds any other character
// than the decimal point and the unit.
std::optional<QString> TypedDigits(const QString& text, const QString& unit) {
    QString digits, rest = text;
    rest.remove(unit, Qt::CaseInsensitive);
    for (QChar c : rest) {
        if (c.isDigit())
            digits += c;
        else if (c != QLatin1Char('.') && c != QLatin1Char(' '))
            return std::nullopt;
    }
    return digits;
}

// A voltage in tenths, "3.3V". The two digits typed are the tenths; a value
// outside the range is taken as its nearest bound, not refused.
class VoltBox : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;

protected:
    QValidator::State validate(QString& input, int&) const override {
        const auto d = TypedDigits(input, suffix());
        if (!d || d->size() > 2) return QValidator::Invalid;
        return d->isEmpty() ? QValidator::Intermediate : QValidator::Acceptable;
    }
    double valueFromText(const QString& text) const override {
        return std::clamp(TypedDigits(text, suffix()).value_or(QString()).toInt(), kVccMin, kVccMax) / 10.0;
    }
};

// The step delay shown with five digits, as "00250us"; a longer delay typed
// is taken as the longest.
class DelayBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    QString textFromValue(int v) const override { return QStringLiteral("%1").arg(v, 5, 10, QLatin1Char('0')); }
    QValidator::State validate(QString& input, int&) const override {
        const auto d = TypedDigits(input, suffix());
        if (!d || d->size() > 5 || input.contains(QLatin1Char('.'))) return QValidator::Invalid;
        return d->isEmpty() ? QValidator::Intermediate : QValidator::Acceptable;
    }
    int valueFromText(const QString& text) const override {
        return std::clamp(TypedDigits(text, suffix()).value_or(QString()).toInt(), 0, kDelayMax);
    }
};

bool IsSymbol(QChar c) { return QStringLiteral("XZHLCKN01").contains(c); }

int CurrentPinCount() { return std::max(0, PinInfo(static_cast<int>(CurDev.PinStyle)).PinCount); }

}  // namespace

TFormEditVector::TFormEditVector(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormEditVector"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    SetLangText(this, MsgText(258));
    setMinimumSize(450, 470);

    auto* bar = new QToolBar(this);
    view_ = new QToolButton(bar);
    edit_ = new QToolButton(bar);
    view_->setObjectName(QStringLiteral("ToolButtonModeView"));
    edit_->setObjectName(QStringLiteral("ToolButtonModeEdit"));
    view_->setText(QStringLiteral("View"));
    edit_->setText(QStringLiteral("Edit"));
    view_->setToolTip(Q(MsgText(244)));
    edit_->setToolTip(Q(MsgText(245)));
    view_->setCheckable(true);
    edit_->setCheckable(true);
    bar->addWidget(view_);
    bar->addWidget(edit_);
    connect(view_, &QToolButton::clicked, this, [this] { SetEditMode(false); });
    connect(edit_, &QToolButton::clicked, this, [this] { SetEditMode(true); });
    auto* jumpLabel = new QLabel(QStringLiteral("Jump"), this);
    jump_ = new QLineEdit(this);
    jump_->setObjectName(QStringLiteral("LabeledEditJump"));
    MakeDecEdit(jump_, 7);
    jump_->setFixedWidth(jump_->fontMetrics().horizontalAdvance(QStringLiteral("000000000")) + 12);
    connect(jump_, &QLineEdit::returnPressed, this, &TFormEditVector::JumpEntered);

    addr_ = new CellGrid(this);
    addr_->setFocusPolicy(Qt::NoFocus);
    addr_->SetCellPadding(5);
    addr_->SetHeaders({{QStringLiteral("Line")}, {QStringLiteral(" No.")}});
    addr_->SetCellSource([this](int row, int) {
        const int line = topLine_ + row;
        return line < lineCount_ ? Q(fmt::sprintf("%05d", line + 1)) : QString();
    });
    grid_ = new CellGrid(this);
    grid_->setObjectName(QStringLiteral("StringGridHex"));
    grid_->SetCellPadding(2);
    grid_->setMinimumSize(120, 80);
    grid_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid_->SetCellSource([this](int row, int col) { return CellText(row, col); });
    grid_->onKey = [this](QKeyEvent* e) { return KeyDown(e); };
    grid_->onChar = [this](QKeyEvent* e) { KeyPress(e->text()); };
    grid_->onPress = [this](int col, int row, int) {
        grid_->Select(col, row);
        addr_->Select(0, row);
    };
    grid_->onWheel = [this](int steps) {
        if (steps > 0 && Row() == visibleRows_ - 1)
            Down();
        else if (steps < 0 && Row() == 0)
            Up();
        else
            grid_->Select(Col(), std::clamp(Row() + steps, 0, visibleRows_ - 1));
        addr_->Select(0, Row());
    };
    scroll_ = new QScrollBar(Qt::Vertical, this);
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int v) { ScrollTo(v); });

    auto* opt = new QGroupBox(QStringLiteral("Option"), this);
    auto* f = new QFormLayout(opt);
    pull_ = new QComboBox(opt);
    pull_->addItems({QStringLiteral("Down (L)"), QStringLiteral("Up (H)"), QStringLiteral("Float (Z)")});
    xValue_ = new QComboBox(opt);
    xValue_->addItems({QStringLiteral("1"), QStringLiteral("0")});
    zValue_ = new QComboBox(opt);
    zValue_->addItems({QStringLiteral("Test"), QStringLiteral("Not Test")});
    auto volts = [opt] {
        auto* s = new VoltBox(opt);
        s->setDecimals(1);
        s->setRange(kVccMin / 10.0, kVccMax / 10.0);
        s->setSingleStep(0.1);
        s->setSuffix(QStringLiteral("V"));
        return s;
    };
    vcc_ = volts();
    vcc_->setObjectName(QStringLiteral("MaskEditVcc"));
    vccIo_ = volts();
    vccIo_->setObjectName(QStringLiteral("MaskEditVccIO"));
    delay_ = new DelayBox(opt);
    delay_->setRange(0, kDelayMax);
    delay_->setSuffix(QStringLiteral("us"));
    maxLine_ = new QLineEdit(opt);
    maxLine_->setObjectName(QStringLiteral("LabeledEditMaxLine"));
    MakeDecEdit(maxLine_, 5);
    f->addRow(QStringLiteral("Pull"), pull_);
    f->addRow(QStringLiteral("X value"), xValue_);
    f->addRow(QStringLiteral("Z value"), zValue_);
    f->addRow(QStringLiteral("Vcc"), vcc_);
    f->addRow(QStringLiteral("VccIO"), vccIo_);
    f->addRow(QStringLiteral("Delay"), delay_);
    f->addRow(QStringLiteral("Max line"), maxLine_);
    connect(pull_, &QComboBox::activated, this, [](int i) { svVectorPull.Set(static_cast<std::uint8_t>(i)); });
    connect(xValue_, &QComboBox::activated, this, [](int i) { svVectorX.Set(static_cast<std::uint8_t>(i)); });
    connect(zValue_, &QComboBox::activated, this, [](int i) { svVectorZ.Set(static_cast<std::uint8_t>(i)); });
    connect(vcc_, &QDoubleSpinBox::valueChanged, this,
            [](double v) { svVectorVcc.Set(static_cast<std::uint8_t>(std::clamp(qRound(v * 10), kVccMin, kVccMax))); });
    connect(vccIo_, &QDoubleSpinBox::valueChanged, this, [](double v) {
        svVectorVccIO.Set(static_cast<std::uint8_t>(std::clamp(qRound(v * 10), kVccMin, kVccMax)));
    });
    connect(delay_, &QSpinBox::valueChanged, this, [](int v) { svVectorDelay.Set(static_cast<std::uint16_t>(v)); });
    connect(maxLine_, &QLineEdit::returnPressed, this, &TFormEditVector::MaxLineEntered);

    test_ = new QPushButton(QStringLiteral("&Test"), this);
    test_->setObjectName(QStringLiteral("ButtonTest"));
    test_->setAutoDefault(false);
    connect(test_, &QPushButton::clicked, this, &TFormEditVector::TestCmd);
    close_ = new QPushButton(QStringLiteral("&Close"), this);
    close_->setAutoDefault(false);
    connect(close_, &QPushButton::clicked, this, &QDialog::close);
    for (int i = 0; i < 2; ++i) {
        status_[i] = new QLabel(this);
        status_[i]->setFrameShape(QFrame::StyledPanel);
    }
    status_[0]->setMinimumWidth(status_[0]->fontMetrics().horizontalAdvance(QStringLiteral("Modified")) + 16);

    auto* top = new QHBoxLayout;
    top->addWidget(bar);
    top->addStretch();
    top->addWidget(jumpLabel);
    top->addWidget(jump_);
    auto* side = new QVBoxLayout;
    side->addWidget(opt);
    side->addWidget(test_);
    side->addStretch();
    side->addWidget(close_);
    auto* mid = new QHBoxLayout;
    mid->setSpacing(2);
    mid->addWidget(addr_, 0, Qt::AlignTop);
    mid->addWidget(grid_, 1);
    mid->addWidget(scroll_);
    mid->addSpacing(8);
    mid->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(status_[0]);
    bottom->addWidget(status_[1], 1);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addLayout(mid, 1);
    v->addLayout(bottom);
    ApplyLanguageFont(bar);

    if (svVectorWidth.Get() > 0 && svVectorHeight.Get() > 0)
        resize(svVectorWidth.Get(), svVectorHeight.Get());
    else
        resize(720, 520);
    if (svVectorTop.Get() != 0 || svVectorLeft.Get() != 0)
        MoveWindowInside(this, QPoint(svVectorLeft.Get(), svVectorTop.Get()));
    if (svVectorMaximized.Get() == 1) setWindowState(Qt::WindowMaximized);
    SetEditMode(svVectorEditMode.Get() == 1);
    const auto stored = svVectorCount.Get();
    lineCount_ = (stored < kVectorMinLines || stored > kVectorMaxLines) ? kVectorMinLines : static_cast<int>(stored);
    maxLine_->setText(QString::number(lineCount_));
    topLine_ = 0;
}

QString TFormEditVector::StatusText(int panel) const { return status_[panel]->text(); }
int TFormEditVector::Col() const { return grid_->Col(); }
int TFormEditVector::Row() const { return grid_->Row(); }

void TFormEditVector::SetEditMode(bool edit) {
    view_->setChecked(!edit);
    edit_->setChecked(edit);
    grid_->SetEditMode(edit);
}

void TFormEditVector::SetupVectors(std::uint32_t lines) {
    pins_ = CurrentPinCount();
    // The line count bounds every index into the vector buffer.
    const int byBuffer =
        pins_ > 0 ? static_cast<int>(kVectorBufSize / static_cast<std::size_t>(pins_)) : kVectorMaxLines;
    lineCount_ = std::clamp<int>(static_cast<int>(std::min<std::uint32_t>(lines, kVectorMaxLines)), kVectorMinLines,
                                 std::min(kVectorMaxLines, byBuffer));
    if (topLine_ >= lineCount_) topLine_ = 0;
    if (svVectorPull.Get() > 2) svVectorPull.Set(0);
    pull_->setCurrentIndex(svVectorPull.Get());
    xValue_->setCurrentIndex(std::min<int>(svVectorX.Get(), 1));
    zValue_->setCurrentIndex(std::min<int>(svVectorZ.Get(), 1));
    {
        const QSignalBlocker b1(vcc_), b2(vccIo_), b3(delay_);
        vcc_->setValue(std::clamp<int>(svVectorVcc.Get(), kVccMin, kVccMax) / 10.0);
        vccIo_->setValue(std::clamp<int>(svVectorVccIO.Get(), kVccMin, kVccMax) / 10.0);
        delay_->setValue(std::min<int>(svVectorDelay.Get(), kDelayMax));
    }
    vccIo_->setEnabled(CurDev.Algo == kAlgoVccIo);
    jump_->setText(QString::number(svVectorJump.Get() == 0 ? 1 : svVectorJump.Get()));
    status_[0]->clear();
    std::vector<QString> tens, units;
    for (int p = 1; p <= std::max(pins_, 1); ++p) {
        tens.push_back(QString::number(p / 10));
        units.push_back(QString::number(p % 10));
    }
    grid_->SetHeaders({tens, units});
    addr_->SetShape(1, visibleRows_, 5);
    Layout();
}

void TFormEditVector::Layout() {
    visibleRows_ = std::max(1, std::min(grid_->RowsFitting(grid_->height()), lineCount_));
    grid_->SetShape(std::max(pins_, 1), visibleRows_, 1);
    addr_->SetShape(1, visibleRows_, 5);
    addr_->setFixedSize(addr_->sizeHint());
    topLine_ = std::min(topLine_, LastTop());
    {
        const QSignalBlocker b(scroll_);
        scroll_->setRange(0, LastTop());
        scroll_->setPageStep(visibleRows_);
    }
    RefreshGrid();
}

QString TFormEditVector::CellText(int row, int col) const {
    const int line = topLine_ + row;
    if (line >= lineCount_ || col >= pins_) return {};
    const std::size_t i =
        static_cast<std::size_t>(line) * static_cast<std::size_t>(pins_) + static_cast<std::size_t>(col);
    const char c = i < VectorBuf.size() ? VectorBuf[i] : '\0';
    return c == '\0' ? QStringLiteral(".") : QString(QLatin1Char(c));
}

void TFormEditVector::RefreshGrid() {
    {
        const QSignalBlocker b(scroll_);
        scroll_->setValue(topLine_);
    }
    grid_->Refresh();
    addr_->Refresh();
}

void TFormEditVector::ScrollTo(int top) {
    topLine_ = std::clamp(top, 0, LastTop());
    RefreshGrid();
}

void TFormEditVector::Right() {
    if (Col() < pins_ - 1) return grid_->Select(Col() + 1, Row());
    if (Row() < visibleRows_ - 1) return grid_->Select(0, Row() + 1);
    if (topLine_ < LastTop())
        ScrollTo(topLine_ + 1);
    else
        return;
    grid_->Select(0, Row());
}

void TFormEditVector::Left() {
    if (Col() > 0) return grid_->Select(Col() - 1, Row());
    if (Row() > 0) return grid_->Select(pins_ - 1, Row() - 1);
    if (topLine_ > 0) {
        ScrollTo(topLine_ - 1);
        grid_->Select(pins_ - 1, Row());
    }
}

void TFormEditVector::Down() {
    if (Row() < visibleRows_ - 1)
        grid_->Select(Col(), Row() + 1);
    else if (topLine_ < LastTop())
        ScrollTo(topLine_ + 1);
}

void TFormEditVector::Up() {
    if (Row() > 0)
        grid_->Select(Col(), Row() - 1);
    else if (topLine_ > 0)
        ScrollTo(topLine_ - 1);
}

bool TFormEditVector::KeyDown(QKeyEvent* e) {
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
        case Qt::Key_Left:
        case Qt::Key_Backspace:
            Left();
            break;
        case Qt::Key_Right:
            Right();
            break;
        case Qt::Key_Up:
            Up();
            break;
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Down();
            break;
        case Qt::Key_PageUp:
            ScrollTo(topLine_ - visibleRows_);
            break;
        case Qt::Key_PageDown: {
            const int old = topLine_;
            ScrollTo(lineCount_ < old + 2 * visibleRows_ ? LastTop() : old + visibleRows_);
            break;
        }
        case Qt::Key_Home:
            grid_->Select(0, ctrl ? 0 : Row());
            if (ctrl) ScrollTo(0);
            break;
        case Qt::Key_End:
            grid_->Select(pins_ - 1, ctrl ? visibleRows_ - 1 : Row());
            if (ctrl) ScrollTo(LastTop());
            break;
        default:
            if (!e->text().isEmpty() && e->text().at(0).isPrint()) return false;
            break;
    }
    addr_->Select(0, Row());
    return true;
}

void TFormEditVector::KeyPress(const QString& text) {
    if (!grid_->EditMode() || text.isEmpty() || pins_ <= 0) return;
    const QChar c = text.at(0).toUpper();
    if (c != QLatin1Char('.') && !IsSymbol(c)) return;
    const std::size_t i =
        static_cast<std::size_t>(topLine_ + Row()) * static_cast<std::size_t>(pins_) + static_cast<std::size_t>(Col());
    if (i >= kVectorBufSize) return;
    if (VectorBuf.size() <= i) VectorBuf.resize(i + 1, '\0');
    VectorBuf[i] = c == QLatin1Char('.') ? '\0' : static_cast<char>(c.toLatin1());
    status_[0]->setText(QStringLiteral("Modified"));
    Right();
    addr_->Select(0, Row());
    grid_->Refresh();
}

void TFormEditVector::JumpEntered() {
    const std::uint32_t n = DecTextValue(jump_->text());
    if (n == 0 || n > static_cast<std::uint32_t>(lineCount_)) {
        jump_->setText(QString::number(svVectorJump.Get() == 0 ? 1 : svVectorJump.Get()));
        return;
    }
    svVectorJump.Set(n);
    const int line = static_cast<int>(n);
    if (line > lineCount_ - visibleRows_ + 1) {
        ScrollTo(LastTop());
        grid_->Select(0, visibleRows_ + line - lineCount_ - 1);
    } else {
        ScrollTo(line - 1);
        grid_->Select(0, 0);
    }
    addr_->Select(0, Row());
}

void TFormEditVector::MaxLineEntered() {
    std::uint32_t n = DecTextValue(maxLine_->text());
    if (n < kVectorMinLines) n = kVectorMinLines;
    if (n > kVectorMaxLines) n = kVectorMaxLines;
    svVectorCount.Set(n);
    maxLine_->setText(QString::number(n));
    SetupVectors(n);
}

void TFormEditVector::TestCmd() {
    status_[1]->clear();
    if (VectorBuf.empty() || VectorBuf[0] == '\0') {
        QMessageBox::information(this, windowTitle(), Q(MsgText(294)));
        return;
    }
    auto& s = Svc();
    if (!s.ConnectProgrammer) {
        LogPrintf("-%s", NotAvailableText("Programmer connection"));
        return;
    }
    if (s.ConnectProgrammer(2) != 1) return;
    if (HwModel != 1 && HwModel != 3 && svInsertTest.Get() == 1 && GangIdx == 0 && DemoMode == 0) {
        const int r = s.InsertTest ? s.InsertTest() : -1;
        if (!s.InsertTest) LogPrintf("-%s", NotAvailableText("Insertion test"));
        if (r != 1) {
            if (s.HwReset) s.HwReset();
            if (s.ResultLed) s.ResultLed(r);
            if (s.BeepResult) s.BeepResult(r);
            return;
        }
    }
    if (!s.VectorTest) {
        LogPrintf("-%s", NotAvailableText("Vector test"));
        return;
    }
    test_->setEnabled(false);
    close_->setEnabled(false);
    int failLine = 0;
    const int r = s.VectorTest(svVectorVcc.Get(), failLine);
    if (s.ResultLed) s.ResultLed(r);
    if (s.BeepResult) s.BeepResult(r);
    test_->setEnabled(true);
    close_->setEnabled(true);
    status_[1]->setText(r == 1 ? Q(MsgText(291)) : Q(fmt::sprintf("%s Line no. : %d", MsgText(292), failLine)));
}

void TFormEditVector::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    Layout();
}

void TFormEditVector::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    SetupVectors(svVectorCount.Get());
    grid_->setFocus();
}

void TFormEditVector::changeEvent(QEvent* e) {
    QDialog::changeEvent(e);
    if (e->type() != QEvent::ActivationChange || !isActiveWindow()) return;
    vccIo_->setEnabled(CurDev.Algo == kAlgoVccIo);
    if (!Busy) RefreshGrid();
}

void TFormEditVector::done(int r) {
    if (isMaximized()) {
        svVectorMaximized.Set(1);
    } else {
        svVectorTop.Set(WindowInsidePos(this).y());
        svVectorLeft.Set(WindowInsidePos(this).x());
        svVectorWidth.Set(width());
        svVectorHeight.Set(height());
        svVectorMaximized.Set(0);
    }
    svVectorJump.Set(DecTextValue(jump_->text()));
    svVectorEditMode.Set(grid_->EditMode() ? 1 : 0);
    QDialog::done(r);
}

}  // namespace fennick
