// The command line: empty for a normal instance, "/?" for the usage box, or
// "/auto RunNo UsbNo title" for a gang child started by the gang window.
#pragma once

#include <string>
#include <string_view>

namespace fennick {

inline constexpr const char* kUsageText = "Command:/auto RunNo UsbNo\nAuto mode example:/AUTO 0 0";

struct CommandLine {
    bool usage = false;     // show the usage box and end with -1
    bool autoMode = false;  // gang child
    int runNo = 255;        // socket number, 255 when absent
    int usbNo = 255;        // USB programmer number, 255 when absent
    std::string autoTitle;  // text after the third blank
};

// `line` is the arguments after the program name, joined by single blanks.
// "/auto" is looked for case-sensitively anywhere in the line; each number is
// the one character after a blank, '0'..'9' and ':'..'?' for 10..15 (the gang
// window's way of writing socket numbers above 9). A gang form that lacks one
// of its three blanks or carries another character gives the usage box.
CommandLine ParseCommandLine(std::string_view line);

}  // namespace fennick
