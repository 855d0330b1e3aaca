// Edits of a value as a fixed row of digits, and the pair that shows an
// identifier both as hexadecimal digits and as characters. The value is
// the model: a key changes only the digit or character typed over, and a
// position the device does not implement shows "*" and takes no key.
#pragma once

#include <QLineEdit>
#include <QWidget>
#include <cstdint>

namespace fennick {

class MaskedDigitEdit : public QLineEdit {
    Q_OBJECT
public:
    // radix 2: one position a bit, radix 16: one a nibble; `positions` of
    // them (at most 64 bits), the first the most significant. A position is
    // typed only where `mask` has a bit in it.
    MaskedDigitEdit(int radix, int positions, std::uint64_t mask, QWidget* parent = nullptr);

    void SetMask(std::uint64_t mask);
    std::uint64_t Mask() const { return mask_; }
    // The value shown: the bits of unimplemented positions read 0.
    std::uint64_t Value() const { return value_ & mask_; }
    void SetValue(std::uint64_t value);
    // Types one character at the cursor, as a key does; false when refused.
    bool TypeChar(QChar c);

signals:
    void ValueEdited(std::uint64_t value);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::uint64_t PositionMask(int i) const;
    bool Enabled(int i) const { return (PositionMask(i) & mask_) != 0; }
    void Render();

    int radix_, positions_;
    std::uint64_t mask_, value_ = 0;
};

// An identifier of 1 to 8 bytes, first byte most significant, as two
// hexadecimal digits a byte and as one character a byte (an unprintable byte
// shows "." and stays what it is). A key changes only the digit or character
// typed over; typing over a selection starts at its first position. With
// `labelled` the edits carry the words "hex" and "text".
class IdHexTextPair : public QWidget {
    Q_OBJECT
public:
    explicit IdHexTextPair(int bytes = 2, bool labelled = false, QWidget* parent = nullptr);
    std::uint64_t Value() const { return value_; }
    void SetValue(std::uint64_t v);
    // Byte i, the first (most significant) 0.
    std::uint8_t Byte(int i) const { return static_cast<std::uint8_t>(value_ >> (8 * (bytes_ - 1 - i))); }
    void SetByte(int i, std::uint8_t b);
    int Bytes() const { return bytes_; }
    MaskedDigitEdit* Hex() const { return hex_; }
    QLineEdit* Text() const { return text_; }
    bool TypeText(QChar c);

signals:
    void ValueEdited(std::uint64_t value);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void RenderText();
    int bytes_;
    std::uint64_t value_ = 0;
    MaskedDigitEdit* hex_;
    QLineEdit* text_;
};

}  // namespace fennick
