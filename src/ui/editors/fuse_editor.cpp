#include "ui/editors/fuse_editor.h"

#include <fmt/printf.h>

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "buffer/checksums.h"
#include "buffer/device_buffer.h"
#include "buffer/jedec.h"
#include "catalogue/current_device.h"
#include "core/device_entry.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "ui/editors/buffer_editor.h"
#include "ui/editors/cell_grid.h"
#include "ui/editors/editor_windows.h"
#include "ui/editors/hex_entry.h"
#include "ui/lang_captions.h"
#include "ui/selection_hooks.h"
#include "ui/window_bounds.h"

namespace fennick {

TFormEditFuse* FormEditFuse = nullptr;

namespace {

// Device flag of the parts whose buffer is a JEDEC fuse map.
constexpr std::uint32_t kDevFlagFuseMap = 1u << 3;

// Fuses after the array that the editor shows, by algorithm and sub-algorithm
// (-1: any).
struct ExtraFuseRow {
    std::uint32_t algo;
    int subAlgo;
    int fuses;
};
constexpr ExtraFuseRow kExtraFuses[] = {
    {212, 0, 32}, {212, 3, 64}, {212, 5, 64}, {212, 9, 128}, {213, 0, 32}, {213, 1, 64}, {214, -1, 128},
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

QToolButton* AddTool(QToolBar* bar, const char* name, const char* text, int hint) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setText(QLatin1String(text));
    if (hint > 0) b->setToolTip(Q(MsgText(hint)));
    bar->addWidget(b);
    return b;
}

void ChecksumAfterEdit() {
    CalcChecksum(BufStart, BufEnd);
    ShowChecksums(1);
}

}  // namespace

FuseLayout CurrentFuseLayout() {
    FuseLayout l;
    long long count = CurDev.Size;
    if (DevType == kKindFuseMap)
        for (const ExtraFuseRow& r : kExtraFuses)
            if (r.algo == CurDev.Algo && (r.subAlgo < 0 || r.subAlgo == SubAlgo)) {
                count += r.fuses;
                break;
            }
    // The fuses are bits of the buffer window.
    l.count = static_cast<int>(std::min<long long>(count, kBufWindowFuses));
    if (CurDev.DevFlags & kDevFlagFuseMap) {
        l.cols = CurDev.FuseRowLen > 0 ? CurDev.FuseRowLen : kJedDefaultRowLen;
        l.rows = std::max(1, (l.count + l.cols - 1) / l.cols);
    }
    return l;
}

TFormEditFuse::TFormEditFuse(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormEditFuse"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    SetLangText(this, MsgText(75));
    setMinimumSize(450, 400);

    auto* bar = new QToolBar(this);
    AddTool(bar, "ToolButtonTestFill", "Test", 0)->setVisible(SelEngMode());
    AddTool(bar, "ToolButtonFillRandom", "Random", 240);
    AddTool(bar, "ToolButtonClear", "Clear", 242);
    bar->addSeparator();
    AddTool(bar, "ToolButtonModeView", "View", 244)->setCheckable(true);
    AddTool(bar, "ToolButtonModeEdit", "Edit", 245)->setCheckable(true);
    bar->addSeparator();
    AddTool(bar, "ToolButtonRadix", "DEC/HEX", 278);
    AddTool(bar, "ToolButtonDispMode", "1/0 -/X", 279);
    AddTool(bar, "ToolButtonHex", "HEX", 280);
    const auto actions = bar->actions();
    for (QAction* a : actions)
        if (auto* w = bar->widgetForAction(a); w && w->objectName() == QLatin1String("ToolButtonTestFill"))
            a->setVisible(SelEngMode());
    connect(Button("ToolButtonTestFill"), &QToolButton::clicked, this, &TFormEditFuse::TestFillCmd);
    connect(Button("ToolButtonFillRandom"), &QToolButton::clicked, this, &TFormEditFuse::FillRandomCmd);
    connect(Button("ToolButtonClear"), &QToolButton::clicked, this, &TFormEditFuse::ClearCmd);
    connect(Button("ToolButtonModeView"), &QToolButton::clicked, this, [this] { SetEditMode(false); });
    connect(Button("ToolButtonModeEdit"), &QToolButton::clicked, this, [this] { SetEditMode(true); });
    connect(Button("ToolButtonRadix"), &QToolButton::clicked, this, &TFormEditFuse::ToggleRadix);
    connect(Button("ToolButtonDispMode"), &QToolButton::clicked, this, &TFormEditFuse::ToggleDash);
    connect(Button("ToolButtonHex"), &QToolButton::clicked, this, &TFormEditFuse::HexCmd);

    auto* jumpLabel = new QLabel(QStringLiteral("Jump"), this);
    jump_ = new QLineEdit(this);
    jump_->setObjectName(QStringLiteral("LabeledEditJump"));
    MakeDecEdit(jump_, 7);
    jump_->setFixedWidth(jump_->fontMetrics().horizontalAdvance(QStringLiteral("000000000")) + 12);
    connect(jump_, &QLineEdit::returnPressed, this, &TFormEditFuse::JumpEntered);

    addr_ = new CellGrid(this);
    addr_->setObjectName(QStringLiteral("StringGridAddr"));
    addr_->setFocusPolicy(Qt::NoFocus);
    addr_->SetShape(1, visibleRows_, 8);
    addr_->SetCellPadding(5);
    addr_->SetCellSource([this](int row, int) {
        const long long r = topRow_ + row;
        if (r >= layout_.rows) return QString();
        const long long first = r * layout_.cols;
        return Q(hexRadix_ ? fmt::sprintf("%08X", first) : fmt::sprintf("%08d", first));
    });
    grid_ = new CellGrid(this);
    grid_->setObjectName(QStringLiteral("StringGridHex"));
    grid_->SetCellPadding(2);
    grid_->setMinimumSize(120, 80);
    grid_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid_->SetCellSource([this](int row, int col) { return CellText(row, col); });
    grid_->onKey = [this](QKeyEvent* e) { return KeyDown(e); };
    grid_->onChar = [this](QKeyEvent* e) { KeyPress(e->text()); };
    grid_->onPress = [this](int col, int row, int) { SelectFuse(col, topRow_ + row); };
    grid_->onWheel = [this](int steps) {
        topRow_ = std::clamp(topRow_ + steps * 3, 0, std::max(0, layout_.rows - visibleRows_));
        row_ = std::clamp(row_, topRow_, topRow_ + visibleRows_ - 1);
        KeepOnFuses();
        Place();
    };
    vbar_ = new QScrollBar(Qt::Vertical, this);
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    connect(vbar_, &QScrollBar::valueChanged, this, [this](int v) {
        topRow_ = v;
        row_ = std::clamp(row_, topRow_, topRow_ + visibleRows_ - 1);
        KeepOnFuses();
        Place();
    });
    connect(hbar_, &QScrollBar::valueChanged, this, [this](int v) {
        grid_->SetFirstColumn(v);
        Place();
    });

    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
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
    auto* grids = new QGridLayout;
    grids->setSpacing(2);
    grids->addWidget(addr_, 0, 0, Qt::AlignTop);
    grids->addWidget(grid_, 0, 1);
    grids->addWidget(vbar_, 0, 2);
    grids->addWidget(hbar_, 1, 1);
    grids->setColumnStretch(1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(status_[0]);
    bottom->addWidget(status_[1], 1);
    bottom->addWidget(close);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addLayout(grids, 1);
    v->addLayout(bottom);
    ApplyLanguageFont(bar);

    if (svFuseWidth.Get() > 0 && svFuseHeight.Get() > 0)
        resize(svFuseWidth.Get(), svFuseHeight.Get());
    else
        resize(640, 480);
    RestoreWindowPos(this, svFuseTop, svFuseLeft);
    if ((svFuseState.Get() & 0xFF) == 2) setWindowState(Qt::WindowMaximized);
    hexRadix_ = svFuseHexRadix.Get() != 0;
    dash_ = svFuseDashMode.Get() != 0;
    SetEditMode(svFuseEditMode.Get() == 1);
    if (svFuseEditMode.Get() > 1) {
        Button("ToolButtonModeView")->setChecked(false);
        Button("ToolButtonModeEdit")->setChecked(false);
    }
    jump_->setText(QString::number(svFuseJump.Get()));
    jump_->setEnabled(!hexRadix_);
    SetupGrid(false);
    if (svFuseCol.Get() < layout_.cols) col_ = svFuseCol.Get();
    if (svFuseRow.Get() < layout_.rows) row_ = svFuseRow.Get();
    topRow_ = std::min<int>(svFuseFirstRow.Get(), std::max(0, layout_.rows - 1));
    grid_->SetFirstColumn(svFuseFirstCol.Get());
    KeepOnFuses();
    Place();
}

QToolButton* TFormEditFuse::Button(const char* name) const { return findChild<QToolButton*>(QLatin1String(name)); }

QString TFormEditFuse::StatusText(int panel) const { return status_[panel]->text(); }

void TFormEditFuse::SetEditMode(bool edit) {
    Button("ToolButtonModeView")->setChecked(!edit);
    Button("ToolButtonModeEdit")->setChecked(edit);
    grid_->SetEditMode(edit);
}

QString TFormEditFuse::CellText(int row, int col) const {
    const long long fuse = static_cast<long long>(topRow_ + row) * layout_.cols + col;
    if (topRow_ + row >= layout_.rows || fuse >= layout_.count) return {};
    const bool bit = GetBufBit(static_cast<std::uint32_t>(fuse)) != 0;
    if (dash_) return bit ? QStringLiteral("-") : QStringLiteral("X");
    return bit ? QStringLiteral("1") : QStringLiteral("0");
}

void TFormEditFuse::Headers() {
    const int cols = layout_.cols;
    const bool three = cols > 100;
    std::vector<std::vector<QString>> lines(three ? 3 : 2);
    const int base = hexRadix_ ? 16 : 10;
    for (int c = 0; c < cols; ++c) {
        std::vector<int> digits = three ? std::vector<int>{c / (base * base), c / base % base, c % base}
                                        : std::vector<int>{c / base, c % base};
        for (std::size_t i = 0; i < digits.size(); ++i) lines[i].push_back(QString::number(digits[i], base).toUpper());
    }
    grid_->SetHeaders(lines);
    std::vector<std::vector<QString>> addrLines(lines.size(), std::vector<QString>{QString()});
    addrLines[1][0] = QStringLiteral("ADDRESS");
    addr_->SetHeaders(addrLines);
}

void TFormEditFuse::SetupGrid(bool reset) {
    layout_ = CurrentFuseLayout();
    if (reset) {
        col_ = row_ = topRow_ = 0;
        grid_->SetFirstColumn(0);
    }
    grid_->SetShape(layout_.cols, visibleRows_, 1);
    Headers();
    VisibleRowsChanged();
    RefreshGrid();
}

void TFormEditFuse::VisibleRowsChanged() {
    visibleRows_ = std::max(1, std::min(grid_->RowsFitting(grid_->height()), layout_.rows));
    grid_->SetShape(layout_.cols, visibleRows_, 1);
    addr_->SetShape(1, visibleRows_, 8);
    addr_->setFixedSize(addr_->sizeHint());
    topRow_ = std::clamp(topRow_, 0, std::max(0, layout_.rows - visibleRows_));
    const QSignalBlocker b1(vbar_), b2(hbar_);
    vbar_->setRange(0, std::max(0, layout_.rows - visibleRows_));
    vbar_->setPageStep(visibleRows_);
    hbar_->setRange(0, std::max(0, layout_.cols - grid_->VisibleColumns()));
    hbar_->setPageStep(grid_->VisibleColumns());
    hbar_->setVisible(layout_.cols > grid_->VisibleColumns());
}

void TFormEditFuse::RefreshGrid() {
    if (!Busy) SetBufPage(0);
    Place();
}

void TFormEditFuse::Place() {
    if (row_ < topRow_) topRow_ = row_;
    if (row_ >= topRow_ + visibleRows_) topRow_ = row_ - visibleRows_ + 1;
    grid_->Select(col_, row_ - topRow_);
    addr_->Select(0, row_ - topRow_);
    {
        const QSignalBlocker b1(vbar_), b2(hbar_);
        vbar_->setValue(topRow_);
        hbar_->setValue(grid_->FirstColumn());
    }
    const long long fuse = static_cast<long long>(row_) * layout_.cols + col_;
    status_[1]->setText(Q(fmt::sprintf("Current address : %d(%Xh)", fuse, fuse)));
    status_[0]->setText(modified_ ? QStringLiteral("Modified") : QString());
    grid_->Refresh();
    addr_->Refresh();
}

void TFormEditFuse::SelectFuse(int col, int row) {
    col_ = std::clamp(col, 0, layout_.cols - 1);
    row_ = std::clamp(row, 0, layout_.rows - 1);
    KeepOnFuses();
    Place();
}

// A selection past the last fuse moves back to the last fuse's column.
void TFormEditFuse::KeepOnFuses() {
    if (layout_.count <= 0) {
        col_ = row_ = 0;
        return;
    }
    if (static_cast<long long>(row_) * layout_.cols + col_ < layout_.count) return;
    const int lastRow = (layout_.count - 1) / layout_.cols;
    row_ = std::min(row_, lastRow);
    if (static_cast<long long>(row_) * layout_.cols + col_ >= layout_.count) col_ = (layout_.count - 1) % layout_.cols;
}

void TFormEditFuse::StepFuse(int dir) {
    if (dir < 0) {
        if (col_ > 0)
            --col_;
        else if (row_ > 0)
            --row_, col_ = layout_.cols - 1;
    } else {
        const long long next = static_cast<long long>(row_) * layout_.cols + col_ + 1;
        if (next >= layout_.count || (col_ == layout_.cols - 1 && row_ == layout_.rows - 1)) return;
        if (col_ < layout_.cols - 1)
            ++col_;
        else
            ++row_, col_ = 0;
    }
}

bool TFormEditFuse::KeyDown(QKeyEvent* e) {
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
        case Qt::Key_Left:
        case Qt::Key_Backspace:
            StepFuse(-1);
            break;
        case Qt::Key_Right:
            StepFuse(1);
            break;
        case Qt::Key_Up:
            row_ = std::max(0, row_ - 1);
            break;
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            row_ = std::min(layout_.rows - 1, row_ + 1);
            break;
        case Qt::Key_Home:
            col_ = 0;
            if (ctrl) row_ = 0;
            break;
        case Qt::Key_End:
            col_ = layout_.cols - 1;
            if (ctrl) row_ = layout_.rows - 1;
            break;
        case Qt::Key_PageUp:
            row_ = std::max(0, row_ - visibleRows_);
            break;
        case Qt::Key_PageDown:
            // Near the end the page lands on the last fuse.
            if (layout_.rows - 1 - row_ < visibleRows_) col_ = (layout_.count - 1) % layout_.cols;
            row_ = std::min(layout_.rows - 1, row_ + visibleRows_);
            break;
        default:
            if (!e->text().isEmpty() && e->text().at(0).isPrint()) return false;
            return true;
    }
    KeepOnFuses();
    Place();
    return true;
}

void TFormEditFuse::KeyPress(const QString& text) {
    if (Button("ToolButtonModeView")->isChecked() || text.isEmpty() || Busy) return;
    const QChar c = text.at(0);
    int bit = -1;
    if (c == QLatin1Char('0') || c == QLatin1Char('X') || c == QLatin1Char('x'))
        bit = 0;
    else if (c == QLatin1Char('1') || c == QLatin1Char('-'))
        bit = 1;
    if (bit < 0) return;
    const long long fuse = static_cast<long long>(row_) * layout_.cols + col_;
    if (fuse >= layout_.count) return;
    SetBufPage(0);
    SetBufBit(static_cast<std::uint32_t>(fuse), bit);
    modified_ = true;
    StepFuse(1);
    KeepOnFuses();
    Place();
    ChecksumAfterEdit();
}

void TFormEditFuse::JumpEntered() {
    const std::uint32_t n = DecTextValue(jump_->text());
    if (n >= static_cast<std::uint32_t>(layout_.count)) {
        jump_->setText(QString::number(svFuseJump.Get()));
        return;
    }
    svFuseJump.Set(n);
    SelectFuse(static_cast<int>(n % static_cast<std::uint32_t>(layout_.cols)),
               static_cast<int>(n / static_cast<std::uint32_t>(layout_.cols)));
    grid_->setFocus();
}

void TFormEditFuse::Changed() {
    modified_ = true;
    RefreshGrid();
    ChecksumAfterEdit();
}

void TFormEditFuse::FillRandomCmd() {
    if (Busy) return;
    Button("ToolButtonFillRandom")->setEnabled(false);
    SetBufPage(0);
    SeedRandom();
    for (int n = 0; n < layout_.count; ++n) SetBufBit(static_cast<std::uint32_t>(n), static_cast<int>(RandomBelow(2)));
    Changed();
    Button("ToolButtonFillRandom")->setEnabled(true);
}

void TFormEditFuse::TestFillCmd() {
    if (Busy) return;
    SetBufPage(0);
    for (int r = 0; r < layout_.rows; ++r)
        for (int c = 0; c < layout_.cols; ++c) {
            const long long n = static_cast<long long>(r) * layout_.cols + c;
            if (n < kBufWindowFuses) SetBufBit(static_cast<std::uint32_t>(n), c == r % layout_.cols ? 1 : 0);
        }
    Changed();
}

void TFormEditFuse::ClearCmd() {
    if (Busy) return;
    modified_ = true;
    FillBuf(0, static_cast<std::uint32_t>(static_cast<std::uint64_t>(BufPageCnt) * kBufPageSize - 1), DefaultBufValue);
    CurFileName.clear();
    Changed();
}

void TFormEditFuse::HexCmd() {
    if (Busy) return;
    if (fennick::ShowEditModal()) Changed();
}

void TFormEditFuse::ToggleRadix() {
    hexRadix_ = !hexRadix_;
    jump_->setEnabled(!hexRadix_);
    Headers();
    RefreshGrid();
}

void TFormEditFuse::ToggleDash() {
    dash_ = !dash_;
    RefreshGrid();
}

void TFormEditFuse::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    VisibleRowsChanged();
    Place();
}

