// The "IC Test" window of standard logic ICs: the work area's vectors, one
// row a vector and one column a package pin, typed in or loaded from the
// library "lg.dat", run against the chip in the socket ("Test"), or every
// library entry run to recognise the chip ("Auto Find"). The library window
// loads, saves and deletes entries.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "buffer/logic_library.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QSpinBox;
class QTreeWidget;

namespace fennick {

class CellGrid;
struct IcTestJob;

inline constexpr int kIcVisibleRows = 16;

class TFormEditTTL : public QDialog {
public:
    explicit TFormEditTTL(QWidget* parent = nullptr);

    // The pins typed: odd counts go down by one, the result stays within 8
    // to 48; the window is laid out again from vector 1.
    void SetPins(int pins);
    // Vector (0-based) and column of the cursor.
    int CursorVector() const { return top_ + row_; }
    int CursorColumn() const { return col_; }
    int TopVector() const { return top_; }
    int VectorCapacity() const;
    // Row text as shown: "." for an empty position.
    QString RowText(int row) const;

    void ButtonTestClick();
    void ButtonFileClick();
    void ButtonAutoFindClick();
    // The progress callback of a run.
    void IcTestProgress(const std::string& in, const std::string& out, int index);

    QLineEdit* pinsEdit() const { return pins_; }
    QComboBox* xValueBox() const { return xValue_; }
    QDoubleSpinBox* vccBox() const { return vcc_; }
    QSpinBox* delayBox() const { return delay_; }
    CellGrid* grid() const { return grid_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Layout();
    void Redraw();
    bool KeyDown(QKeyEvent* e);
    void KeyPress(const QString& text);
    void ScrollTo(int top);
    void MoveTo(int vector, int col);
    IcTestJob Job() const;

    QLabel* where_ = nullptr;
    QLabel* name_ = nullptr;
    CellGrid* numbers_ = nullptr;
    CellGrid* grid_ = nullptr;
    QScrollBar* scroll_ = nullptr;
    QComboBox* xValue_ = nullptr;
    QDoubleSpinBox* vcc_ = nullptr;
    QSpinBox* delay_ = nullptr;
    QLineEdit* pins_ = nullptr;
    int top_ = 0, row_ = 0, col_ = 0;
    // The vector last shown by a run: for the failure box.
    std::string lastIn_, lastOut_;
    int lastIndex_ = -1, runCount_ = 0;
};

// The library window: entries of "lg.dat" by name and pin count.
class TEditLgFile : public QDialog {
public:
    explicit TEditLgFile(QWidget* parent = nullptr);

    // Reads and indexes the library; false when it cannot be opened.
    bool ReadLibrary();
    const LgLibrary& Library() const { return lib_; }
    void Select(int index);

    void ButtonLoadClick();
    void ButtonSaveClick();
    void ButtonDeleteClick();

    QTreeWidget* list() const { return list_; }
    // The name entry of Save ("Message", "Device Name") with its proposal;
    // empty when cancelled.
    std::function<std::optional<std::string>(const std::string& proposal)> askName;

protected:
    void showEvent(QShowEvent* e) override;

private:
    int Selected() const;
    void Fill();
    // Writes the new text; false after the warning.
    bool Replace(const std::string& text);

    QTreeWidget* list_ = nullptr;
    LgLibrary lib_;
};

// Creates the "IC Test" window, shows it modally and destroys it.
void ShowFormEditTTL(QWidget* parent);
// "SmIcTest".
void RegisterIcTestCommands();

}  // namespace fennick
