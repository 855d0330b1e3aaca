// Entry fields and placement shared by the settings dialogs: hexadecimal edits
// that take only 0-9 and A-F (small letters become capitals), decimal edits,
// the warning box of a refused value, and the remembered position of the
// option dialogs.
#pragma once

#include <cstdint>
#include <string_view>

class QDialog;
class QLineEdit;
class QString;

namespace fennick {

void SetHexKeys(QLineEdit* edit, int maxDigits);
// Digits only; with a point also "." (voltages).
void SetDecKeys(QLineEdit* edit, int maxDigits, bool point = false);

// Leading zeros skipped, the rest read as hexadecimal; an empty text gives 0.
std::uint64_t HexFieldValue(const QString& text);
std::uint64_t DecFieldValue(const QString& text);

// The buffer end that a device range maps to at a buffer start: the split
// spreads each device byte over 1, 2 or 4 buffer bytes, and a 16-bit device
// takes two bytes a cell.
std::uint64_t DerivedBufEnd(std::uint64_t chipStart, std::uint64_t chipEnd, std::uint64_t bufStart, int split);

// A refused entry: a warning box captioned "Warning".
void WarnRefused(std::string_view text);

// Shows the dialog modally at the remembered option-dialog position (when it
// lies on the desktop) and remembers where it was when it closed.
int ShowModalAtOptPos(QDialog* dialog);

}  // namespace fennick
