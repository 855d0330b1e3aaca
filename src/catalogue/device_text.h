// How a catalogue entry reads on screen and in the device-list file:
// manufacturer, package, adapter, organisation, programming method, voltages
// and pulse widths. Rows outside a description table read as empty texts.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/adapters.h"
#include "catalogue/makers.h"
#include "catalogue/packages.h"
#include "core/device_entry.h"

namespace fennick {

std::string MfgNameText(int mfg);
// The package row of a PinStyle, or nullptr outside the table.
const PinInfoRow* PackageRow(int pinStyle);
std::string PkgKindText(int pkgKind);
// "DIP8" (lists) and "DIP 8" (information window).
std::string PackageText(int pinStyle);
std::string PackageTextSpaced(int pinStyle);
// Adapter text of the lists: the model-3 table by Adt3No on model 3, else
// AdapterNames by AdtNo (empty for no adapter).
std::string ListAdapterText(const DeviceEntry& entry, int model);
// AdapterNames by AdtNo, "None" for no adapter.
std::string AdapterTextOrNone(std::uint16_t adtNo);
std::string Adapter3Text(std::uint8_t adt3No);

// Programming method by PollMode ("Polling", "Toggle", ...).
std::string MethodName(int pollMode);
// 10 mV units as volts: 1205 -> "12.05V"; 0 -> "None".
std::string FormatVolt(int value);
// Microseconds: "100us", from 1,000 on whole milliseconds "25ms"; 0 -> "None".
std::string FormatPulse(int microseconds);
// "%d bit" of the fuse count for a fuse-map device, else "%Xh x %d bit".
std::string OrganisationText(const DeviceEntry& entry);

// One row of the device tables and the list file.
struct DeviceRowText {
    std::string mfg, name, package, adapter;
};
DeviceRowText DeviceRow(const DeviceEntry& entry, int model);

// The two-line description under the selection window's lists.
std::string DeviceDescription(const DeviceEntry& entry);

}  // namespace fennick
