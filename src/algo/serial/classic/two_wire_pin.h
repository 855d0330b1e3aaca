// Two-wire devices driven at pin level (classic algorithms 81, 426, 373 and
// 400): a 24-series EEPROM, a thermometer with EEPROM, a register device
// found at one of eight addresses, and a 1 KB memory with an extra area.
#pragma once

namespace fennick {

inline constexpr int kAlgoI2cPin = 81;
inline constexpr int kAlgoDs1624 = 426;
inline constexpr int kAlgoRegDev = 373;
inline constexpr int kAlgoI2cXa = 400;

void RegisterTwoWirePin();

int RdI2cPin_81(int type);
int PgmI2cPin_81();
int RdDS1624_426(int type);
int PgmDS1624_426();
int RdRegDev_373(int type);
int PgmRegDev_373();
int RdI2cXa_400(int type);
int PgmI2cXa_400();
int EraI2cXa_400();
int SecI2cXa_400();

}  // namespace fennick
