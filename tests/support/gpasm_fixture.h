// The PIC test programs that the build assembles with gputils
// (cmake/FennickGpasm.cmake): the path of one by its source's name.
#pragma once

#include <filesystem>
#include <string>

namespace fennick::test {

// <build>/fixtures/gpasm/<name>.hex; it exists only where gpasm did.
inline std::filesystem::path GpasmHex(const std::string& name) {
#ifdef FENNICK_GPASM_DIR
    return std::filesystem::path(FENNICK_GPASM_DIR) / (name + ".hex");
#else
    return std::filesystem::path("gpasm-not-configured") / (name + ".hex");
#endif
}

}  // namespace fennick::test
