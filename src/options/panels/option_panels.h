// The panel kit of the device option containers: a program-option row, a
// register of bit fields, an 8-bit register as a bit grid, a 64-bit value, a
// sector list and a note. Each panel edits a working copy; WriteBack copies
// it into its store, and a container that is cancelled never calls it.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "options/option_store.h"
#include "options/panels/bit_fields.h"

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QTableWidget;
class QGridLayout;

namespace fennick {

// Combo boxes of option panels ignore the mouse wheel: scrolling the dialog
// over a row never changes it.
void IgnoreWheel(QWidget* w);

// One choice list bound to a byte (the program options of the common dialog).
class ChoiceRow : public QWidget {
    Q_OBJECT
public:
    ChoiceRow(const std::string& label, Store live, std::vector<std::string> items, QWidget* parent = nullptr);
    void WriteBack() const;
    QComboBox* Combo() const { return combo_; }
    QLabel* Label() const { return label_; }

private:
    Store live_;
    QLabel* label_;
    QComboBox* combo_;
};

// One bit field of a register value: a choice list of its value names or a
// hexadecimal or decimal edit. The row edits *value in place.
class BitFieldRow : public QObject {
    Q_OBJECT
public:
    BitFieldRow(QGridLayout* grid, int row, const BitFieldDesc& desc, std::uint32_t* value, const char* regName,
                std::function<void()> changed, QWidget* parent);
    QComboBox* Combo() const { return combo_; }
    QLineEdit* Edit() const { return edit_; }
    QLabel* RegLabel() const { return reg_; }
    QLabel* NameLabel() const { return name_; }
    std::uint32_t Max() const { return max_; }

private:
    // A row of value names, or an edit of the field's digits.
    void SetupCombo(const BitFieldDesc& desc, QGridLayout* grid, int row, QWidget* parent);
    void SetupEdit(const BitFieldDesc& desc, QGridLayout* grid, int row, QWidget* parent);
    void EditChanged(const QString& text);
    std::uint32_t Field() const { return (*value_ & mask_) >> lo_; }
    void SetField(std::uint32_t f) { *value_ = (*value_ & ~mask_) | ((f << lo_) & mask_); }

    std::uint32_t* value_;
    std::uint32_t mask_;
    int lo_;
    std::uint32_t min_ = 0, max_ = 0;
    bool hex_ = true;
    int digits_ = 1;
    QString lastText_;
    std::function<void()> changed_;
    QLabel* name_ = nullptr;
    QLabel* reg_ = nullptr;
    QComboBox* combo_ = nullptr;
    QLineEdit* edit_ = nullptr;
};

// A register panel: a title line and up to 16 bit-field rows. With a shared
// value every row edits the one register image and the title shows its value
// and default; otherwise each row has a store of its own.
class RegisterPanel : public QWidget {
    Q_OBJECT
public:
    RegisterPanel(const std::string& title, int widthBits, bool sharedValue, const char* regName = nullptr,
                  QWidget* parent = nullptr);
    void AddFields(const Store& live, std::uint32_t defaultValue, std::span<const BitFieldDesc> list);
    void AddField(const Store& live, std::uint32_t defaultValue, const BitFieldDesc& desc);
    void WriteBack() const;
    int RowCount() const { return static_cast<int>(rows_.size()); }
    BitFieldRow* Row(int i) const { return rows_[static_cast<std::size_t>(i)].row; }
    std::uint32_t Working(int i) const;
    QLabel* Title() const { return title_; }
    // Value and default in the title also without a register name.
    void SetValueTitle(bool on) { valueTitle_ = on; }
    // Every row's choice list or edit begins at x in the panel: the labels
    // end just left of it (wrapped when longer than their room), the
    // register names in a column of their own. Called once the rows are in.
    void SetValueColumn(int x);
    // The least column that leaves each name's widest word uncut.
    int NarrowestValueColumn() const;

private:
    void ShowTitle();
    int RegLabelWidth() const;
    struct Entry {
        Store live;
        BitFieldRow* row;
    };
    std::string titleText_;
    int width_;
    bool shared_;
    const char* regName_;
    bool valueTitle_ = false;
    std::uint32_t default_ = 0;
    // Working copies: one when shared, one a row otherwise. A deque-like
    // fixed array keeps the addresses the rows hold.
    std::array<std::uint32_t, kBitFieldMax> working_{};
    std::vector<Entry> rows_;
    QLabel* title_;
    QGridLayout* grid_;
};

// Bit names of an 8-bit register, bit 7 first.
using BitNames8 = std::array<std::string, 8>;

// An 8-bit register as a grid of eight named bits; bits outside the edit
// mask show "x" and cannot change.
class StatusRegPanel : public QWidget {
    Q_OBJECT
public:
    StatusRegPanel(const std::string& title, const BitNames8& names, std::uint8_t defaultValue, std::uint8_t editMask,
                   Store live, QWidget* parent = nullptr);
    // mode 0 clears, 1 sets, 2 toggles bit 7 - column.
    void EditBit(int column, int mode);
    void WriteBack() const;
    std::uint8_t Working() const { return value_; }
    QTableWidget* Grid() const { return grid_; }
    QLabel* Title() const { return title_; }
    // The default shown as a text (bit patterns with "x" for bits that vary)
    // instead of its hexadecimal value.
    void SetDefaultText(const std::string& text);
    // The title line as a format of the working value and the default.
    void SetLabelFormat(const std::string& format);

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void Refresh();
    // The second grid row: "x" outside the edit mask, else the bit.
    void ShowBits();
    // EditBit on the selected column.
    void EditSelBit(int mode);
    void SgU8SelectCell(int row, int column);
    bool SgU8KeyDown(const QKeyEvent& key);
    void SgU8DblClick();
    std::string titleText_, defaultText_, labelFormat_;
    std::uint8_t value_, default_, mask_;
    Store live_;
    int selRow_ = 0, selCol_ = 0;
    QLabel* title_;
    QTableWidget* grid_;
};

// A 64-bit value typed as 16 hexadecimal digits (password registers).
class Value64Panel : public QWidget {
    Q_OBJECT
public:
    Value64Panel(const std::string& title, const std::string& regLabel, std::function<std::uint64_t()> get,
                 std::function<void(std::uint64_t)> set, QWidget* parent = nullptr);
    void WriteBack() const;
    QLineEdit* Edit() const { return edit_; }

private:
    std::function<void(std::uint64_t)> set_;
    QLineEdit* edit_;
};

// A sector or block list typed as text ("0,1,3-5" or "all"), checked against
// the device's sector count and rewritten in its shortest form.
class SectorListPanel : public QWidget {
    Q_OBJECT
public:
    // count -1: no device limit (999 entries).
    SectorListPanel(const std::string& title, const std::string& label, int count, TextStore live,
                    QWidget* parent = nullptr);
    // 1 when the list is good (the edit then shows it normalised), -1 after
    // "Wrong data input" with the text selected for correction.
    int Validate();
    void WriteBack() const;
    QLineEdit* Edit() const { return edit_; }
    int Count() const { return count_; }

private:
    int count_;
    TextStore live_;
    QLineEdit* edit_;
};

// A titled note that grows line by line.
class NotePanel : public QWidget {
    Q_OBJECT
public:
    explicit NotePanel(const std::string& title = {}, QWidget* parent = nullptr);
    void AddLine(const std::string& text);
    int LineCount() const { return lines_; }

private:
    QLabel* text_;
    int lines_ = 0;
};

}  // namespace fennick
