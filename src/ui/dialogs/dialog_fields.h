// Entry fields and placement shared by the settings dialogs: voltage edits,
// the check and the buffer end of a device range, the warning box of a refused value, and
// the remembered position of the option dialogs. Hexadecimal and decimal edits
// are those of ui/editors/hex_entry.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QDialog;
class QLineEdit;

namespace fennick {

// Digits and "." (volts with up to two decimals).
void MakeVoltEdit(QLineEdit* edit, int maxChars);

// The buffer end that a device range maps to at a buffer start: the split
// spreads each device byte over 1, 2 or 4 buffer bytes, and a 16-bit device
// takes two bytes a cell.
std::uint64_t DerivedBufEnd(std::uint64_t chipStart, std::uint64_t chipEnd, std::uint64_t bufStart, int split);

// Why a typed device range cannot be taken, or nothing when it can: it runs
// forwards and lies inside the device (size 0: a device of unknown size,
// where only the order is checked). A range is never cut to fit, so that an
// operation never covers less of the chip than the user believes.
std::optional<std::string> DeviceRangeFault(std::uint64_t start, std::uint64_t end, std::uint64_t size);

// A refused entry: a warning box captioned "Warning".
void WarnRefused(std::string_view text);

// Shows the dialog modally at the remembered option-dialog position (when it
// lies on the desktop) and remembers where it was when it closed.
int ShowModalAtOptPos(QDialog* dialog);

}  // namespace fennick
