// Records of the later mid-range flash PICs (PIC16F88x, PIC16F193x,
// PIC16F182x and the PIC16F8x kinds).
#pragma once

namespace fennick {

void RegisterPicMidrangeFlash();

}  // namespace fennick
