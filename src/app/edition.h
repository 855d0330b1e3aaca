// Editions: the executable's file name chooses the title, the data and
// settings files and the programmer model names that the program shows.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/program_state.h"

namespace fennick {

struct ModelNameSlot {
    int slot;
    const char* name;
};

struct Edition {
    const char* exeName;  // file name without ".exe"; nullptr for the main edition
    const char* title;
    const char* datFile;
    const char* cfgFile;
    std::array<ModelNameSlot, kModelSlotCount> models;  // slot -1 ends the list
};

// The edition whose name the executable carries ("oz", "OZ.exe", ...; case is
// folded for the comparison only); the main edition when none matches.
const Edition& EditionForExecutable(std::string_view exeFileName);

// Fills AppTitle, DatFileName, CfgFileName and ModelNames from the edition,
// sets LibraryPath to the program folder as it stands (its case kept) and the
// default programmer model: 5 for VIRELL, 8 for every other edition.
void SelectEdition(const Edition& edition, const std::string& programFolder);

}  // namespace fennick
