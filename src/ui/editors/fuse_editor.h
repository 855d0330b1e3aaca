// The fuse-map editor of programmable logic: one grid row per fuse row of the
// device's JEDEC layout, one cell per fuse ("1"/"0" or "-"/"X"), editable fuse
// by fuse, with random fill and clear of the whole map.
#pragma once

#include <QDialog>
#include <cstdint>

class QLabel;
class QLineEdit;
class QScrollBar;
class QToolButton;

namespace fennick {

class CellGrid;

// Fuses of the current device (its size plus the extra fuses of its kind),
// fuses per grid row and grid rows.
struct FuseLayout {
    int count = 0, cols = 10, rows = 10;
};
FuseLayout CurrentFuseLayout();

class TFormEditFuse : public QDialog {
public:
    explicit TFormEditFuse(QWidget* parent = nullptr);

    void SetupGrid(bool reset);
    void RefreshGrid();
    // Selects a fuse by column and grid row, scrolling it into view.
    void SelectFuse(int col, int row);
    void FillRandomCmd();
    void TestFillCmd();
    void ClearCmd();
    void HexCmd();
    void ToggleRadix();
    void ToggleDash();
    void SetEditMode(bool edit);

    const FuseLayout& Layout() const { return layout_; }
    int Col() const { return col_; }
    int Row() const { return row_; }
    int TopRow() const { return topRow_; }
    bool HexRadix() const { return hexRadix_; }
    bool DashMode() const { return dash_; }
    CellGrid* Grid() const { return grid_; }
    CellGrid* AddrGrid() const { return addr_; }
    QLineEdit* JumpEdit() const { return jump_; }
    QToolButton* Button(const char* name) const;
    QString StatusText(int panel) const;

protected:
    void done(int r) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    QString CellText(int row, int col) const;
    bool KeyDown(QKeyEvent* e);
    void KeyPress(const QString& text);
    void StepFuse(int dir);
    void KeepOnFuses();
    void Place();
    void Headers();
    void JumpEntered();
    void Changed();
    void VisibleRowsChanged();

    FuseLayout layout_;
    int col_ = 0, row_ = 0, topRow_ = 0, visibleRows_ = 10;
    bool hexRadix_ = false, dash_ = false, modified_ = false;
    CellGrid* grid_ = nullptr;
    CellGrid* addr_ = nullptr;
    QScrollBar* vbar_ = nullptr;
    QScrollBar* hbar_ = nullptr;
    QLineEdit* jump_ = nullptr;
    QLabel* status_[2] = {};
};

extern TFormEditFuse* FormEditFuse;

}  // namespace fennick
