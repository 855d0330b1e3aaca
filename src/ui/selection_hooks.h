// What the device-selection and device-information windows need from the
// rest of the program that has no home yet: the edition's model names, the
// engineering marker, the chip identification of the programmer and the
// families' general information. app/ fills the slots at start-up.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace fennick {

struct ChipIdentity {
    int mfgId = 0, devId = 0, pins = 0;
};

struct SelectionHooks {
    // Name of a programmer model in this edition; empty for none.
    std::function<std::string(int model)> ModelName;
    // True when the engineering marker is set.
    std::function<bool()> IsEngMode;
    // The programmer reads the identifiers of the chip in the socket; returns 1,
    // or -1 not found, -2 no adapter for it, -3 check the chip, -4 empty
    // socket, -5 cancelled by the user.
    std::function<int(ChipIdentity& id)> ModelTest;
    // General information lines of a device family (lines beginning with a
    // backquote are set in a fixed-pitch font).
    std::function<std::vector<std::string>(const std::string& deviceName, int algo)> GeneralInfo;
};

SelectionHooks& SelHooks();
// Back to the defaults (tests).
void ResetSelectionHooks();

// Programmer model name, the Fennick edition's when no edition names are set.
std::string SelModelName(int model);
bool SelEngMode();
// What follows a selection from a window: the checksum over the device's
// buffer range and the main window's information panel.
void RefreshAfterSelection();
// The option defaults of a newly selected device.
void InitOptionsOfNewDevice();

// Font of the current language on a window and its children.
void ApplyLanguageFont(QWidget* widget);

}  // namespace fennick
