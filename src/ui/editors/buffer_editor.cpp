#include "ui/editors/buffer_editor.h"

#include <fmt/printf.h>

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "buffer/block_ops.h"
#include "buffer/checksums.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "ui/editors/cell_grid.h"
#include "ui/editors/edit_ext_dialog.h"
#include "ui/editors/hex_entry.h"
#include "ui/editors/print_dialog.h"
#include "ui/lang_captions.h"
#include "ui/selection_hooks.h"
#include "ui/window_bounds.h"

namespace fennick {

std::string FindPattern;
TFormEdit* FormEdit = nullptr;

namespace {

constexpr int kRows = 16;

// Cells of each view mode: digits, bytes, cells a row, cells a 64 KB page.
struct ModeRow {
    int digits, bytes, perRow;
    long long perPage;
};
constexpr ModeRow kModes[5] = {
    {2, 1, 16, 65536}, {8, 1, 8, 65536}, {2, 1, 16, 65536}, {4, 2, 8, 32768}, {8, 4, 4, 16384},
};

// Memory-area tabs of the algorithms whose devices have several areas.
struct AreaTab {
    const char* name;
    std::uint32_t address;
    bool hasAddress = true;
};

std::vector<AreaTab> AreaTabsOf(std::uint32_t algo, int subAlgo, std::uint32_t size) {
    switch (algo) {
        case 450: {
            std::vector<AreaTab> tabs{{"Code", 0}};
            if (subAlgo != 0) {
                switch (subAlgo) {
                    case 1:
                        tabs.push_back({"Data (EEPROM)", 0xFFF800});
                        break;
                    case 2:
                        tabs.push_back({"Data (EEPROM)", 0xFFF000});
                        break;
                    case 4:
                        tabs.push_back({"Data (EEPROM)", 0xFFE000});
                        break;
                    default:
                        tabs.push_back({"Data (EEPROM)", 0, false});
                        break;
                }
            }
            tabs.push_back({"Unit ID", 0x1000B80});
            return tabs;
        }
        case 350:
        case 485:
            return {{"Code", 0}, {"ID", 0x200000}, {"Configuration Bits", 0x300000}, {"Data (EEPROM)", 0xF00000}};
        case 581:
            return {{"Code Memory", 0}, {"Data Memory", size}, {"User Signature Array", 0x10100}};
        default:
            return {};
    }
}

int ModeForDataWidth(int width) {
    if (width == 1) return 1;
    if (width >= 2 && width <= 8) return 2;
    if (width >= 9 && width <= 16) return 3;
    return 4;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

QToolButton* AddTool(QToolBar* bar, const char* name, const char* text, int hint) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setText(QLatin1String(text));
    b->setToolTip(Q(MsgText(hint)));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(b);
    return b;
}

void FocusMainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("Form1") && w->isVisible()) w->activateWindow();
}

}  // namespace

