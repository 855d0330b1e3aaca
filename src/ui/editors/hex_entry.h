// Entry fields of the editors and dialogs: hexadecimal edits that take only
// 0-9 and A-F (small letters become capitals), decimal edits, and the check
// that an address typed by the user lies inside the 2 GB buffer.
#pragma once

#include <cstdint>
#include <optional>

class QLineEdit;
class QString;
class QWidget;

namespace fennick {

void MakeHexEdit(QLineEdit* edit, int maxDigits);
void MakeDecEdit(QLineEdit* edit, int maxDigits);

// Leading zeros skipped, hexadecimal digits read; an empty text gives 0.
std::uint32_t HexTextValue(const QString& text);
std::uint32_t DecTextValue(const QString& text);

// The buffer address of a hex edit, or none after a message box when it lies
// at or above the 2 GB limit.
std::optional<std::uint32_t> BufAddressOf(const QString& text, QWidget* parent);

// Keys that move the cursor or the focus, or close the dialog: the
// type-over edits leave them to the line edit.
bool MovesOrCloses(int key);

}  // namespace fennick
