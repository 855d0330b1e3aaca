// The lock-bit and fuse dialog of the AT89LP single-cycle 8051 parts. The
// 20-pin kinds (SubAlgo 0 and 1) edit a lock choice and four fuse bits in
// the settings; the byte-wide kinds (2 and 3) edit the run-long fuse row,
// one list a fuse or fuse pair, each fuse a whole byte 00h or FFh.
#pragma once

#include <QDialog>
#include <array>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

namespace fennick {

inline constexpr int kFuseDataCount = 22;  // fuse bytes 0..18, program-lock bytes 19..21
// Entry i of the fuse row the dialog edits: a fuse byte, or a lock byte.
int& FuseData(int i);

class TFormOpt89LPx05x : public QDialog {
    Q_OBJECT
public:
    explicit TFormOpt89LPx05x(QWidget* parent = nullptr);

    // "Disabled [1]" for a ticked box, "Enabled [0]" otherwise.
    static void ShowFuseLabel(QCheckBox* box, QLabel* label);
    // Each list shows the item of the fuse row's bytes (a combination no
    // item names leaves the list as it is).
    void ShowFuseData();
    // Every list's choice goes into the fuse row at once.
    void Change();
    void CheckBoxClick();
    void BitBtnOkClick();

    QComboBox* List(int i) const { return lists_[static_cast<std::size_t>(i)]; }
    int ListCount() const { return static_cast<int>(lists_.size()); }
    QCheckBox* CheckBoxFuse(int i) const { return checks_[static_cast<std::size_t>(i)]; }
    QLabel* LabelFuse(int i) const { return labels_[static_cast<std::size_t>(i)]; }
    QButtonGroup* LockBits() const { return lockGroup_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

private:
    QGroupBox* radioGroupLockBits_ = nullptr;
    QButtonGroup* lockGroup_ = nullptr;
    QGroupBox* groupBox1_ = nullptr;
    QWidget* panel2_ = nullptr;
    std::array<QCheckBox*, 4> checks_{};
    std::array<QLabel*, 4> labels_{};
    std::vector<QComboBox*> lists_;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool showing_ = false;
    std::array<int, kFuseDataCount> opened_{};
};

}  // namespace fennick
