// Captions set from message numbers in the current language. Each setter also
// gives the widget the language's point size and script, so that Korean and
// Japanese captions are drawn with glyphs of their own script. Dialogs call
// these when they are created, the main window after each language change.
#pragma once

#include <string_view>

class QAbstractButton;
class QGroupBox;
class QLabel;
class QTextEdit;
class QWidget;

namespace fennick {

// The widget's font for the language, then its text (label, button, group
// box title, or a window's title).
void SetLangText(QWidget* control, std::string_view text);
// The label that names an edit field.
void SetLabeledEditLangText(QLabel* editLabel, std::string_view text);

void SetLabelMsg(QLabel* label, int n);
void SetGroupBoxMsg(QGroupBox* box, int n);
void SetCheckBoxMsg(QAbstractButton* box, int n);
// A page of a tab widget: the tab's text.
void SetTabSheetMsg(QWidget* page, int n);
// A group of radio buttons is a group box: its title.
void SetRadioGroupMsg(QGroupBox* group, int n);

// Device lists: the text typed from here on is set in the fixed-pitch font.
void SetRichEditCourier(QTextEdit* edit);

}  // namespace fennick