TFormEdit::TFormEdit(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormEdit"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    SetLangText(this, MsgText(74));

    auto* barFunc = new QToolBar(this);
    AddTool(barFunc, "ToolButtonFind", "Find", 237);
    AddTool(barFunc, "ToolButtonFindNext", "Next", 238);
    AddTool(barFunc, "ToolButtonFill", "Fill", 239);
    AddTool(barFunc, "ToolButtonFillRandom", "Random", 240);
    AddTool(barFunc, "ToolButtonCopy", "Copy", 241);
    AddTool(barFunc, "ToolButtonClear", "Clear", 242);
    AddTool(barFunc, "ToolButtonPrint", "Print", 243);
    auto* barOpt = new QToolBar(this);
    AddTool(barOpt, "ToolButtonModeView", "View", 244);
    AddTool(barOpt, "ToolButtonModeEdit", "Edit", 245);
    barOpt->addSeparator();
    AddTool(barOpt, "ToolButtonBin", "Bin.", 246);
    AddTool(barOpt, "ToolButton8Bit", "8 Bit", 247);
    AddTool(barOpt, "ToolButton16Bit", "16 Bit", 248);
    AddTool(barOpt, "ToolButton32Bit", "32 Bit", 249);
    AddTool(barOpt, "ToolButtonDefault", "Default", 250);
    AddTool(barOpt, "ToolButtonReset", "Reset", 251);
    auto* barSwap = new QToolBar(this);
    AddTool(barSwap, "ToolButtonSwap8", "<>4", 252);
    AddTool(barSwap, "ToolButtonSwap16", "<>8", 253);
    AddTool(barSwap, "ToolButtonSwap32", "<>16", 254);
    AddTool(barSwap, "ToolButtonSwap64", "<>32", 255);

    for (const char* n : {"ToolButtonModeView", "ToolButtonModeEdit", "ToolButtonBin", "ToolButton8Bit",
                          "ToolButton16Bit", "ToolButton32Bit", "ToolButtonDefault"})
        Button(n)->setCheckable(true);
    connect(Button("ToolButtonModeView"), &QToolButton::clicked, this, [this] { SetEditMode(false); });
    connect(Button("ToolButtonModeEdit"), &QToolButton::clicked, this, [this] { SetEditMode(true); });
    const std::pair<const char*, int> widths[] = {{"ToolButtonDefault", 0},
                                                  {"ToolButtonBin", 1},
                                                  {"ToolButton8Bit", 2},
                                                  {"ToolButton16Bit", 3},
                                                  {"ToolButton32Bit", 4}};
    for (auto [name, mode] : widths)
        connect(Button(name), &QToolButton::clicked, this, [this, mode = mode] {
            grids_[kHexGrid]->setFocus();
            activeGrid_ = kHexGrid;
            SetViewWidth(mode, false);
        });
    connect(Button("ToolButtonReset"), &QToolButton::clicked, this, &TFormEdit::ResetCmd);
    connect(Button("ToolButtonFind"), &QToolButton::clicked, this, &TFormEdit::Find);
    connect(Button("ToolButtonFindNext"), &QToolButton::clicked, this, &TFormEdit::FindNext);
    connect(Button("ToolButtonFill"), &QToolButton::clicked, this, &TFormEdit::FillCmd);
    connect(Button("ToolButtonFillRandom"), &QToolButton::clicked, this, &TFormEdit::FillRandomCmd);
    connect(Button("ToolButtonCopy"), &QToolButton::clicked, this, &TFormEdit::CopyCmd);
    connect(Button("ToolButtonClear"), &QToolButton::clicked, this, &TFormEdit::ClearCmd);
    connect(Button("ToolButtonPrint"), &QToolButton::clicked, this, &TFormEdit::PrintCmd);
    const std::pair<const char*, int> swaps[] = {
        {"ToolButtonSwap8", 1}, {"ToolButtonSwap16", 2}, {"ToolButtonSwap32", 4}, {"ToolButtonSwap64", 8}};
    for (auto [name, unit] : swaps)
        connect(Button(name), &QToolButton::clicked, this, [this, unit = unit] { SwapCmd(unit); });

    auto* jumpLabel = new QLabel(QStringLiteral("Jump"), this);
    jump_ = new QLineEdit(this);
    jump_->setObjectName(QStringLiteral("LabeledEditJump"));
    MakeHexEdit(jump_, 8);
    jump_->setFixedWidth(jump_->fontMetrics().horizontalAdvance(QStringLiteral("FFFFFFFFFF")) + 12);
    jumpLabel->setBuddy(jump_);
    connect(jump_, &QLineEdit::returnPressed, this, &TFormEdit::JumpEntered);
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("TabControl"));
    tabs_->setShape(QTabBar::RoundedNorth);
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    connect(tabs_, &QTabBar::tabBarClicked, this, &TFormEdit::TabJump);
    connect(tabs_, &QTabBar::currentChanged, this, &TFormEdit::TabJump);

    for (int g = 0; g < 3; ++g) {
        auto* grid = new CellGrid(this);
        grids_[static_cast<std::size_t>(g)] = grid;
        grid->setObjectName(QStringLiteral("StringGrid%1").arg(g == 0 ? "Addr" : g == 1 ? "Hex" : "Asc"));
        grid->SetCellSource([this, g](int row, int col) { return CellText(g, row, col); });
        grid->onKey = [this, g](QKeyEvent* e) { return KeyDown(g, e); };
        grid->onChar = [this, g](QKeyEvent* e) { KeyPress(g, e->text()); };
        grid->onPress = [this, g](int col, int row, int digit) { SelectCell(g, col, row, digit); };
        grid->onWheel = [this](int steps) {
            if (steps > 0 && curRow_ == kRows - 1)
                ScrollRows(RowCells());
            else if (steps < 0 && curRow_ == 0)
                ScrollRows(-RowCells());
            else
                StepRow(steps > 0 ? 1 : -1);
        };
        grid->onFocus = [this, g](bool in) {
            if (in) EnterGrid(g);
        };
    }
    scroll_ = new QScrollBar(Qt::Vertical, this);
    scroll_->setObjectName(QStringLiteral("ScrollBar"));
    connect(scroll_, &QScrollBar::actionTriggered, this, &TFormEdit::ScrollAction);

    labelTest_ = new QLabel(this);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("ButtonClose"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    auto* top = new QHBoxLayout;
    top->addWidget(barFunc);
    top->addWidget(barOpt);
    top->addWidget(barSwap);
    top->addStretch();
    auto* jumpRow = new QHBoxLayout;
    jumpRow->addWidget(jumpLabel);
    jumpRow->addWidget(jump_);
    jumpRow->addSpacing(10);
    jumpRow->addWidget(tabs_);
    jumpRow->addStretch();
    auto* gridRow = new QHBoxLayout;
    gridRow->setSpacing(5);
    for (CellGrid* g : grids_) gridRow->addWidget(g);
    gridRow->addWidget(scroll_);
    gridRow->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(labelTest_, 1);
    bottom->addWidget(close);
    auto* statusRow = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        status_[static_cast<std::size_t>(i)] = new QLabel(this);
        status_[static_cast<std::size_t>(i)]->setFrameShape(QFrame::StyledPanel);
        statusRow->addWidget(status_[static_cast<std::size_t>(i)], i == 0 ? 0 : 1);
    }
    status_[0]->setMinimumWidth(status_[0]->fontMetrics().horizontalAdvance(QStringLiteral("Modified")) + 16);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addLayout(jumpRow);
    v->addLayout(gridRow);
    v->addLayout(bottom);
    v->addLayout(statusRow);
    v->setSizeConstraint(QLayout::SetFixedSize);
    ApplyLanguageFont(barFunc);

    RestoreWindowPos(this, svEditTop, svEditLeft);
    topIdx_ = svEditTopIdx.Get();
    activeGrid_ = std::clamp<int>(svEditActiveGrid.Get(), 0, 2);
    if (static_cast<long long>(BufPageCnt) * kBufPageSize < topIdx_) {
        topIdx_ = 0;
        svEditCol.Set(0);
        svEditRow.Set(0);
    }
    SetAreaTabs();
    SetViewWidth(svEditViewMode.Get(), true);
    curCol_ = std::clamp<int>(svEditCol.Get(), 0, geo_.perRow - 1);
    curRow_ = std::clamp<int>(svEditRow.Get(), 0, kRows - 1);
    const int mode = svEditEditMode.Get();
    Button("ToolButtonModeView")->setChecked(mode == 0);
    Button("ToolButtonModeEdit")->setChecked(mode == 1);
    SetEditMode(mode == 1);
    // Any other stored value leaves both up: typing is taken, the cursor does not blink.
    if (mode > 1) Button("ToolButtonModeView")->setChecked(false);
    jump_->setText(Q(fmt::sprintf("%X", svEditJumpAddr.Get())));
    PlaceCursor();
}

