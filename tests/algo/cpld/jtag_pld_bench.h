// What the JTAG logic-device tests share: a saved file as text and a test
// name made of a device name.
#pragma once

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

namespace fennick::test {

inline std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The letters and digits of a device name ("M4A3-32/32" -> "M4A33232").
inline std::string DeviceTestName(const char* device) {
    std::string n;
    for (const char* p = device; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) n += *p;
    return n;
}

}  // namespace fennick::test
