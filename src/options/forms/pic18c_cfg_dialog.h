// The configuration dialog of the PIC18Cxxx OTP parts: the configuration
// bytes at buffer byte 300000h as drop-down lists, and the eight user-ID
// nibbles at 200000h as digits and as four characters. Three layouts by
// SubAlgo; the values reach the chip through Program and Security.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QTabWidget;
class QWidget;

namespace fennick {

class IdHexTextPair;
class MaskedDigitEdit;

class Pic18CCfgDialog : public QDialog {
    Q_OBJECT
public:
    // The lists in their order on the configuration tab.
    enum List { CP, OSCSEN, FOSC, BORV, BOREN, PWRTEN, WDTPS, WDTEN, CCP2MX, STVREN, BW, BKBUG, LVP, kLists };

    explicit Pic18CCfgDialog(int subAlgo, QWidget* parent = nullptr);

    QComboBox* ComboBox(List l) const { return lists_[l]; }
    bool Shown(List l) const { return shown_[l]; }
    QTabWidget* PageControl() const { return pages_; }
    bool IdTabShown() const { return idShown_; }
    MaskedDigitEdit* EditId(int i) const { return ids_[static_cast<std::size_t>(i)]; }
    // The four-character text of the ID (MaskEdit_ID7_0).
    IdHexTextPair* IdText() const { return text_; }
    // OK: the lists and the ID nibbles into the buffer.
    void Store();

private:
    void NibblesToText();
    int subAlgo_;
    std::array<QComboBox*, kLists> lists_{};
    std::array<QLabel*, kLists> labels_{};
    std::array<bool, kLists> shown_{};
    std::array<MaskedDigitEdit*, 8> ids_{};
    IdHexTextPair* text_;
    QTabWidget* pages_;
    bool idShown_ = false;
};

// The dialog of the PIC18Fxx20 parts of the same algorithm (SubAlgo1 1),
// filled by its own module; empty: "not available".
std::function<std::unique_ptr<QDialog>()>& P18Fxx20DialogSlot();

// The show function's dialog for the current device.
std::unique_ptr<QDialog> MakeOptP18CxDialog();

}  // namespace fennick
