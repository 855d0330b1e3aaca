// CY7C6xxxx USB microcontrollers over the in-system serial programming link
// of the PSoC parts: algorithm 515 (devices from the device list, SubAlgo
// choosing the READ-ID vector) and algorithm 580 (the CY7C638xx, with its own
// device rows), both on the USB models.
#pragma once

namespace fennick {

class cSelDevSetup;

inline constexpr int kAlgoCy7c6515 = 515;
inline constexpr int kAlgoCy7c6580 = 580;
inline constexpr unsigned kCy7c6Security = 0x100000;

int IdCY7C6xxxx();
int Rd_CY7C6xxxx_515(int type);
int Pgm_CY7C6xxxx_515();
int Era_CY7C6xxxx_515();
int Sec_CY7C6xxxx_515();

int IdCY7C6x2Y2();
int Rd_CY7C638xx_580(int type);
int Pgm_CY7C638xx_580();
int Era_CY7C638xx_580();
int Sec_CY7C638xx_580();

void RegDevCY7C638xx(cSelDevSetup& setup);

void RegisterCy7c6Usb();

}  // namespace fennick