QToolButton* TFormEdit::Button(const char* name) const { return findChild<QToolButton*>(QLatin1String(name)); }

QString TFormEdit::StatusText(int panel) const { return status_[static_cast<std::size_t>(panel)]->text(); }

bool TFormEdit::EditMode() const { return Button("ToolButtonModeEdit")->isChecked(); }
bool TFormEdit::ViewDown() const { return Button("ToolButtonModeView")->isChecked(); }

void TFormEdit::SetEditMode(bool edit) {
    Button("ToolButtonModeView")->setChecked(!edit);
    Button("ToolButtonModeEdit")->setChecked(edit);
    for (CellGrid* g : grids_) g->SetEditMode(edit);
}

long long TFormEdit::LiveCells() const { return static_cast<long long>(BufPageCnt) * geo_.perPage; }

long long TFormEdit::CurAddr() const { return curRow_ * RowCells() + topIdx_ + curCol_; }

int TFormEdit::ActiveDigits() const {
    switch (activeGrid_) {
        case kAddrGrid:
            return 8;
        case kHexGrid:
            return geo_.digits;
        default:
            return geo_.bytes;
    }
}

int& TFormEdit::ActiveColRef() {
    addrCol_ = 0;
    return activeGrid_ == kAddrGrid ? addrCol_ : curCol_;
}

bool TFormEdit::EnsurePage() const {
    const auto address = static_cast<std::uint64_t>(topIdx_) * static_cast<std::uint64_t>(geo_.bytes);
    if (address >= kBufAddressLimit) return false;
    if (static_cast<int>(address >> 16) == BufPage) return true;
    // While an operation runs the window is the worker's: it is not moved.
    if (Busy) return false;
    return SetBufPage(static_cast<std::uint32_t>(address)) == 1;
}

long long TFormEdit::WindowIndex(int row, int col) const { return topIdx_ % geo_.perPage + row * RowCells() + col; }

std::uint32_t TFormEdit::ReadCell(long long index) const {
    const std::uint8_t* p = Buffer8 + index * geo_.bytes;
    std::uint32_t v = 0;
    for (int b = geo_.bytes - 1; b >= 0; --b) v = v << 8 | p[b];
    return v;
}

