// The microcontroller containers of the common option dialog: PIC18F2xK20
// and K22 configuration bytes and user ID (edited in the device buffer), the
// AT89C51RC2 security and extra-flash bytes, the ATmega fuse and lock bytes
// and the AT89LP5x user fuses and lock bits (edited in the settings that the
// families' Security and Program write into the chip).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "options/panels/option_container.h"

namespace fennick {

std::unique_ptr<OptionContainer> MakeY3P18F2xK20();
std::unique_ptr<OptionContainer> MakeY3AT89C51RC2();
std::unique_ptr<OptionContainer> MakeY3ATmega328();
std::unique_ptr<OptionContainer> MakeY3AT89LP5x();

// Defaults of CONFIG1L..CONFIG7H of the PIC18F2xK20/K22 parts.
std::uint8_t P18F2xK20Default(int index, bool k22);

// The set-up routine of the PIC18F2xK20/K22 family (its areas and option
// defaults), filled by the family's module; empty: "not available" and no
// areas offered.
std::function<int(int action)>& P18F2xK20InitSlot();

// Registers the PIC18F2xK20 family's container with the dispatcher.
void RegisterY3P18F2xK20();

}  // namespace fennick
