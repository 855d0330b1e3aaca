// The chooser of the automatic selection: several catalogue devices carry the
// identifiers read from the chip, and the user picks one.
#pragma once

#include <vector>

class QWidget;

namespace fennick {

// Shows the candidates (catalogue indexes) in the given order; returns the
// index of the chosen one, or -1 when the window is cancelled.
int ChooseAutoSelDev(const std::vector<int>& candidates, QWidget* parent = nullptr);

}  // namespace fennick