void TFormEdit::WriteCell(long long index, std::uint32_t value) {
    std::uint8_t* p = Buffer8 + index * geo_.bytes;
    for (int b = 0; b < geo_.bytes; ++b) p[b] = static_cast<std::uint8_t>(value >> (8 * b));
}

QString TFormEdit::CellText(int grid, int row, int col) const {
    if (grid == kAddrGrid) return Q(fmt::sprintf("%08X", static_cast<unsigned long long>(row * RowCells() + topIdx_)));
    if (topIdx_ + row * RowCells() + col >= LiveCells() || !EnsurePage()) return {};
    const std::uint32_t v = ReadCell(WindowIndex(row, col));
    if (grid == kHexGrid) {
        if (viewMode_ == 1) {
            QString s;
            for (int bit = 7; bit >= 0; --bit) s += QLatin1Char((v >> bit & 1) ? '1' : '0');
            return s;
        }
        return Q(fmt::sprintf("%0*X", geo_.digits, v));
    }
    // Characters, most significant byte first; a zero byte ends the text.
    // Control codes (C0, DEL and C1) have no glyph and show as a blank.
    QString s;
    for (int b = geo_.bytes - 1; b >= 0; --b) {
        const auto c = static_cast<std::uint8_t>(v >> (8 * b));
        if (c == 0) break;
        const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
        s += control ? QChar(QLatin1Char(' ')) : QChar(QLatin1Char(static_cast<char>(c)));
    }
    return s;
}

int TFormEdit::ScrollRows(long long delta) {
    const long long top = topIdx_ + delta;
    if (top + curRow_ * RowCells() + curCol_ >= LiveCells() || top < 0) return -1;
    const auto address = static_cast<std::uint64_t>(top) * static_cast<std::uint64_t>(geo_.bytes);
    if (address >= kBufAddressLimit) return -1;
    if (Busy) {
        // A redraw only: the window stays where the operation left it.
        if (delta != 0) return -1;
    } else if (SetBufPage(static_cast<std::uint32_t>(address)) != 1) {
        return -1;
    }
    topIdx_ = top;
    Redraw();
    return 1;
}

void TFormEdit::Redraw() {
    const long long bottom = std::max<long long>(0, LiveCells() - kRows * RowCells());
    const QSignalBlocker block(scroll_);
    scroll_->setRange(0, static_cast<int>(std::min<long long>(bottom, INT_MAX)));
    scroll_->setSingleStep(geo_.perRow);
    scroll_->setPageStep(kRows * geo_.perRow);
    scroll_->setValue(static_cast<int>(std::min<long long>(topIdx_, INT_MAX)));
    for (CellGrid* g : grids_) g->Refresh();
    ShowStatus();
}

void TFormEdit::ShowStatus() {
    const unsigned long long size = static_cast<unsigned long long>(BufPageCnt) * kBufPageSize;
    status_[1]->setText(Q(fmt::sprintf("Buffer size : %Xh(%d) BYTE", size, size)));
    const char* unit = viewMode_ == 3 ? "WORD" : viewMode_ == 4 ? "DWORD" : "BYTE";
    const auto cur = static_cast<unsigned long long>(CurAddr());
    status_[2]->setText(Q(fmt::sprintf("Current address : %Xh(%d) %s", cur, cur, unit)));
    if (SelEngMode())
        labelTest_->setText(Q(fmt::sprintf("Idx:%X _maxsegment_:%d(0x%X) _currsegment_:%d",
                                           static_cast<unsigned long long>(topIdx_), BufPageCnt, BufPageCnt, BufPage)));
    else
        labelTest_->clear();
}

void TFormEdit::PlaceCursor() {
    ShowStatus();
    grids_[kAddrGrid]->Select(0, curRow_);
    grids_[kHexGrid]->Select(curCol_, curRow_);
    grids_[kAscGrid]->Select(curCol_, curRow_);
    for (int g = 0; g < 3; ++g) {
        CellGrid* grid = grids_[static_cast<std::size_t>(g)];
        grid->SetDigit(digit_[static_cast<std::size_t>(g)]);
        grid->SetShowSelection(true);
    }
}

