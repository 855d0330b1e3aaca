// The small dialog that asks for the parameters of the buffer editor's Find,
// Fill and Copy commands and remembers them in the settings record.
#pragma once

class QWidget;

namespace fennick {

inline constexpr int kEditExtFind = 0;
inline constexpr int kEditExtFill = 2;
inline constexpr int kEditExtCopy = 3;

// Shows the dialog of the mode modally: 1 when the fill or copy was carried
// out or the find parameters were confirmed, 2 cancelled, 3 refused.
int ShowFormEditExt(int mode, QWidget* parent);

}  // namespace fennick
