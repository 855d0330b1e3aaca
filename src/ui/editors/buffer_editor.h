// The buffer editor: row addresses, the cells of the device buffer in binary,
// 8-, 16- or 32-bit hexadecimal and the same data as characters, 16 rows at a
// time over a buffer of up to 2 GB of which one page is in memory. Only the
// rows in view are drawn. Addresses shown and typed are cell numbers: word
// addresses in 16-bit mode, double-word addresses in 32-bit mode.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollBar;
class QTabBar;
class QToolButton;

namespace fennick {

class CellGrid;

// The hex digits of the last confirmed find; Find next searches for them.
extern std::string FindPattern;

class TFormEdit : public QDialog {
public:
    enum Grid { kAddrGrid = 0, kHexGrid = 1, kAscGrid = 2 };

    explicit TFormEdit(QWidget* parent = nullptr);

    // Moves the view by a signed number of cells and redraws: 1, or -1 when
    // that would leave the buffer (nothing changes).
    int ScrollRows(long long delta);
    // mode 0 by the device's data width, 1 binary, 2 8-bit, 3 16-bit, 4 32-bit;
    // initial re-lays the view out, otherwise the cursor stays on its data.
    void SetViewWidth(int mode, bool initial);
    void SetAreaTabs();
    // True when refused (the view stays).
    bool JumpTo(long long cell);
    // Modal showing: true when the buffer was changed while it was open.
    bool ShowEditModal();

    // The commands of the tool bar.
    void Find();
    void FindNext();
    void FillCmd();
    void FillRandomCmd();
    void CopyCmd();
    void ClearCmd();
    void SwapCmd(int unitBytes);
    void PrintCmd();
    void ResetCmd();

    int ViewMode() const { return viewMode_; }
    long long TopIdx() const { return topIdx_; }
    int CurCol() const { return curCol_; }
    int CurRow() const { return curRow_; }
    int ActiveGrid() const { return activeGrid_; }
    int DigitOf(int grid) const { return digit_[static_cast<std::size_t>(grid)]; }
    long long CurAddr() const;
    bool Modified() const { return modified_; }
    bool EditMode() const;
    bool ViewDown() const;  // typing is refused only while "View" is down
    void SetEditMode(bool edit);
    CellGrid* GridAt(int grid) const { return grids_[static_cast<std::size_t>(grid)]; }
    QLineEdit* JumpEdit() const { return jump_; }
    QTabBar* Tabs() const { return tabs_; }
    QScrollBar* ScrollBar() const { return scroll_; }
    QToolButton* Button(const char* name) const;
    QString StatusText(int panel) const;
    std::vector<std::uint32_t> TabAddresses() const { return tabAddr_; }

protected:
    void done(int r) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    struct Geometry {
        int digits, bytes, perRow;
        long long perPage;
    };
    long long LiveCells() const;
    long long RowCells() const { return geo_.perRow; }
    QString CellText(int grid, int row, int col) const;
    std::uint32_t ReadCell(long long index) const;
    void WriteCell(long long index, std::uint32_t value);
    long long WindowIndex(int row, int col) const;
    bool EnsurePage() const;
    void Redraw();
    void ShowStatus();
    void PlaceCursor();
    void StepDigit(int dir);
    void StepRow(int dir);
    void MoveCell(int dir);
    bool KeyDown(int grid, QKeyEvent* e);
    void KeyPress(int grid, const QString& text);
    void SelectCell(int grid, int col, int row, int digit);
    void EnterGrid(int grid);
    void SetModified();
    void KeepCursorOnData(int from, int to);
    void LayoutGrids();
    void ScrollAction(int action);
    void TabJump(int index);
    void JumpEntered();
    void AfterBufferCommand();
    void ChecksumIfModified(int showMode);
    void StoreSettings();
    int ActiveCols() const { return activeGrid_ == kAddrGrid ? 1 : geo_.perRow; }
    int ActiveDigits() const;
    int& ActiveColRef();

    int viewMode_ = 2;
    Geometry geo_{2, 1, 16, 65536};
    long long topIdx_ = 0;
    int curCol_ = 0, curRow_ = 0, addrCol_ = 0;
    int activeGrid_ = kHexGrid;
    std::array<int, 3> digit_{};
    bool modified_ = false;
    bool everModified_ = false;
    bool inSelect_ = false;
    std::vector<std::uint32_t> tabAddr_;
    std::vector<bool> tabHasAddr_;

    std::array<CellGrid*, 3> grids_{};
    QScrollBar* scroll_ = nullptr;
    QLineEdit* jump_ = nullptr;
    QTabBar* tabs_ = nullptr;
    std::array<QLabel*, 3> status_{};
    QLabel* labelTest_ = nullptr;
};

extern TFormEdit* FormEdit;

}  // namespace fennick