void TFormEdit::SetViewWidth(int mode, bool initial) {
    const bool byDefault = mode < 1 || mode > 4;
    if (byDefault) mode = ModeForDataWidth(CurDev.DataWidth);
    Button("ToolButtonDefault")->setChecked(byDefault);
    Button("ToolButtonBin")->setChecked(!byDefault && mode == 1);
    Button("ToolButton8Bit")->setChecked(!byDefault && mode == 2);
    Button("ToolButton16Bit")->setChecked(!byDefault && mode == 3);
    Button("ToolButton32Bit")->setChecked(!byDefault && mode == 4);
    if (!initial) {
        if (mode == viewMode_) return;
        KeepCursorOnData(viewMode_, mode);
    }
    viewMode_ = mode;
    const ModeRow& m = kModes[mode];
    geo_ = {m.digits, m.bytes, m.perRow, m.perPage};
    for (const char* n : {"ToolButtonFind", "ToolButtonFindNext", "ToolButtonFill", "ToolButtonCopy"})
        Button(n)->setEnabled(mode == 2);
    curCol_ = std::min(curCol_, geo_.perRow - 1);
    digit_[kHexGrid] = std::min(digit_[kHexGrid], geo_.digits - 1);
    digit_[kAscGrid] = std::min(digit_[kAscGrid], geo_.bytes - 1);
    LayoutGrids();
    if (ScrollRows(0) != 1) Redraw();
    PlaceCursor();
}

void TFormEdit::LayoutGrids() {
    grids_[kAddrGrid]->SetShape(1, kRows, 8);
    grids_[kAddrGrid]->SetCellPadding(5);
    grids_[kAddrGrid]->SetHeaders({{QStringLiteral("ADDRESS")}});
    std::vector<QString> heads;
    for (int c = 0; c < geo_.perRow; ++c) heads.push_back(QString::number(c, 16).toUpper());
    grids_[kHexGrid]->SetShape(geo_.perRow, kRows, geo_.digits);
    grids_[kHexGrid]->SetHeaders({heads});
    grids_[kAscGrid]->SetShape(geo_.perRow, kRows, geo_.bytes);
    grids_[kAscGrid]->SetHeaders({heads});
    for (CellGrid* g : grids_) g->setFixedSize(g->sizeHint());
    scroll_->setFixedHeight(grids_[kHexGrid]->sizeHint().height());
}

// The cursor stays on the same byte when the cell width changes.
void TFormEdit::KeepCursorOnData(int from, int to) {
    const int c = curCol_, r = curRow_, d = digit_[kHexGrid], a = digit_[kAscGrid];
    long long top = topIdx_;
    int col = c, row = r, hd = 0, ad = 0;
    const bool low = r >= 8;
    static constexpr int kTo32Digit[4] = {6, 4, 2, 0};
    switch (from * 10 + to) {
        case 12:
            col = c + 8 * (r % 2), row = r / 2, hd = d / 4;
            break;
        case 13:
            top /= 2, col = c / 2 + 4 * (r % 2), row = r / 2;
            if (c % 2)
                hd = d / 4;
            else
                hd = d / 4 + 2, ad = 1;
            break;
        case 14:
            top /= 4, col = c / 4 + 2 * (r % 2), row = r / 2, hd = d / 4 + kTo32Digit[c % 4], ad = 3 - c % 4;
            break;
        case 21:
            top += low ? 128 : 0, col = c % 8, row = 2 * r + c / 8 - (low ? 16 : 0), hd = 4 * d;
            break;
        case 23:
            top /= 2, col = c / 2;
            if (c % 2 == 0)
                hd = d % 2 + 2, ad = 1;
            else
                hd = d % 2;
            break;
        case 24:
            top /= 4, col = c / 4, hd = d % 2 + kTo32Digit[c % 4], ad = 3 - c % 4;
            break;
        case 31:
            top = top * 2 + (low ? 128 : 0), col = 2 * (c % 4) + (d < 2 ? 1 : 0);
            row = 2 * r + c / 4 - (low ? 16 : 0), hd = 4 * (d % 2);
            break;
        case 32:
            top *= 2, col = 2 * c + (d < 2 ? 1 : 0), hd = d % 2;
            break;
        case 34:
            top /= 2, col = c / 2;
            if (c % 2 == 0)
                hd = d % 4 + 4, ad = 2;
            else
                hd = d % 4;
            break;
        case 41:
            top = top * 4 + (low ? 128 : 0), col = 4 * (c % 2) + 3 - d / 2;
            row = 2 * r + c / 2 - (low ? 16 : 0), hd = 4 * (d % 2);
            break;
        case 42:
            top *= 4, col = 4 * c + 3 - d / 2, hd = d % 2;
            break;
        case 43:
            top *= 2, col = 2 * c + (d < 4 ? 1 : 0), hd = d % 4, ad = a % 2;
            break;
        default:
            return;
    }
    topIdx_ = top;
    curCol_ = col;
    curRow_ = row;
    digit_[kHexGrid] = hd;
    digit_[kAscGrid] = ad;
}

void TFormEdit::SetAreaTabs() {
    const QSignalBlocker block(tabs_);
    while (tabs_->count() > 0) tabs_->removeTab(0);
    tabAddr_.clear();
    tabHasAddr_.clear();
    for (const AreaTab& t : AreaTabsOf(CurDev.Algo, SubAlgo, CurDev.Size)) {
        tabs_->addTab(QLatin1String(t.name));
        tabAddr_.push_back(t.address);
        tabHasAddr_.push_back(t.hasAddress);
    }
    tabs_->setVisible(tabs_->count() > 0);
}

