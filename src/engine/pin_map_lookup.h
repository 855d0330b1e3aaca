// Pin maps that may not exist for the selected device. A look-up returns
// std::optional (nothing kept from the device before); when it is empty the
// caller reports it with RefusePinMap and returns -1 before any supply is
// switched on:
//
//     const auto map = EpromBusOf(CurDev.PinStyle);
//     if (!map) return RefusePinMap("EPROM bus");
//     PowerScope power;
#pragma once

#include <optional>
#include <string_view>

namespace fennick {

// Logs "No pin assignment for <what> (package %d, adapter %d, algorithm %d)."
// and returns -1.
int RefusePinMap(std::string_view what);

// The value of a look-up, or the refusal when there is none.
template <typename T>
bool HavePinMap(const std::optional<T>& map, std::string_view what) {
    if (map) return true;
    RefusePinMap(what);
    return false;
}

}  // namespace fennick
