#include "catalogue/selection_texts.h"

#include "core/sv_fields.h"

namespace fennick {
namespace {

struct NumberedText {
    int n;
    const char* text;
};

constexpr NumberedText kTexts[] = {
    {184, "selected."},
    {197, "Socket is empty."},
    {211, "Device information"},
    {212, "Common information"},
    {213, "Package details"},
    {214, "Part number description"},
    {215, "Manufacturer"},
    {216, "Device name"},
    {217, "Organization"},
    {218, "Algorithm"},
    {219, "Package Info."},
    {220, "Adapter name"},
    {221, "Find"},
    {222, "Device type"},
    {223, "Select device"},
    {224, "Device select by history"},
    {233, "Print"},
    {281, "Auto select"},
    {282, "Device not found."},
    {283, "Error"},
    {284, "Warning"},
    {285, "Check your device on the socket."},
    {286, "Can not find your deivce from device data base."},
    {287, "Continue?"},
    {288,
     "Auto Device Select is an optional feature.\nThis option is useful for only 32-pin or less than 32-pin EPROM and "
     "Flash Memory.\n\nOther types(GAL,EPLD,EEPROM,Microcontroller) of devices are not able to be recognized\n\nby "
     "this option and the devices may be defective when you use this feature in the programmer.\n\nIf you know the "
     "manufacturer and part number select your part number manually.\n\n\nContinue?"},
    {289, "Supported by Programmer(s)"},
    {290, "NOTE"},
    {295, "Device size"},
};

}  // namespace

std::string SelMsg(int n) {
    for (const auto& t : kTexts)
        if (t.n == n) return t.text;
    return {};
}

int SelLangNo() {
    switch (svLangId.Get()) {
        case 1042: return 1;
        case 1041: return 2;
        default: return 0;
    }
}

}  // namespace fennick