void TFormEdit::TabJump(int index) {
    if (index < 0 || index >= static_cast<int>(tabAddr_.size()) || !tabHasAddr_[static_cast<std::size_t>(index)])
        return;
    JumpTo(tabAddr_[static_cast<std::size_t>(index)] / static_cast<std::uint32_t>(geo_.bytes));
}

bool TFormEdit::JumpTo(long long cell) {
    const long long old = topIdx_;
    const int oldCol = curCol_, oldRow = curRow_;
    // The cell's page is selected by its byte address; a page past the end is
    // added blank, so the buffer may grow up to the 2 GB limit.
    const auto address = static_cast<std::uint64_t>(cell) * static_cast<std::uint64_t>(geo_.bytes);
    if (cell < 0 || address >= kBufAddressLimit || Busy) return true;
    if (SetBufPage(static_cast<std::uint32_t>(address)) != 1) return true;
    topIdx_ = cell;
    curCol_ = 0;
    curRow_ = 0;
    if (ScrollRows(0) != 1) {
        topIdx_ = old;
        curCol_ = oldCol;
        curRow_ = oldRow;
        ScrollRows(0);
        return true;
    }
    digit_ = {};
    PlaceCursor();
    return false;
}

void TFormEdit::JumpEntered() {
    const std::uint32_t cell = HexTextValue(jump_->text());
    if (JumpTo(cell))
        jump_->setText(Q(fmt::sprintf("%X", svEditJumpAddr.Get())));
    else
        svEditJumpAddr.Set(cell);
}

void TFormEdit::ScrollAction(int action) {
    const long long row = RowCells();
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            ScrollRows(row);
            break;
        case QAbstractSlider::SliderSingleStepSub:
            ScrollRows(-row);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            ScrollRows(kRows * row);
            break;
        case QAbstractSlider::SliderPageStepSub:
            if (ScrollRows(-kRows * row) != 1) ScrollRows(-topIdx_);
            break;
        case QAbstractSlider::SliderToMinimum:
            ScrollRows(-topIdx_);
            break;
        case QAbstractSlider::SliderToMaximum:
            ScrollRows(scroll_->maximum() - topIdx_);
            break;
        case QAbstractSlider::SliderMove: {
            long long pos = scroll_->sliderPosition();
            if (pos != 0 && pos != scroll_->maximum()) pos &= ~0xFFLL;
            ScrollRows(pos - topIdx_);
            break;
        }
        default:
            break;
    }
    scroll_->setSliderPosition(static_cast<int>(std::min<long long>(topIdx_, INT_MAX)));
}

void TFormEdit::StepDigit(int dir) {
    int& col = ActiveColRef();
    int& digit = digit_[static_cast<std::size_t>(activeGrid_)];
    const int lastCol = ActiveCols() - 1, lastDigit = ActiveDigits() - 1;
    if (dir < 0) {
        if (digit > 0) {
            --digit;
        } else if (col == 0 && curRow_ == 0) {
            if (ScrollRows(-RowCells()) == 1) col = lastCol, digit = lastDigit;
        } else if (col > 0) {
            --col, digit = lastDigit;
        } else {
            --curRow_, col = lastCol, digit = lastDigit;
        }
    } else {
        if (digit < lastDigit) {
            ++digit;
        } else if (col < lastCol) {
            ++col, digit = 0;
        } else if (curRow_ < kRows - 1) {
            ++curRow_, col = 0, digit = 0;
        } else if (ScrollRows(RowCells()) == 1) {
            col = 0, digit = 0;
        }
    }
    PlaceCursor();
}

void TFormEdit::MoveCell(int dir) {
    digit_[static_cast<std::size_t>(activeGrid_)] = dir < 0 ? 0 : ActiveDigits() - 1;
    StepDigit(dir);
    digit_[static_cast<std::size_t>(activeGrid_)] = 0;
    PlaceCursor();
}

void TFormEdit::StepRow(int dir) {
    if (dir < 0) {
        if (curRow_ == 0)
            ScrollRows(-RowCells());
        else
            --curRow_;
    } else {
        if (curRow_ == kRows - 1)
            ScrollRows(RowCells());
        else
            ++curRow_;
    }
    PlaceCursor();
}

