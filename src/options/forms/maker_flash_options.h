#pragma once

namespace fennick {

// The option dialogs of the MX25 and IS25 serial-flash families.
void RegisterMakerFlashOptions();

}  // namespace fennick
