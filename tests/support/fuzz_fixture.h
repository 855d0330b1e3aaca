// Inputs that once broke a reader, kept under tests/fixtures/fuzz/ and fed to
// the reader again by the regression tests.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace fennick::test {

inline std::string FuzzFixturePath(const std::string& name) {
    return std::string(FENNICK_TEST_SOURCE_DIR) + "/tests/fixtures/fuzz/" + name;
}

// The whole file; empty when it is missing (the test then fails on it).
inline std::string FuzzFixture(const std::string& name) {
    std::ifstream in(FuzzFixturePath(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace fennick::test
