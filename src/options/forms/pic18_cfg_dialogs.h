// The configuration dialogs of the PIC18 parts: the bit-string dialog of the
// PIC18F flash families (fourteen registers at 300000h, or the J-series'
// eight behind program memory) and the option dialog of the PIC18Fxx20
// parts (option lists, protection boxes, ID bytes and a live bit table).
// Both edit the device buffer; the ID bytes are kept as the model, so a key
// changes only the byte it was typed over.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace fennick {

class MaskedDigitEdit;
class IdHexTextPair;

// The bits n-1..0 of a register as the bit-string dialogs show them: "1" or
// "0" for a used bit, "x" for one outside the mask, a blank after every
// fourth bit but the last. CfgBitsValue reads such a text back ("1" sets a
// bit, anything else leaves it 0).
std::string CfgBitsText(std::uint32_t value, std::uint32_t mask, int n);
std::uint32_t CfgBitsValue(const std::string& text, int n);

// One register row: its label, buffer address and used bits.
struct Pic18CfgRegister {
    std::string label;
    std::uint32_t address;
    std::uint32_t mask;
    bool enabled = true;
};

// How a bit-string dialog shows and keeps its registers: `bits` shown (8 or
// 16), `bytes` in the buffer (1, or 2 for a 16-bit word, low byte first;
// the bits not shown are written 0), the digits of the value label and its
// text until loaded.
struct CfgBitsLayout {
    int bits = 8;
    int bytes = 1;
    int valueDigits = 2;
    const char* designValue = "A5h";
};

class Pic18BitsDialog : public QDialog {
public:
    // withIds: the eight ID bytes at 200000h are shown and stored too.
    Pic18BitsDialog(std::vector<Pic18CfgRegister> regs, bool withIds, CfgBitsLayout layout = {},
                    QWidget* parent = nullptr);
    ~Pic18BitsDialog() override = default;

    int Count() const { return static_cast<int>(regs_.size()); }
    MaskedDigitEdit* Edit(int n) const { return edits_[static_cast<std::size_t>(n)]; }
    QLabel* ValueLabel(int n) const { return values_[static_cast<std::size_t>(n)]; }
    // The eight ID bytes, ID byte 0 leftmost.
    IdHexTextPair* Id() const { return id_; }
    // OK: each register's used bits into the buffer (the others written 0),
    // then the ID bytes.
    virtual void Store();

protected:
    // Places a widget of a family's own below the registers.
    void AddExtra(QWidget* w);

private:
    std::uint32_t Load(std::uint32_t address) const;
    std::vector<Pic18CfgRegister> regs_;
    bool withIds_;
    CfgBitsLayout layout_;
    QVBoxLayout* column_ = nullptr;
    int extraAt_ = 0;
    std::vector<MaskedDigitEdit*> edits_;
    std::vector<QLabel*> values_;
    IdHexTextPair* id_ = nullptr;
};

// The dialog of the current device of algorithms 350, 381 and 421 (and any
// other taking the 350 rows), and of 451; none (logged "Wrong setting!")
// when its SubAlgo has no mask row.
std::unique_ptr<QDialog> MakePic18FxxxxDialog();
std::unique_ptr<QDialog> MakePic18F24J10Dialog();

// The PIC18Fxx20 option dialog. Device flags: 100h greys the external-bus
// lists, 200h blocks 4-7, 400h enables T1OSCMX.
class Pic18Fxx20Dialog : public QDialog {
public:
    explicit Pic18Fxx20Dialog(QWidget* parent = nullptr);

    // The lists in the order of the configuration tab.
    enum List {
        OSCSEN,
        FOSC,
        BORV,
        BOREN,
        PWRTEN,
        WDTPS,
        WDTEN,
        WAIT,
        PM,
        T1OSCMX,
        CCP2MX,
        STVREN,
        BKBUG,
        LVP,
        kLists
    };
    QComboBox* Combo(List l) const { return combos_[l]; }
    // Protection boxes: CP0-7, WRT0-7, EBTR0-7 by group (0, 1, 2) and block;
    // the extra boxes by name.
    QCheckBox* Block(int group, int n) const {
        return blocks_[static_cast<std::size_t>(group)][static_cast<std::size_t>(n)];
    }
    QCheckBox* Extra(const std::string& name) const;
    // The ID: its text (the eight bytes, ID byte 0 leftmost) and byte i's
    // two hexadecimal digits.
    IdHexTextPair* Id() const { return text_; }
    MaskedDigitEdit* EditId(int i) const { return idBytes_[static_cast<std::size_t>(i)]; }
    QPlainTextEdit* Table() const { return table_; }

    // The fourteen bytes with the controls packed in (bytes 0 and 7 and the
    // bits no control has kept).
    void PackCfgP18Fxx20(std::array<std::uint8_t, 14>& b) const;
    // OK: configuration bytes and ID bytes into the buffer.
    void Store();

private:
    void Change();
    std::array<QComboBox*, kLists> combos_{};
    std::array<std::array<QCheckBox*, 8>, 3> blocks_{};
    std::vector<std::pair<std::string, QCheckBox*>> extras_;
    IdHexTextPair* text_ = nullptr;
    std::array<MaskedDigitEdit*, 8> idBytes_{};
    QPlainTextEdit* table_ = nullptr;
    std::array<std::uint8_t, 14> image_{};
};

// Opens the PIC18Fxx20 dialog modally (the PIC18C option dialog calls it for
// the parts whose SubAlgo1 is 1); 1.
int ShowOptP18Fxx20();

void RegisterPic18Options();

}  // namespace fennick
