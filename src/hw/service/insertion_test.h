// The insertion test and the socket probes behind it: before an operation the
// programmer checks that a chip sits in the socket and that every pin the
// device needs makes contact; the socket-empty check lets the windows switch
// their result LEDs off when the chip is taken out; and the EPROM
// identification probe finds the pin count of a bottom-seated EPROM from its
// contact pattern and reads its signature with 12 V on A9.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace fennick {

// Contact pattern: one character a socket pin, 'G' where grounding other pins
// pulls the pin low (it conducts through a chip), '.' where not.
using SocketPattern = std::string;

inline constexpr int kInsTestLogic = 47;  // the pin-level logic the probes run on

// Results of the last contact measurement, entry p - 1 for socket pin p.
extern std::array<std::uint8_t, 48> InsExpect;    // 1: the pin must show contact
extern std::array<std::uint8_t, 48> InsMeasured;  // 0: contact, 1: none
extern int InsGndPin;                             // the ground reference pin, kept between tests
extern std::string InsTestText;                   // message of the last failed test
extern int EpromPinCount;                         // pin count of the last parallel identification probe

// 1: go on with the operation; -1: abort it (the user said so, or the
// programmer could not be read).
int InsertTestWin();
// 1 when the socket is empty; 0 when a chip is seated or the algorithm has no
// contact test.
int InsertTestPattern();

SocketPattern SocketPatternLpt(int threshold);
// Empty when the programmer could not be read.
SocketPattern SocketPatternUsb(int threshold, int delay);

// The identification probe: 1 ids and pin count delivered; -1 pin count not
// 24, 28 or 32 (still delivered) or no programmer; -2 socket pins 47 and 48 do
// not both read high (parallel models); -3 socket pin 24 is no ground pin;
// -4 the socket is empty.
int EpromIdLpt(int* mfgId, int* devId, int* pinCount);
int EpromIdUsb(int* mfgId, int* devId, int* pinCount);

// True for the algorithms without a per-pin contact test.
bool NoContactAlgo(int algo);

// Puts the probes into the binding and the service table.
void RegisterInsertionTest();
// Back to start-up state (tests).
void ResetInsertionTest();

}  // namespace fennick
