// Message boxes whose title bar shows the whole caption: left to itself a box
// is only as wide as its text, and a short text under a long caption gets
// the caption cut short.
#pragma once

class QMessageBox;

namespace fennick {

// Widens the box, before it is shown, to hold its caption beside the title
// bar's buttons.
void FitCaption(QMessageBox& box);

}  // namespace fennick