void TFormEditFuse::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    VisibleRowsChanged();
    grid_->setFocus();
}

void TFormEditFuse::changeEvent(QEvent* e) {
    QDialog::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !Busy) RefreshGrid();
}

void TFormEditFuse::done(int r) {
    svFuseState.Set(isMaximized() ? 2 : isMinimized() ? 1 : 0);
    if (!isMaximized()) {
        StoreWindowPos(this, svFuseTop, svFuseLeft);
        svFuseWidth.Set(width());
        svFuseHeight.Set(height());
    }
    svFuseCol.Set(static_cast<std::uint16_t>(col_));
    svFuseRow.Set(static_cast<std::uint16_t>(row_));
    svFuseFirstCol.Set(static_cast<std::uint16_t>(grid_->FirstColumn()));
    svFuseFirstRow.Set(static_cast<std::uint16_t>(topRow_));
    svFuseJump.Set(DecTextValue(jump_->text()));
    svFuseHexRadix.Set(hexRadix_ ? 1 : 0);
    svFuseDashMode.Set(dash_ ? 1 : 0);
    svFuseEditMode.Set(grid_->EditMode() ? 1 : 0);
    if (modified_) CalcChecksum(BufStart, BufEnd);
    modified_ = false;
    ShowChecksums(1);
    QDialog::done(r);
}

}  // namespace fennick
