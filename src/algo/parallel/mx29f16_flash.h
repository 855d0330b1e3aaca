// Page-program flash of the MX29F16 family and the 16-bit MX29F1615, driven
// line by line through the pin drivers of the USB models: address, data and
// control lines are socket pins, commands are 5555h/2AAAh write cycles, a
// page is loaded after one program command and finished by DATA polling.
// The MX29F16 parts change their sector protection by command.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace fennick {

// Adds the records of the 16-bit part with a programming supply (376) and of
// the MX29F16 family (42) to the USB table.
void RegisterMx29f16Flash();

// The routines of the sector-protection dialog by name.
std::vector<std::pair<const char*, std::function<int()>>> Mx29f16OptionRoutines();

// Record 376.
int Id376();
int Rd376(int type);
int Pgm376();
int Era376();

// Record 42.
int Id42();
int Rd42(int type);
int Pgm42();
int EraMX29F16Y2();
int SectorStatusMX29F16Y2();
int SecProt42();

}  // namespace fennick
