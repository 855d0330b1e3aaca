// Where the tests find the source tree, the built programs and the
// assembled PIC fixtures. The folders are compiled into one file of the test
// support library only, so that every other test object is the same in any
// checkout and build folder.
#pragma once

namespace fennick::test {

const char* SourceDir();
const char* BinDir();
const char* GpasmDir();

}  // namespace fennick::test
