// The families' device registrations, run in a fixed order after the
// device-list text; the catalogue order of every list window follows from it.
// The families live in layers below the catalogue, so app/ puts each family's
// function into its slot by name; an empty slot adds nothing.
#pragma once

#include <span>
#include <string_view>

namespace fennick {

class cSelDevSetup;
using RegisterFn = void (*)(cSelDevSetup& setup);

struct RegistrationSlot {
    std::string_view Name;
    RegisterFn Fn;
};

inline constexpr int kRegistrationCount = 64;

// The slots in registration order.
std::span<const RegistrationSlot> RegistrationTable();
// Fills the slot of that name; false when no slot has it.
bool SetRegistration(std::string_view name, RegisterFn fn);
// Empties every slot (tests).
void ClearRegistrations();

// Runs every filled slot in order on the program-wide builder.
void RegisterDevices();

// Start-up's catalogue build: the device-list text, then the registrations.
void BuildCatalogue();

}  // namespace fennick
