// MC9S08GT parts through background debug toggled pin by pin and a RAM
// routine that moves the flash in 16-byte blocks over an 8-bit port
// (algorithm 384, USB models); the part registers its own device rows.
#pragma once

namespace fennick {

class cSelDevSetup;

inline constexpr int kAlgoHcs08Gt = 384;

int Hcs08GtReadId();
int Hcs08GtRead(int type);
int Hcs08GtProgram();
int Hcs08GtErase();
int Hcs08GtSecurity();
void RegDevMC9S08GT(cSelDevSetup& setup);

void RegisterHcs08Gt();

}  // namespace fennick
