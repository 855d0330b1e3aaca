// PSoC mixed-signal microcontrollers over the in-system serial programming
// link: the CY8C2xxxx record of the main table (algorithm 389, devices from
// the device list, SubAlgo choosing the vectors) and the CY8C27xxx (579,
// with its own device rows) and CY8C24xxx (592) records of the USB models.
#pragma once

namespace fennick {

class cSelDevSetup;

inline constexpr int kAlgoPsoc389 = 389;
inline constexpr int kAlgoPsoc579 = 579;
inline constexpr int kAlgoPsoc592 = 592;
// Buffer address of the protection bytes that Security writes.
inline constexpr unsigned kPsocSecurity389 = 0x10000;
inline constexpr unsigned kPsocSecurityUsb = 0x100000;

int IdCY8C2xxx();
int Rd_CY8C2xxx_389(int type);
int Pgm_CY8C2xxx_389();
int Era_CY8C2xxx_389();
int Sec_CY8C2xxx_389();

int IdCY8C27xxx();
int Rd_CY8C27xxx_579(int type);
int Pgm_CY8C27xxx_579();
int Era_CY8C27xxx_579();
int Sec_CY8C27xxx_579();

int IdCY8C24xxx();
int Rd_CY8C24xxx_592(int type);
int Pgm_CY8C24xxx_592();
int Era_CY8C24xxx_592();
int Sec_CY8C24xxx_592();

void RegDevPsoc579(cSelDevSetup& setup);

// The three records and the device registration of 579.
void RegisterPsocIssp();

}  // namespace fennick
