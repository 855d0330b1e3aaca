// Classic device option dialogs. A dialog is described as fields (a store,
// the bits it edits, a widget, a visibility rule) and optional Read/Program
// buttons that run family routines from the action table; OptionForm renders
// the description. The table of which algorithm opens which dialog, and how
// each dialog is placed, lives here too: a family registers the dialog of its
// show function and everything else follows.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "options/option_store.h"
#include "ui/dialogs/dialog_fields.h"

class QLineEdit;
class QPushButton;
class QGroupBox;
class QLabel;

namespace fennick {

enum class Placement {
    Remembered,  // the remembered option-dialog position
    BesideMain,  // main window + 320 / + 100, every time
    Design,      // where the toolkit puts it (centred on the main window)
};

int ShowPlaced(QDialog& dialog, Placement placement);

enum class FieldWidget {
    Choice,     // drop-down list; item i stores values[i] (or i)
    Radio,      // a radio group titled by the label
    Check,      // check box: the field's bits set when ticked (inverted: clear)
    HexEdit,    // hexadecimal digits, Min..Max
    DecEdit,    // decimal digits, Min..Max
    BitString,  // one character a bit, most significant first; "x" bits fixed
    IdPair,     // identifier bytes as hex digits and as characters
};

struct FieldDesc {
    std::string label;
    std::string name;  // the widget's object name; empty: "Field<index>"
    std::string labelName;  // the object name of the label beside it, if any
    Store store;
    std::uint32_t mask = 0;  // bits of the store the field edits; 0: all of them
    FieldWidget widget = FieldWidget::Choice;
    std::vector<std::string> items;
    std::vector<std::uint32_t> values;  // Choice/Radio: stored value of each item
    bool inverted = false;              // Check: ticked clears the bits
    std::uint32_t min = 0, max = 0;     // edits; max 0: every value of the bits
    std::uint32_t fixedBits = 0;        // BitString: bits shown "x" and kept
    int bitGroup = 0;                   // BitString: a blank after every so many bits
    std::string group;                  // fields of one group share a box
    std::function<bool()> visible;
    // Shown but greyed and never stored (an empty list) while false.
    std::function<bool()> enabled;
    int shownWhenDisabled = -1;     // Choice: the item a greyed list still shows
    bool loadWhenDisabled = false;  // a greyed field still shows its stored value
    // Choice/Radio: the item that shows a stored value, where several values
    // share an item; -1 selects none.
    std::function<int(std::uint32_t)> itemOf;
};

struct ActionDesc {
    std::string caption;
    std::string routine;       // name in the action table
    bool storeFirst = false;   // Program: the fields are checked and stored first
    bool reloadAfter = false;  // Read: the fields show what the routine left
    std::string okLog{};       // logged when the routine succeeded
    std::string failLog{};     // logged when it did not
    // A button that works on the dialog's own choices (defaults, an editor)
    // instead of a chip routine.
    std::function<void(class OptionForm&)> onForm{};
    std::string name{};  // the button's object name
};

struct OptionFormDesc {
    std::string caption = "Option";
    std::vector<FieldDesc> fields;
    std::vector<ActionDesc> actions;
    bool closeOnly = false;    // action dialogs: one Close button, nothing stored by it
    bool closeStores = false;  // one Close button that checks and stores the fields
    std::string okText;        // the OK button's own caption; empty: the standard one
    std::string name;          // the dialog's object name
    std::string okName, cancelName;  // the object names of its own buttons (Close: either)
    // A group's title -> the object name of its box.
    std::vector<std::pair<std::string, std::string>> groupNames;
    // Runs after the fields were stored (bits the dialog derives, trace lines).
    std::function<void(class OptionForm&)> afterStore;
    // Runs after loading and after every change of a choice (rows that grey
    // each other).
    std::function<void(class OptionForm&)> onChange;
    // A line under the fields that follows the choices before they are
    // stored; given each field's pending value (its stored one when hidden).
    std::function<std::string(const class OptionForm&, const std::vector<std::uint32_t>&)> preview;
};

class OptionForm : public QDialog {
    Q_OBJECT
public:
    explicit OptionForm(OptionFormDesc desc, QWidget* parent = nullptr);
    // Checks every visible field; on success stores them all and returns
    // true, otherwise names the bad field in a message and stores nothing.
    bool StoreFields();
    void LoadFields();
    // Each field's value as the widgets show it; false (with a message
    // unless quiet) when one is not valid.
    bool PendingValues(std::vector<std::uint32_t>& values, bool quiet);
    QLabel* PreviewLabel() const { return preview_; }
    // True once the user changed a choice since the fields were loaded.
    bool Changed() const { return changed_; }
    QWidget* FieldWidgetAt(int i) const { return widgets_[static_cast<std::size_t>(i)]; }
    QPushButton* ActionButton(int i) const { return actions_[static_cast<std::size_t>(i)]; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

private:
    void RunAction(const ActionDesc& a);
    void UpdatePreview();
    bool Usable(std::size_t i) const;  // shown and not greyed by its rule
    OptionFormDesc desc_;
    QLabel* preview_ = nullptr;
    bool inChange_ = false;
    bool loading_ = false;
    bool changed_ = false;
    std::vector<QWidget*> widgets_;  // nullptr for a hidden field
    std::vector<QPushButton*> actions_;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// --- Which algorithm opens which dialog ------------------------------------
using OptionDialogFactory = std::function<std::unique_ptr<QDialog>()>;
// A family registers the dialog of one show function ("ShowOptPic", ...).
void RegisterOptionDialog(const std::string& showName, OptionDialogFactory make);
void RegisterOptionForm(const std::string& showName, std::function<OptionFormDesc()> describe);
void ResetOptionDialogs();
// The Option operation of an option dialog: opens the dialog of the
// algorithm, placed as its show function places it. 1, or 0 when there is
// none (logged as not available).
int ShowDevOption(int algo);
// The show function of an algorithm's dialog, or "" (tests, menus).
std::string OptionShowName(int algo);

// The dialogs of this layer: the catch-all dialog and the sector protection.
void RegisterBuiltInOptionDialogs();
OptionFormDesc DescribeOptAll();

}  // namespace fennick
