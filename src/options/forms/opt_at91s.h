// OptAT91S, the option dialog of the AT91SAM7S parts: the general-purpose
// NVM bits and the version byte as two hexadecimal digits, and one check box
// a lock region for the part's size. Everything lives in the settings
// record: the family's Read fills it from the chip and its Program writes
// the lock and NVM bits.
#pragma once

#include <QDialog>
#include <array>
#include <string>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace fennick {

// The caption of lock box n of a part size (SubAlgo 0 to 3): "Lock Bit", the
// number n + 1 and the region's word range; empty past the part's boxes.
std::string At91LockCaption(int subAlgo, int n);

class TFormOptAT91S : public QDialog {
    Q_OBJECT
public:
    explicit TFormOptAT91S(QWidget* parent = nullptr);

    // OK: both edits and the shown group's boxes into the settings.
    void BitBtnOkClick();
    // The key filter of both edits: a hexadecimal digit upper-cased,
    // backspace kept, any other key dropped (0).
    static int EditKeyPress(int key);

    QLineEdit* LabeledEditGVE = nullptr;
    QLineEdit* LabeledEditNVM = nullptr;
    std::array<QGroupBox*, 4> groups{};  // GroupBoxAT91S32, 64, 128, 256
    std::array<QCheckBox*, 16> boxes{};  // boxes of the shown group; bit n
    QPushButton* BitBtnOk = nullptr;
    QPushButton* BitBtnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int shown_ = -1;  // the shown group, -1 none
};

}  // namespace fennick
