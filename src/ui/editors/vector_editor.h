// The test-vector editor of logic devices: one row per vector, one column per
// package pin, the symbols that the vector test drives or expects, and the
// test conditions (pull, X and Z, supplies, step delay) with the test button.
#pragma once

#include <QDialog>
#include <algorithm>
#include <cstdint>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QSpinBox;
class QToolButton;

namespace fennick {

class CellGrid;

inline constexpr int kVectorMinLines = 500;
inline constexpr int kVectorMaxLines = 99999;

class TFormEditVector : public QDialog {
public:
    explicit TFormEditVector(QWidget* parent = nullptr);

    void SetupVectors(std::uint32_t lines);
    void RefreshGrid();
    void TestCmd();
    void SetEditMode(bool edit);

    int LineCount() const { return lineCount_; }
    int TopLine() const { return topLine_; }
    int VisibleRows() const { return visibleRows_; }
    int PinCount() const { return pins_; }
    int Col() const;
    int Row() const;
    CellGrid* Grid() const { return grid_; }
    QLineEdit* JumpEdit() const { return jump_; }
    QLineEdit* MaxLineEdit() const { return maxLine_; }
    QDoubleSpinBox* VccBox() const { return vcc_; }
    QSpinBox* DelaySpinBox() const { return delay_; }
    QString StatusText(int panel) const;

protected:
    void done(int r) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QString CellText(int row, int col) const;
    bool KeyDown(QKeyEvent* e);
    void KeyPress(const QString& text);
    void Right();
    void Left();
    void Down();
    void Up();
    void ScrollTo(int top);
    void Layout();
    void JumpEntered();
    void MaxLineEntered();
    int LastTop() const { return std::max(0, lineCount_ - visibleRows_); }

    int lineCount_ = kVectorMinLines, topLine_ = 0, visibleRows_ = 10, pins_ = 0;
    CellGrid* grid_ = nullptr;
    CellGrid* addr_ = nullptr;
    QScrollBar* scroll_ = nullptr;
    QLineEdit* jump_ = nullptr;
    QLineEdit* maxLine_ = nullptr;
    QComboBox *pull_ = nullptr, *xValue_ = nullptr, *zValue_ = nullptr;
    QDoubleSpinBox *vcc_ = nullptr, *vccIo_ = nullptr;
    QSpinBox* delay_ = nullptr;
    QPushButton *test_ = nullptr, *close_ = nullptr;
    QLabel* status_[2] = {};
    QToolButton *view_ = nullptr, *edit_ = nullptr;
};

extern TFormEditVector* FormEditVector;

}  // namespace fennick
