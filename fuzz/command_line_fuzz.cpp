// The command line a gang window starts its children with ("/auto RunNo UsbNo
// title"), read against a second reading of the same line word by word.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"

using namespace fennick;

namespace {

// The socket number a word starts with: '0'..'9', ':'..'?' for 10..15.
int Number(std::string_view word) {
    if (word.empty() || word[0] < '0' || word[0] > '?') return -1;
    return word[0] - '0';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const CommandLine cl = ParseCommandLine(line);

    CommandLine want;
    want.autoMode = line.find("/auto") != std::string_view::npos;
    if (want.autoMode) {
        // The fields between blanks, empty ones too, from the start of the line.
        std::vector<std::string_view> fields;
        for (std::size_t pos = 0;;) {
            const auto blank = line.find(' ', pos);
            fields.push_back(line.substr(pos, blank == std::string_view::npos ? blank : blank - pos));
            if (blank == std::string_view::npos) break;
            pos = blank + 1;
        }
        const int run = fields.size() > 1 ? Number(fields[1]) : -1;
        const int usb = fields.size() > 2 ? Number(fields[2]) : -1;
        if (run < 0 || usb < 0 || fields.size() < 4) {
            want.usage = true;
        } else {
            want.runNo = run;
            want.usbNo = usb;
            want.autoTitle = std::string(line.substr(fields[0].size() + fields[1].size() + fields[2].size() + 3));
        }
    }
    if (line.find("/?") != std::string_view::npos) want.usage = true;
    if (cl.usage != want.usage || cl.autoMode != want.autoMode || cl.runNo != want.runNo || cl.usbNo != want.usbNo ||
        cl.autoTitle != want.autoTitle) {
        std::fprintf(stderr, "the command line reads differently: usage %d/%d auto %d/%d run %d/%d usb %d/%d\n",
                     cl.usage, want.usage, cl.autoMode, want.autoMode, cl.runNo, want.runNo, cl.usbNo, want.usbNo);
        std::abort();
    }
    if (cl.runNo != 255 && (cl.runNo < 0 || cl.runNo > 15 || cl.usbNo < 0 || cl.usbNo > 15)) std::abort();
    return 0;
}
