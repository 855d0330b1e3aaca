// The three-byte fuse dialogs of the later AVR parts: one for the ATtiny2x-
// and ATtiny461-type parts, one for the AT90 parts with CAN, USB or PWM.
// Both are the ATmega dialog's tabs and lock group with their own layouts,
// the fuse word and lock bits of their settings, and a Program Fuse Bits
// button beside Read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "options/forms/opt_atmega.h"

namespace fennick {

MegaFuseLayout Tiny2xLayoutFor(int subAlgo);
MegaFuseLayout At90xxxLayoutFor(int subAlgo);
// The fuse bits each dialog loads and stores for a part group (none: the
// lock bits only).
std::optional<std::uint32_t> Tiny2xFuseMask(int subAlgo);
std::optional<std::uint32_t> At90xxxFuseMask(int subAlgo);

// The dialogs for the current part.
std::unique_ptr<OptAtMegaDialog> MakeOptTiny2x();
std::unique_ptr<OptAtMegaDialog> MakeOptAT90xxx();

}  // namespace fennick
