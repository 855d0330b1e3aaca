// What the device-selection and device-information windows need from the
// rest of the program: the edition's model names, the engineering marker,
// the checksum and information panel of the main window, the chip
// identification of the programmer and the data file's items. app/ fills the
// slots at start-up; an empty action slot reports "not available".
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
    // Checksum over BufStart..BufEnd and the main window's information panel.
    std::function<void()> CalcChecksum;
    std::function<void()> ShowDeviceInfo;
    // The programmer reads the identifiers of the chip in the socket; returns 1,
    // or -1 not found, -2 no adapter for it, -3 check the chip, -4 empty
    // socket, -5 cancelled by the user.
    std::function<int(ChipIdentity& id)> ModelTest;
    // Loads a logic configuration into the programmer.
    std::function<void(int logicNo)> DownLogic;
    // Whole item of the edition's data file, or nothing when it is absent.
    std::function<std::optional<std::vector<std::uint8_t>>(int item)> ReadDatItem;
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
// Runs an action slot, or logs that it is not available.
void RunSelAction(const std::function<void()>& action, const char* what);

// Font of the current language on a window and its children.
void ApplyLanguageFont(QWidget* widget);

}  // namespace fennick
