// The fuse dialog of the SX microcontrollers: FUSE and FUSEX as three hex
// digits each, every change written straight into the device buffer, and
// buttons that read both words from the chip or program them.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

namespace fennick {

class TFormOptSXxxAC : public QDialog {
    Q_OBJECT
public:
    explicit TFormOptSXxxAC(QWidget* parent = nullptr);
    QLineEdit* MaskEditFUSE() const { return edits_[0]; }
    QLineEdit* MaskEditFUSEX() const { return edits_[1]; }
    QPushButton* ButtonRead() const { return read_; }
    QPushButton* ButtonProgram() const { return program_; }
    // The value three digits stand for (a character that is not a hex digit
    // counts 0).
    static std::uint16_t ValueOfDigits(const QString& digits);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadFromBuffer();
    void KeyUp(int which, int key);
    std::array<QLineEdit*, 2> edits_{};
    std::array<QLabel*, 2> labels_{};
    std::array<std::uint16_t, 2> values_{};
    std::array<QString, 2> digits_{};
    QPushButton* read_ = nullptr;
    QPushButton* program_ = nullptr;
};

void RegisterSxOptions();

}  // namespace fennick
