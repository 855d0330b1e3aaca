#include "app/command_line.h"

namespace fennick {
namespace {

constexpr int kMaxDigit = 15;  // '?' - '0'

// The one-character number after the blank at `blank`, or -1.
int DigitAfter(std::string_view line, std::size_t blank) {
    if (blank == std::string_view::npos || blank + 1 >= line.size()) return -1;
    int v = line[blank + 1] - '0';
    return v >= 0 && v <= kMaxDigit ? v : -1;
}

}  // namespace

CommandLine ParseCommandLine(std::string_view line) {
    CommandLine cl;
    if (line.find("/auto") != std::string_view::npos) {
        cl.autoMode = true;
        std::size_t b1 = line.find(' ');
        std::size_t b2 = b1 == std::string_view::npos ? b1 : line.find(' ', b1 + 1);
        std::size_t b3 = b2 == std::string_view::npos ? b2 : line.find(' ', b2 + 1);
        int run = DigitAfter(line, b1);
        int usb = DigitAfter(line, b2);
        if (run < 0 || usb < 0 || b3 == std::string_view::npos) {
            cl.usage = true;
        } else {
            cl.runNo = run;
            cl.usbNo = usb;
            cl.autoTitle = std::string(line.substr(b3 + 1));
        }
    }
    if (line.find("/?") != std::string_view::npos) cl.usage = true;
    return cl;
}

}  // namespace fennick