bool TFormEdit::KeyDown(int grid, QKeyEvent* e) {
    activeGrid_ = grid;
    const bool ctrl = e->modifiers() & Qt::ControlModifier, shift = e->modifiers() & Qt::ShiftModifier;
    const long long row = RowCells();
    switch (e->key()) {
        case Qt::Key_Left:
        case Qt::Key_Backspace:
            // In view mode only Ctrl scrolls; otherwise the key moves a whole cell.
            if (ctrl)
                ScrollRows(-256 * row);
            else if (ViewDown())
                MoveCell(-1);
            else if (shift)
                ScrollRows(-4096 * row);
            else
                StepDigit(-1);
            break;
        case Qt::Key_Right:
            if (ctrl)
                ScrollRows(256 * row);
            else if (ViewDown())
                MoveCell(1);
            else if (shift)
                ScrollRows(4096 * row);
            else
                StepDigit(1);
            break;
        case Qt::Key_Up:
            StepRow(-1);
            break;
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            StepRow(1);
            break;
        case Qt::Key_PageUp:
            if (topIdx_ < kRows * row)
                ScrollRows(-topIdx_);
            else
                ScrollRows(-kRows * row);
            break;
        case Qt::Key_PageDown:
            ScrollRows(kRows * row);
            break;
        case Qt::Key_Home:
            ActiveColRef() = 0;
            digit_[static_cast<std::size_t>(grid)] = 0;
            if (ctrl) {
                curRow_ = 0;
                ScrollRows(-topIdx_);
            }
            break;
        case Qt::Key_End:
            ActiveColRef() = ActiveCols() - 1;
            digit_[static_cast<std::size_t>(grid)] = ActiveDigits() - 1;
            if (ctrl) {
                curRow_ = kRows - 1;
                topIdx_ = 0;
                ScrollRows(std::max<long long>(0, LiveCells() - kRows * row));
            }
            break;
        default:
            return false;
    }
    PlaceCursor();
    return true;
}

void TFormEdit::KeyPress(int grid, const QString& text) {
    if (ViewDown() || text.isEmpty() || Busy) return;
    activeGrid_ = grid;
    const QChar ch = text.at(0);
    if (ch == QLatin1Char('\r') || ch == QLatin1Char('\b') || ch.unicode() == 27) return;
    std::uint32_t value = 0;
    if (grid == kAscGrid) {
        if (ch.unicode() > 0xFF) return;
        value = ch.unicode();
    } else {
        const QChar up = ch.toUpper();
        bool ok = false;
        value = QString(up).toUInt(&ok, 16);
        if (!ok) return;
        if (grid == kHexGrid && viewMode_ == 1 && value > 1) return;
    }
    if (grid == kAddrGrid) {
        const int shift = (7 - digit_[kAddrGrid]) * 4;
        auto address = static_cast<std::uint32_t>(curRow_ * RowCells() + topIdx_);
        address = (address & ~(0xFu << shift)) | (value << shift);
        const long long newTop = static_cast<long long>(address) - curRow_ * RowCells();
        if (newTop >= 0 && newTop < LiveCells()) {
            topIdx_ = newTop;
            ScrollRows(0);
        }
        if (digit_[kAddrGrid] < 7)
            StepDigit(1);
        else
            PlaceCursor();
        return;
    }
    if (CurAddr() >= LiveCells() || !EnsurePage()) return;
    const long long index = WindowIndex(curRow_, curCol_);
    std::uint32_t cell = ReadCell(index);
    if (grid == kHexGrid) {
        if (viewMode_ == 1) {
            const std::uint32_t bit = 1u << (7 - digit_[kHexGrid]);
            cell = value ? (cell | bit) : (cell & ~bit);
        } else {
            const int shift = (geo_.digits - 1 - digit_[kHexGrid]) * 4;
            cell = (cell & ~(0xFu << shift)) | (value << shift);
        }
    } else {
        const int shift = (geo_.bytes - 1 - digit_[kAscGrid]) * 8;
        cell = (cell & ~(0xFFu << shift)) | (value << shift);
    }
    WriteCell(index, cell);
    SetModified();
    grids_[static_cast<std::size_t>(grid)]->Refresh();
    StepDigit(1);
}

void TFormEdit::SelectCell(int grid, int col, int row, int digit) {
    if (inSelect_) return;
    inSelect_ = true;
    activeGrid_ = grid;
    if (grid != kAddrGrid) curCol_ = col;
    curRow_ = row;
    digit_[static_cast<std::size_t>(grid)] = std::min(digit, ActiveDigits() - 1);
    PlaceCursor();
    inSelect_ = false;
}

void TFormEdit::EnterGrid(int grid) {
    activeGrid_ = grid;
    PlaceCursor();
}

void TFormEdit::SetModified() {
    modified_ = true;
    everModified_ = true;
    status_[0]->setText(QStringLiteral("Modified"));
}

void TFormEdit::ChecksumIfModified(int showMode) {
    if (!modified_) return;
    CalcChecksum(BufStart, BufEnd);
    ShowChecksums(showMode);
    modified_ = false;
}

