// A grid of fixed-width text cells that paints only the rows and columns in
// view: the buffer, fuse-map and vector editors show their data through it.
// It keeps the selected cell and a digit cursor inside it, which blinks in
// edit mode; what a key, a click or the wheel does is left to the owner, which
// also supplies each cell's text and scrolls by changing what it supplies.
#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

namespace fennick {

class CellGrid : public QWidget {
public:
    explicit CellGrid(QWidget* parent = nullptr);

    // Columns, visible rows and digits a cell; the selection is clamped.
    void SetShape(int columns, int rows, int digits);
    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    int Digits() const { return digits_; }
    // Header lines over the cells: line i holds one text per column.
    void SetHeaders(std::vector<std::vector<QString>> lines);
    // Cell text by visible row and column (absolute column); empty paints nothing.
    void SetCellSource(std::function<QString(int row, int col)> source) { source_ = std::move(source); }
    QString CellText(int row, int col) const { return source_ ? source_(row, col) : QString(); }
    // First column in view (wide fuse and vector grids scroll sideways).
    void SetFirstColumn(int col);
    int FirstColumn() const { return firstCol_; }
    int VisibleColumns() const;
    // Rows that fit the given height below the headers.
    int RowsFitting(int height) const;

    void Select(int col, int row);
    int Col() const { return col_; }
    int Row() const { return row_; }
    void SetDigit(int digit);
    int Digit() const { return digit_; }
    void SetEditMode(bool edit);
    bool EditMode() const { return edit_; }
    // A cell shows the selection only while a grid of its group is active.
    void SetShowSelection(bool show);

    int CharWidth() const { return charW_; }
    int RowHeight() const { return rowH_; }
    int CellWidth() const { return digits_ * charW_ + pad_; }
    // Pixels a cell is wider than its characters (4 unless set).
    void SetCellPadding(int pixels);
    int HeaderHeight() const { return static_cast<int>(headers_.size()) * rowH_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Cell under a point (-1 outside) and the digit there.
    bool CellAt(QPoint p, int& col, int& row, int& digit) const;
    // Repaints from the source.
    void Refresh() { update(); }
    bool CursorShown() const { return cursorOn_; }

    // Owner's handlers. onKey returns true when it took the key.
    std::function<bool(QKeyEvent*)> onKey;
    std::function<void(QKeyEvent*)> onChar;  // a printable key that onKey left
    std::function<void(int col, int row, int digit)> onPress;
    std::function<void(int steps)> onWheel;  // +1 a step down
    std::function<void(bool in)> onFocus;

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    void Blink();

    int columns_ = 1, rows_ = 1, digits_ = 1;
    int col_ = 0, row_ = 0, digit_ = 0, firstCol_ = 0;
    int charW_ = 8, rowH_ = 16, pad_ = 4;
    bool edit_ = false, cursorOn_ = false, showSel_ = true;
    std::vector<std::vector<QString>> headers_;
    std::function<QString(int, int)> source_;
    QTimer blink_;
};

}  // namespace fennick
