// Microcontrollers driven through an 8-bit data bus, a command strobe, a
// read strobe and a clock (177, 179): every access is a command byte,
// optionally followed by a data byte, each taken over by one clock. Address
// registers are loaded by commands, a further command starts the access,
// and a mode command selects programming or the protection fuse; the
// protection is tested at every entry. The module also holds TogglePin1,
// which clock routines of other families call between clock edges.
#pragma once

#include <cstdint>

namespace fennick {

inline constexpr int kAlgoCommandByte177 = 177, kAlgoCommandByte179 = 179;

// Flips a program-wide bit (0 at start) and drives socket pin 1 to it; two
// calls in a row leave pin 1 where it was. The pin write reports nothing:
// 1.
int TogglePin1();
// The bit back to 0 (a test's fresh start).
void ResetTogglePin1();

void Clock_177(int n);
void SendCmd_177(std::uint8_t cmd, std::uint8_t data);
void SendCmdOnly_177(std::uint8_t cmd);
void RdBus_177();
int PgmPulse_177();
int ChkSec_177();
int Init_177(int type);
void PowerOff_177();

void Clock_179(int n);
void SendCmd_179(std::uint8_t cmd, std::uint8_t data);
void Exec_179();
void RdBus_179();
int PgmPulse_179();
int ChkSec_179();
int Init_179(int type);
void PowerOff_179();

int RdId_177();
int Rd_177(int type);
int Pgm_177();
int Sec_177();
int Rd_179(int type);
int Pgm_179();
int Sec_179();

void RegisterCommandByteMcu();

}  // namespace fennick
