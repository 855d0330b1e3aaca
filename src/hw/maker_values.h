// Values that belong to the programmer's maker rather than to Fennick: the USB
// vendor identifier, the maker tag of the identity records and the byte that
// unlocks the boot EEPROM. Each is held here once; a "maker.conf" file in the
// program folder (lines "key = value") replaces the defaults, so that they can
// match the programmers and drivers in use.
#pragma once

#include <cstdint>
#include <string>

namespace fennick {

struct MakerValues {
    // 0 means not configured: no real programmer can be found until the
    // vendor identifier is set (key "usb_vendor", hexadecimal).
    std::uint16_t usbVendor = 0x0000;
    // Four characters that open every identity record (key "maker_tag").
    std::string makerTag = "FNCK";
    // Written to register 100 to unlock the boot EEPROM (key "eeprom_unlock").
    std::uint8_t eepromUnlock = 0xA5;
    // Seven decimal digits that unlock the service buttons of the engineering
    // test window (key "engineering_code"). Empty: the buttons stay locked.
    std::string engineeringCode;
};

MakerValues& Maker();
// Reads folder/maker.conf when it exists; unknown keys and bad values are
// reported in the returned text and leave the default in place.
std::string LoadMakerValues(const std::string& folder);
void ResetMakerValues();

}  // namespace fennick
