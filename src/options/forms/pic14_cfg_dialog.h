// The configuration-word dialog of the 12- and 14-bit flash PICs: one or
// two configuration words, each as a bit string and as four hexadecimal
// digits kept in step, and the four ID nibbles as digits and as two
// characters, edited in the device buffer. Bits a device does not implement
// show "*" and take no key.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

namespace fennick {

class MaskedDigitEdit;
class IdHexTextPair;

// Where a device keeps its configuration: implemented bits and addresses of
// words 1 and 2 (mask 2 of 0: one word), and ID word 0.
struct Pic14CfgRow {
    std::uint16_t mask1, mask2, addr1, addr2, idAddr;
};

// The texts of the dialog.
std::string CfgBinText(std::uint32_t value, std::uint32_t mask);  // bits 13..0, "*" outside the mask
std::string CfgHexText(std::uint32_t value, std::uint32_t mask);  // nibbles 3..0, "*" where the mask nibble is 0
std::string IdAscText(std::uint16_t value);                       // high, low byte; "." when not printable
std::uint32_t CfgBinValue(const std::string& text);
std::uint32_t CfgHexValue(const std::string& text);

class Pic14CfgDialog : public QDialog {
public:
    // second193x: the copy of the PIC16F193x families (its second title keeps
    // its design text).
    Pic14CfgDialog(const Pic14CfgRow& row, bool second193x, QWidget* parent = nullptr);

    MaskedDigitEdit* Bin(int word) const { return word == 1 ? bin1_ : bin2_; }
    MaskedDigitEdit* Hex(int word) const { return word == 1 ? hex1_ : hex2_; }
    IdHexTextPair* Id() const { return id_; }
    // OK: the edited bits into the buffer; bits outside the masks and the
    // upper bits of the ID words keep their buffer values.
    void Store();

private:
    Pic14CfgRow row_;
    MaskedDigitEdit *bin1_, *hex1_, *bin2_, *hex2_;
    IdHexTextPair* id_;
};

}  // namespace fennick
