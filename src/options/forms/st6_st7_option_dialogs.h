// Option dialogs of the ST62 and ST7 microcontrollers. Both edit values of the
// settings record, which the families' operations program: the ST62 option
// word of the device's option layout, and the two ST7 option bytes. Neither
// touches the chip.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <span>
#include <vector>


class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace fennick {

struct St62OptionBit {
    int bit;
    const char* caption;
};
// The boxes of an option layout (SubAlgo1 0 to 4), top to bottom; empty for
// any other layout.
std::span<const St62OptionBit> St62OptionBits(int layout);

class St62OptionDialog : public QDialog {
    Q_OBJECT
public:
    explicit St62OptionDialog(QWidget* parent = nullptr);
    QGroupBox* Group(int layout) const { return groups_[static_cast<std::size_t>(layout)]; }
    // The box of a bit in the shown layout, or null.
    QCheckBox* Box(int bit) const;
    QLabel* WordLabel() const { return label_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

private:
    void Load();
    void Store();
    std::array<QGroupBox*, 5> groups_{};
    std::array<std::vector<QCheckBox*>, 5> boxes_;
    QLabel* label_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    int layout_ = -1;
};

class St7OptionDialog : public QDialog {
    Q_OBJECT
public:
    // The lists in table order: byte 0's six, then byte 1's five.
    enum List { Halt, Sw, Vd, Sec, FmpR, FmpW, Extit, Res, OscType, OscRange, PllOff, kLists };
    explicit St7OptionDialog(QWidget* parent = nullptr);
    QComboBox* Combo(List l) const { return combos_[l]; }
    QGroupBox* Group(int byte) const { return byte == 0 ? group0_ : group1_; }
    QPushButton* LoadDefaultButton() const { return loadDefault_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    std::uint8_t Byte(int i) const { return bytes_[static_cast<std::size_t>(i)]; }

private:
    void Load();
    void Captions();
    // "&Load Default": the factory bytes, then the lists and captions.
    void ButtonLoadDefaultClick();
    // Any list's change: "&RES." to 1, "01" of "&OSC TYPE" to "10", both
    // bytes rebuilt from the lists.
    void ComboBoxChange(List l);
    std::array<QComboBox*, kLists> combos_{};
    std::array<std::uint8_t, 2> bytes_{};
    QGroupBox* group0_ = nullptr;
    QGroupBox* group1_ = nullptr;
    QPushButton* loadDefault_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// "ShowOptST62x" and "ShowOptST7".
void RegisterSt6St7OptionDialogs();

}  // namespace fennick