void TFormEdit::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    grids_[static_cast<std::size_t>(activeGrid_)]->setFocus();
}

void TFormEdit::changeEvent(QEvent* e) {
    QDialog::changeEvent(e);
    if (e->type() != QEvent::ActivationChange) return;
    if (isActiveWindow()) {
        if (Busy) {
            FocusMainWindow();
            return;
        }
        if (ScrollRows(0) != 1) Redraw();
    } else {
        ChecksumIfModified(3);
    }
}

void TFormEdit::StoreSettings() {
    StoreWindowPos(this, svEditTop, svEditLeft);
    svEditActiveGrid.Set(static_cast<std::uint8_t>(activeGrid_));
    svEditViewMode.Set(static_cast<std::uint8_t>(viewMode_));
    svEditTopIdx.Set(static_cast<std::uint32_t>(topIdx_));
    svEditCol.Set(static_cast<std::uint16_t>(curCol_));
    svEditRow.Set(static_cast<std::uint16_t>(curRow_));
    svEditEditMode.Set(EditMode() ? 1 : 0);
}

void TFormEdit::done(int r) {
    StoreSettings();
    ChecksumIfModified(3);
    QDialog::done(r);
}

bool TFormEdit::ShowEditModal() {
    everModified_ = false;
    exec();
    return everModified_;
}

void TFormEdit::ResetCmd() {
    digit_ = {};
    topIdx_ = 0;
    curCol_ = 0;
    curRow_ = 0;
    activeGrid_ = kHexGrid;
    SetViewWidth(0, true);
    grids_[kHexGrid]->setFocus();
}

// --- Commands ------------------------------------------------------------

void TFormEdit::AfterBufferCommand() {
    SetModified();
    if (ScrollRows(0) != 1) Redraw();
    CalcChecksum(BufStart, BufEnd);
    ShowChecksums(1);
}

namespace {
void NotFound(QWidget* parent) {
    QMessageBox::information(parent, QStringLiteral("Error"), QStringLiteral("Search pattern not found!"));
}
}  // namespace

void TFormEdit::Find() {
    if (Busy) return;
    if (ShowFormEditExt(kEditExtFind, this) != 1) return;
    const long long address = CurAddr();
    if (FindPattern.size() < 2 || address < 0) return NotFound(this);
    const long long at = FindBufPattern(static_cast<std::uint32_t>(address), svFindDir.Get(), FindPattern);
    if (at < 0) return NotFound(this);
    curCol_ = curRow_ = 0;
    digit_[kHexGrid] = 0;
    topIdx_ = at;
    ScrollRows(0);
    PlaceCursor();
}

void TFormEdit::FindNext() {
    if (Busy) return;
    const long long address = CurAddr() + (svFindDir.Get() == 0 ? 1 : -1);
    if (FindPattern.size() < 2 || address < 0) return NotFound(this);
    const long long at = FindBufPattern(static_cast<std::uint32_t>(address), svFindDir.Get(), FindPattern);
    if (at < 0) return NotFound(this);
    curCol_ = curRow_ = 0;
    digit_[kHexGrid] = 0;
    topIdx_ = at;
    ScrollRows(0);
    PlaceCursor();
}

void TFormEdit::FillCmd() {
    if (Busy) return;
    if (ShowFormEditExt(kEditExtFill, this) == 1) AfterBufferCommand();
}

void TFormEdit::CopyCmd() {
    if (Busy) return;
    if (ShowFormEditExt(kEditExtCopy, this) == 1) AfterBufferCommand();
}

void TFormEdit::FillRandomCmd() {
    if (Busy) return;
    QToolButton* b = Button("ToolButtonFillRandom");
    b->setEnabled(false);
    SetModified();
    FillBufRandom();
    if (ScrollRows(0) != 1) Redraw();
    b->setEnabled(true);
}

void TFormEdit::ClearCmd() {
    if (Busy) return;
    SetModified();
    FillBuf(0, static_cast<std::uint32_t>(static_cast<std::uint64_t>(BufPageCnt) * kBufPageSize - 1), DefaultBufValue);
    if (ScrollRows(0) != 1) Redraw();
    CalcChecksum(BufStart, BufEnd);
    ShowChecksums(1);
    CurFileName.clear();
    if (Svc().ShowDeviceInfo) Svc().ShowDeviceInfo();
}

void TFormEdit::SwapCmd(int unitBytes) {
    if (Busy) return;
    SetModified();
    SwapBufUnits(unitBytes);
    if (ScrollRows(0) != 1) Redraw();
}

void TFormEdit::PrintCmd() {
    if (!Busy) ShowFormEditPrint(this);
}

}  // namespace fennick
