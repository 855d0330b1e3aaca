// The programmer's self test with an empty socket: every socket pin driven
// high, switched to the programming supply, to VCC and to ground, the pull
// resistors, the VCC and ground relays and the PIC programming-voltage
// circuit. Each switching test turns one pin on at a time and reads all 48
// pins back; a pin passes when it alone shows the switched state. Every test
// logs one line of 48 marks ('*' pass, 'X' fail, '-' not tested) under a
// ruler of pin numbers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace fennick {

// Items (bits of svSelfTestItems).
inline constexpr int kSelfLogic = 0x01, kSelfPull = 0x02, kSelfVpp = 0x04, kSelfVcc = 0x08, kSelfGnd = 0x10,
                     kSelfVccRelay = 0x20, kSelfGndRelay = 0x40, kSelfOptional = 0x80, kSelfStopIfFail = 0x8000;
inline constexpr int kSelfTestLogic = 47;

// The items a model offers (0: none).
int SelfTestItemMask(int model);

// The two ruler lines: tens digits, then units digits of pins 1 to 48.
std::string SelfTestRuler(int line);

// One line of marks for a scan: pin i passes when it alone reads onLevel
// (every other pin the opposite) in reading i. A pin that `tested` refuses
// is '-'.
std::string JudgeScan(const std::function<std::uint64_t(int pin)>& reading, int onLevel,
                      const std::function<bool(int pin)>& tested);

// Parallel models 0 and 3 (the result only informs). Stops silently without
// a programmer.
int SelfTestLpt(int items);
// USB models 4 to 9: 1 pass, -1 a failed test or no programmer.
int SelfTestUsb(int items);
// Every programmer of a gang (models 6 and 9) or the one programmer: the
// number of programmers tested when all passed, -1 when any failed.
int SelfTestGang(int items);

// What the menu's OK runs with the chosen items (already stored): the
// model's test, after the model-3 warning. Returns what the test gave, 0
// when nothing ran.
int RunSelfTestItems(int items, const std::function<bool()>& confirmRemoveHeads);

}  // namespace fennick
