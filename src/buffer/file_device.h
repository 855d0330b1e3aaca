// What the data-file readers and writers need to know about the current
// device. The device records live in a layer below this one, so the caller
// (the load and save commands) fills this from the current device.
#pragma once

#include <cstdint>
#include <string>

namespace fennick {

struct FileDevice {
    std::uint32_t algo = 0;
    std::uint8_t subAlgo = 0;
    std::uint8_t subAlgo1 = 0;
    std::uint32_t option = 0;     // device option flags
    std::uint32_t opFlags = 0;    // operations the device offers
    std::uint32_t size = 0;       // fuses for a fuse-map device, bytes otherwise
    std::int32_t fuseRowLen = 0;  // fuses per L line of a JEDEC file
    std::uint32_t uesAddr = 0;    // first fuse of the user signature
    std::int32_t uesLen = 0;
    int pinCount = 0;      // pins of the package
    bool fuseMap = false;  // the device is a fuse map
    std::string mfgName;
    std::string devName;
};

}  // namespace fennick
