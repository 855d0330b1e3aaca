// A small catalogue and a record of the selections made, for the tests of the
// selection windows.
#pragma once

#include <string>
#include <vector>

#include "catalogue/device_list.h"
#include "core/device_entry.h"

namespace fennick::test {

struct Selection {
    std::string name;
    int flags;
};
// Every SetCurDev call since the last ResetSelections, with its history flag.
std::vector<Selection>& Selections();
void ResetSelections();
// Fills the service slots that SetCurDev calls so that selections are
// recorded and the history is kept as the program keeps it.
void InstallSelectionRecorder();

DeviceEntry MakeEntry(std::uint8_t mfg, const char* name, std::uint16_t models, std::int16_t kind = kKindMemory,
                      std::uint16_t algo = 1);
// ATMEL AT28C64 and AT29C010, AMD AM27C256 and AM27C010, LATTICE GAL16V8,
// MICROCHIP PIC16F84, all offered to models 0 and 4.
void InstallSmallCatalogue();

}  // namespace fennick::test
