// The STM8 option-byte dialogs: one bit string a byte, typed with 0 and 1
// only, over the option words of the buffer (option byte k is 16-bit word k
// of the page at F80000h). Bits a byte does not have show as "x" and are
// stored as 0.
#pragma once

#include <QDialog>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class QKeyEvent;
class QLabel;
class QLineEdit;

namespace fennick {

struct Stm8OptionRow {
    const char* label;
    int word;            // option word of the buffer page
    std::uint16_t mask;  // bits the user may edit
};

// The rows of the S and L dialogs.
std::span<const Stm8OptionRow> Stm8SOptionRows();
std::span<const Stm8OptionRow> Stm8LOptionRows();

// Text and input mask of a row's edit: bit 7 first, a blank after bit 4.
std::string Stm8BitText(std::uint8_t value, std::uint16_t mask);
std::string Stm8BitMask(std::uint16_t mask);
// The value of a text: a "1" at a bit position sets the bit.
std::uint8_t Stm8BitValue(const std::string& text);

class Stm8OptionDialog : public QDialog {
    Q_OBJECT
public:
    explicit Stm8OptionDialog(std::span<const Stm8OptionRow> rows, QWidget* parent = nullptr);
    QLineEdit* Edit(int row) const { return edits_[static_cast<std::size_t>(row)]; }
    QLabel* ValueLabel(int row) const { return values_[static_cast<std::size_t>(row)]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The value label of a row follows its edit.
    void MaskEditChange(std::size_t row);
    // True for a key the bit edits take: 0, 1, cursor movement and the
    // dialog's own keys.
    static bool MaskEditKeyPress(const QKeyEvent& key);
    void Store();
    std::vector<Stm8OptionRow> rows_;
    std::vector<QLineEdit*> edits_;
    std::vector<QLabel*> values_;
};

// The dialogs of the STM8S and STM8L option bytes.
class TFormSTM8Sxxxx : public Stm8OptionDialog {
public:
    explicit TFormSTM8Sxxxx(QWidget* parent = nullptr) : Stm8OptionDialog(Stm8SOptionRows(), parent) {}
};

class TFormSTM8Lxxxx : public Stm8OptionDialog {
public:
    explicit TFormSTM8Lxxxx(QWidget* parent = nullptr) : Stm8OptionDialog(Stm8LOptionRows(), parent) {}
};

void RegisterStm8OptionDialogs();

}  // namespace fennick
