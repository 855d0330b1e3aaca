// The logic-IC test on the programmer: one vector list against the chip in
// the socket ("Test"), or every entry of the library in turn to find out
// which chip it is ("Auto Find"). The socket is switched off on every way out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "buffer/logic_library.h"
#include "hw/service/vector_runner.h"

namespace fennick {

inline constexpr int kIcTestLogic = 47;

struct IcTestSetup {
    int pins = kIcPinsStart;
    int xLevel = 1;      // 1 drives X pins high
    int vccTenths = 50;  // VCC of the chip
    int delayMs = 0;     // between two vectors
};

// 1 every vector matched, -1 one did not (run tells which), 0 nothing was
// tested (no vector, no programmer, no test logic: `why` says which).
int IcTestVectors(std::string_view vectors, const IcTestSetup& setup, const VectorShow& show, VectorRunResult& run,
                  std::string& why);

// The names of the library entries whose vectors all match the chip, in file
// order. False (with why) when the programmer could not be used.
bool IcAutoFind(const LgLibrary& library, const IcTestSetup& setup, std::vector<std::string>& found, std::string& why);

// Puts the logic-IC test into the service table.
void RegisterLogicIcTest();

}  // namespace fennick
