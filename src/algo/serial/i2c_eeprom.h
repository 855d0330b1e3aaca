// 24-series two-wire serial EEPROMs on the USB programmers (algorithm 571):
// the bus is bit-banged pin by pin; no identifier, no erase, no options, the
// whole array is always the target.
#pragma once

#include "hw/hw_func.h"

namespace fennick {

class cSelDevSetup;

inline constexpr int kAlgoI2cEeprom = 571;

void RegDev24xxI2c(cSelDevSetup& setup);
AlgoRecord I2cEepromRecord();

int Prepare_24xxI2cY2_571(int op);
int Read_24xxI2cY2_571(int type);
int Program_24xxI2cY2_571();

}  // namespace fennick
