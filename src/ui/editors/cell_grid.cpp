#include "ui/editors/cell_grid.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

namespace fennick {

namespace {
constexpr int kBlinkMs = 300;
// Cell text starts this many pixels right of the cell's left edge.
constexpr int kTextInset = 2;
}

CellGrid::CellGrid(QWidget* parent) : QWidget(parent) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(13);
    setFont(f);
    QFontMetrics m(f);
    charW_ = m.horizontalAdvance(QLatin1Char('F'));
    rowH_ = m.height() + 2;
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    blink_.setInterval(kBlinkMs);
    connect(&blink_, &QTimer::timeout, this, &CellGrid::Blink);
}

void CellGrid::SetShape(int columns, int rows, int digits) {
    columns_ = std::max(1, columns);
    rows_ = std::max(1, rows);
    digits_ = std::max(1, digits);
    col_ = std::clamp(col_, 0, columns_ - 1);
    row_ = std::clamp(row_, 0, rows_ - 1);
    digit_ = std::clamp(digit_, 0, digits_ - 1);
    firstCol_ = std::clamp(firstCol_, 0, columns_ - 1);
    updateGeometry();
    update();
}

void CellGrid::SetCellPadding(int pixels) {
    pad_ = std::max(0, pixels);
    updateGeometry();
    update();
}

void CellGrid::SetHeaders(std::vector<std::vector<QString>> lines) {
    headers_ = std::move(lines);
    updateGeometry();
    update();
}

void CellGrid::SetFirstColumn(int col) {
    firstCol_ = std::clamp(col, 0, columns_ - 1);
    update();
}

int CellGrid::VisibleColumns() const { return std::max(1, (width() - 2) / CellWidth()); }

int CellGrid::RowsFitting(int height) const { return std::max(1, (height - HeaderHeight() - 2) / rowH_); }

void CellGrid::Select(int col, int row) {
    col_ = std::clamp(col, 0, columns_ - 1);
    row_ = std::clamp(row, 0, rows_ - 1);
    // A wide grid keeps the selection in view.
    const int vis = VisibleColumns();
    if (col_ < firstCol_)
        firstCol_ = col_;
    else if (col_ >= firstCol_ + vis)
        firstCol_ = col_ - vis + 1;
    update();
}

void CellGrid::SetDigit(int digit) {
    digit_ = std::clamp(digit, 0, digits_ - 1);
    update();
}

void CellGrid::SetEditMode(bool edit) {
    edit_ = edit;
    if (edit_ && hasFocus()) {
        cursorOn_ = true;
        blink_.start();
    } else {
        blink_.stop();
        cursorOn_ = false;
    }
    update();
}

void CellGrid::SetShowSelection(bool show) {
    showSel_ = show;
    update();
}

QSize CellGrid::sizeHint() const { return {columns_ * CellWidth() + 4, HeaderHeight() + rows_ * rowH_ + 4}; }

bool CellGrid::CellAt(QPoint p, int& col, int& row, int& digit) const {
    const int y = p.y() - HeaderHeight() - 1;
    const int x = p.x() - 1;
    if (x < 0 || y < 0) return false;
    col = firstCol_ + x / CellWidth();
    row = y / rowH_;
    if (col >= columns_ || row >= rows_) return false;
    // The digit whose character lies under the point (a press on the inset
    // before the text counts as the first digit).
    digit = std::clamp((x % CellWidth() - kTextInset) / charW_, 0, digits_ - 1);
    return true;
}

void CellGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), isEnabled() ? pal.base() : pal.window());
    p.setFont(font());
    const int cw = CellWidth();
    const int lastCol = std::min(columns_, firstCol_ + VisibleColumns() + 1);
    const int hh = HeaderHeight();
    // Headers, centred over their columns.
    p.fillRect(QRect(0, 0, width(), hh), pal.button());
    p.setPen(pal.buttonText().color());
    for (std::size_t line = 0; line < headers_.size(); ++line) {
        const auto& texts = headers_[line];
        for (int c = firstCol_; c < lastCol && c < static_cast<int>(texts.size()); ++c) {
            QRect r(1 + (c - firstCol_) * cw, static_cast<int>(line) * rowH_, cw, rowH_);
            p.drawText(r, Qt::AlignCenter, texts[static_cast<std::size_t>(c)]);
        }
    }
    // Cells.
    for (int r = 0; r < rows_; ++r) {
        for (int c = firstCol_; c < lastCol; ++c) {
            QRect cell(1 + (c - firstCol_) * cw, hh + 1 + r * rowH_, cw, rowH_);
            const bool sel = showSel_ && r == row_ && c == col_;
            if (sel) p.fillRect(cell, hasFocus() ? pal.highlight() : pal.mid());
            p.setPen(sel ? pal.highlightedText().color() : pal.text().color());
            if (source_)
                p.drawText(cell.adjusted(kTextInset, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, source_(r, c));
        }
    }
    // Digit cursor: a solid box one character wide.
    if (cursorOn_ && col_ >= firstCol_ && col_ < lastCol) {
        QRect box(1 + (col_ - firstCol_) * cw + kTextInset + digit_ * charW_, hh + 1 + row_ * rowH_, charW_, rowH_);
        p.fillRect(box, Qt::black);
        if (source_) {
            const QString t = source_(row_, col_);
            if (digit_ < t.size()) {
                p.setPen(Qt::white);
                p.drawText(box, Qt::AlignCenter, t.mid(digit_, 1));
            }
        }
    }
    p.setPen(pal.dark().color());
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CellGrid::keyPressEvent(QKeyEvent* e) {
    if (onKey && onKey(e)) return;
    if (!e->text().isEmpty() && e->text().at(0).isPrint()) {
        if (onChar) onChar(e);
        return;
    }
    e->ignore();
}

void CellGrid::mousePressEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    int c = 0, r = 0, d = 0;
    if (CellAt(e->position().toPoint(), c, r, d) && onPress) onPress(c, r, d);
}

void CellGrid::wheelEvent(QWheelEvent* e) {
    const int steps = e->angleDelta().y() / 120;
    if (steps != 0 && onWheel) onWheel(-steps);
    e->accept();
}

void CellGrid::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    SetEditMode(edit_);
    if (onFocus) onFocus(true);
}

void CellGrid::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    blink_.stop();
    cursorOn_ = false;
    update();
    if (onFocus) onFocus(false);
}

void CellGrid::Blink() {
    cursorOn_ = !cursorOn_;
    update();
}

}  // namespace fennick
