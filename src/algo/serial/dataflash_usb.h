// AT45DB-type DataFlash on the USB programmers: pages of 264, 528 or 1,056
// bytes or, once configured, power-of-two pages; the security register, the
// sector-protection and sector-lockdown registers and the page-size
// configuration as operation areas of the common option dialog.
#pragma once

#include "catalogue/device_setup.h"
#include "engine/algo_registry.h"

namespace fennick {

inline constexpr int kAlgoDataFlashUsb = 43;

AlgoRecord DataFlashUsbRecord();
// The two AT45DB641E rows that the device-list text does not hold.
void RegDevS45xx(cSelDevSetup& setup);
// Areas, commands and the per-part values of the current device; action 1
// writes the family's defaults, 2 and 3 keep the area mask.
void Init_S45xxY2_43(int action);

// What the option container needs of the current part: its sector count
// (0 for a part the family does not know) and whether it offers the choice
// of page size.
int DataFlashSectorCount();
bool DataFlashHasPageOption();

}  // namespace fennick
