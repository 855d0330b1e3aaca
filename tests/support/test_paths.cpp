#include "support/test_paths.h"

namespace fennick::test {

const char* SourceDir() { return FENNICK_TEST_SOURCE_PATH; }
const char* BinDir() { return FENNICK_TEST_BIN_PATH; }
const char* GpasmDir() { return FENNICK_TEST_GPASM_PATH; }

}  // namespace fennick::test
