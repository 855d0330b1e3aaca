// The fuse and lock-bit dialog of the parallel ATmega and ATtiny26/2313-type
// parts: one drop-down list a bit ("[0] Programmed", "[1] Erased"), the low,
// high and extended fuse bytes on tabs (or, for the two oldest part groups,
// one box of option fuses), and the lock bits. Which bits exist and what they
// are called depends on the part group (SubAlgo) and for some groups on the
// part's name or identifier; the layout is a pure function of those, and
// the dialog renders it.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace fennick {

struct MegaFuseRow {
    std::string label;
    bool visible = true;
};

struct MegaFuseLayout {
    bool tabs = true;       // the low/high/extended tabs
    bool extTab = false;    // the extended tab among them
    bool box161 = false;    // the option-fuse box of group 0
    bool box163 = false;    // the option-fuse box of group 1
    bool bootLock = true;   // the four boot lock rows
    std::array<MegaFuseRow, 8> low, high;  // index = bit
    std::array<MegaFuseRow, 6> ext;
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

class OptAtMegaDialog : public QDialog {
    Q_OBJECT
public:
    explicit OptAtMegaDialog(QWidget* parent = nullptr);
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
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    const MegaFuseLayout& Layout() const { return layout_; }

private:
    MegaFuseLayout layout_;
    int subAlgo_;
    std::array<QComboBox*, 8> low_{}, high_{};
    std::array<QComboBox*, 6> ext_{};
    std::array<QComboBox*, 6> lock_{};
    std::array<QComboBox*, 7> box161_{}, box163_{};
    QTabWidget* tabs_ = nullptr;
    QGroupBox* g161_ = nullptr;
    QGroupBox* g163_ = nullptr;
    QPushButton* read_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// The name of the routine behind the Read button for the current algorithm.
std::string MegaFuseReadRoutine(int algo);

}  // namespace fennick
