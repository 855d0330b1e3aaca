// The fuse and lock-bit dialog of the parallel ATmega and ATtiny26/2313-type
// parts: one drop-down list a bit ("[0] Programmed", "[1] Erased"), the low,
// high and extended fuse bytes on tabs (or, for the two oldest part groups,
// one box of option fuses), and the lock bits. Which bits exist and what they
// are called depends on the part group (SubAlgo) and for some groups on the
// part's name or identifier; the layout is a pure function of those, and
// the dialog renders it. The three-byte fuse dialogs of the later ATtiny
// and AT90 parts are the same dialog with their own layouts and settings.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/sv_fields.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace fennick {

struct MegaFuseRow {
    std::string label;
    bool visible = true;
    bool enabled = true;
};

struct MegaFuseLayout {
    bool tabs = true;       // the low/high/extended tabs
    bool extTab = false;    // the extended tab among them
    bool box161 = false;    // the option-fuse box of group 0
    bool box163 = false;    // the option-fuse box of group 1
    bool bootLock = true;   // the four boot lock rows
    std::array<MegaFuseRow, 8> low, high, ext;  // index = bit (the ATmega parts: extended bits 5-0)
};

MegaFuseLayout MegaFuseLayoutFor(int subAlgo, std::string_view deviceName, int devId);

// Where a part group's fuse value lives and which of its bits the dialog
// edits (none for groups 15 and above: only the lock bits then).
struct MegaFuseField {
    std::uint32_t offset;
    bool wide;  // 32 bits; else 16
    std::uint32_t mask;
};
std::optional<MegaFuseField> MegaFuseFieldFor(int subAlgo);

// Rows of the two option-fuse boxes: label and bit in the 16-bit field.
struct MegaBoxRow {
    const char* label;
    int bit;
};
inline constexpr std::array<MegaBoxRow, 7> kMega161Rows = {{{"&BOOTRST Fuse", 6},
                                                            {"&SPIEN Fuse", 5},
                                                            {"&BODLEVEL Fuse", 4},
                                                            {"B&ODEN Fuse", 3},
                                                            {"CKSEL&2 Fuse", 2},
                                                            {"CKSEL&1 Fuse", 1},
                                                            {"CKSEL&0 Fuse", 0}}};
inline constexpr std::array<MegaBoxRow, 7> kMega163Rows = {{{"&BODLEVEL Fuse", 7},
                                                            {"B&ODEN Fuse", 6},
                                                            {"&SPIEN Fuse", 5},
                                                            {"CKSEL&3 Fuse", 3},
                                                            {"CKSEL&2 Fuse", 2},
                                                            {"CKSEL&1 Fuse", 1},
                                                            {"CKSEL&0 Fuse", 0}}};

class OptAtMegaDialog;

// What a dialog of the family edits: its layout, the fuse field and the
// bits it loads and stores (none: the lock bits only), the lock field, the
// routine behind Read, and the Program Fuse Bits button where it has one.
struct MegaDialogSpec {
    std::string objectName = "TFormOptAtMega";
    MegaFuseLayout layout;
    bool optionBoxes = false;  // the fuses are those of the option-fuse boxes (groups 0 and 1)
    int boxGroup = 0;          // which box: 0 the ATmega161 one, 1 the ATmega163 one
    std::optional<MegaFuseField> field;
    SvField<std::uint16_t> lock = svAvrLockBits;
    std::uint16_t lockSet = 0;  // bits OK sets in the lock field besides the six lists
    std::string readRoutine;
    std::function<void(OptAtMegaDialog&)> program;      // none: no Program button
    std::function<void(const OptAtMegaDialog&)> stored;  // after OK stored the lists
};

class OptAtMegaDialog : public QDialog {
    Q_OBJECT
public:
    explicit OptAtMegaDialog(QWidget* parent = nullptr);
    explicit OptAtMegaDialog(MegaDialogSpec spec, QWidget* parent = nullptr);
    // The fuse lists of the bits in mask into the fuse field (other bits
    // kept), as the Program button does before it programs.
    void StoreFuses(std::uint32_t mask);
    // The lists from the settings.
    void Load();
    // OK without closing: the lists into the settings.
    void Store();
    // The Read button: the chip's fuses and lock bits into the settings (at
    // once, even if the dialog is cancelled afterwards), then the lists.
    int ReadChip();

    QComboBox* Low(int bit) const { return low_[static_cast<std::size_t>(bit)]; }
    QComboBox* High(int bit) const { return high_[static_cast<std::size_t>(bit)]; }
    QComboBox* Ext(int bit) const { return ext_[static_cast<std::size_t>(bit)]; }
    QComboBox* Lock(int bit) const { return lock_[static_cast<std::size_t>(bit)]; }
    QComboBox* Box161(int i) const { return box161_[static_cast<std::size_t>(i)]; }
    QComboBox* Box163(int i) const { return box163_[static_cast<std::size_t>(i)]; }
    QTabWidget* Tabs() const { return tabs_; }
    QPushButton* ReadButton() const { return read_; }
    QPushButton* ProgramButton() const { return program_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    const MegaFuseLayout& Layout() const { return layout_; }

private:
    MegaDialogSpec spec_;
    MegaFuseLayout& layout_;
    std::array<QComboBox*, 8> low_{}, high_{}, ext_{};
    std::array<QComboBox*, 6> lock_{};
    std::array<QComboBox*, 7> box161_{}, box163_{};
    QTabWidget* tabs_ = nullptr;
    QGroupBox* g161_ = nullptr;
    QGroupBox* g163_ = nullptr;
    QPushButton* read_ = nullptr;
    QPushButton* program_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// The name of the routine behind the Read button for the current algorithm.
std::string MegaFuseReadRoutine(int algo);
// The ATmega dialog's spec for the current part.
MegaDialogSpec MegaDialogSpecForCurrent();

}  // namespace fennick
