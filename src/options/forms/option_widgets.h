// Widgets and label makers that several option dialogs share: an identifier
// typed either as hexadecimal digits or as its characters, and the choice
// labels of block-protect fields ("[01] 1/4 Upper", "Upper 1/512", "ALL").
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

class QLineEdit;

namespace fennick {

// An identifier of 1 to 4 bytes, first byte most significant: a hex edit of
// two digits a byte beside a text edit of one character a byte. Typing in
// either updates the other; a character typed changes only its own byte, so
// bytes that have no printable character survive an edit of their neighbours.
class IdPairEdit : public QWidget {
    Q_OBJECT
public:
    explicit IdPairEdit(int bytes, QWidget* parent = nullptr);
    void SetValue(std::uint32_t v);
    std::uint32_t Value() const { return value_; }
    QLineEdit* Hex() const { return hex_; }
    QLineEdit* Text() const { return text_; }

private:
    void ShowHex();
    void ShowText();
    int bytes_;
    std::uint32_t value_ = 0;
    QString shownText_;
    QLineEdit* hex_;
    QLineEdit* text_;
};

// "[001] text": the field value in binary digits, then its meaning.
std::string BitChoiceLabel(std::uint32_t value, int bits, const std::string& text);

// The meanings of a block-protect field: level 0 protects nothing, level
// allLevel and above everything, a level in between 1/2^(allLevel - level)
// of the array at the side named.
struct ProtectLabelStyle {
    const char* side = "Upper";
    bool sideFirst = true;  // "Upper 1/4", otherwise "1/4 Upper"
    const char* none = "None";
    const char* all = "ALL";
    bool withBits = false;  // "[01] ..." prefixes of the field's bits
};
std::vector<std::string> ProtectRangeLabels(int bits, int allLevel, const ProtectLabelStyle& style);

}  // namespace fennick
