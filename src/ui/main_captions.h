// Captions of the whole main window in the current language: menus, panels
// and tool-button hints, each from its message number.
#pragma once

namespace fennick {

class TForm1;

void SetMainMenuCaptions(TForm1& form);

}  // namespace fennick
