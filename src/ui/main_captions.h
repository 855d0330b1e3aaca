// Captions of the whole main window in the current language: menus, panels
// and tool-button hints, each from its message number.
#pragma once

namespace fennick {

class TForm1;

// Without a message table the window keeps the captions it was built with.
void SetMainMenuCaptions(TForm1& form);

}  // namespace fennick
