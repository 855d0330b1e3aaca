// Test vectors on the socket. A vector is one line of symbols, one a package
// pin, saying what the programmer drives onto each pin and what it must read
// back; a package of n pins sits in the middle rows of the socket, its pin 1
// on socket pin 25 - n / 2. One runner drives, clocks, reads and judges the
// lines: the logic-IC test (IcTestRun) and the vector test of programmed
// logic devices (VectorTest) run on it with options of their own.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace fennick {

inline constexpr int kVectorSocketPins = 48;

// Vector symbols.
inline constexpr char kVecLow = '0', kVecHigh = '1', kVecClockHigh = 'C', kVecClockLow = 'K', kVecX = 'X',
                      kVecOpen = 'N', kVecExpectHigh = 'H', kVecExpectLow = 'L', kVecExpectZ = 'Z', kVecSupply = 'V',
                      kVecGround = 'G';

// Socket pin (1..48) of package pin 1 of an n-pin package.
int VecFirstSocketPin(int n);
// 1 when the 0-based socket index lies within an n-pin package, else -1.
int VecPinInDevice(int socketIndex, int n);
// Number of whole lines before the end of the list (a line that starts with
// a zero byte, or the end of the text). 0 when n is not a pin count.
int CountVectors(std::string_view lines, int n);
// True for an even pin count that fits the socket.
bool ValidVectorPins(int n);

// Called after each line: the line applied, what was read, its 0-based index.
using VectorShow = std::function<void(const std::string& in, const std::string& out, int index)>;

struct VectorRunOptions {
    int pins = 14;
    bool xHigh = true;  // X pins driven high, else low
    // The pass that sets every pin before the values: none (the logic-IC
    // rule sets all in one pass); low by default (floats outputs and supply
    // pins, K high, every other pin low); the clock rule (C and 0 low, K and
    // 1 high, every other pin floats); or the clock rule for a line with a C
    // and else only outputs, supply pins and K, other pins left as they are.
    enum class Preset { None, LowByDefault, ClockRule, ClockRuleOrKeep } preset = Preset::None;
    bool strobeSets = false;                         // register-12 strobe after the pre-set and the value pass
    bool strobeClocks = false;                       // register-12 strobe after each clock edge
    bool clocksByKind = false;                       // every C pin pulsed first, then every K pin; else in pin order
    bool bothPullsHL = true;                         // H and L read under both pulls, else once as they stand
    bool testZ = true;                               // Z pins read under both pulls
    int pullDelay = 5;                               // Delay counts between a pull change and its read
    int restorePull = -1;                            // pull mode (0 down, 1 up, 2 none) after the reads; -1 leaves it
    char unread = ' ';                               // read text at the pins that are not read
    bool rotate = false;                             // 44-pin carriers that sit six pins round in the socket
    int batch = 1;                                   // lines queued per execute on the USB models
    std::function<void()> between;                   // after each passing line
    std::function<void(int index, int count)> step;  // after each line, for progress
    VectorShow show;
};

struct VectorRunResult {
    int result = 0;      // 1 every line matched, -1 a line did not, 0 no line to run
    int lines = 0;       // lines applied and judged
    int failIndex = -1;  // 0-based index of the failing line
    std::string in;      // the last judged line (rotated back for display)
    std::string out;     // what it read
};

// Runs the lines on the socket pins of the package. On the USB models the
// reads of up to `batch` lines are queued and taken with one execute; 0 is
// returned, and nothing judged, when the programmer could not be read.
VectorRunResult RunVectors(std::string_view lines, const VectorRunOptions& options);

// The logic-IC test of one vector list: ground and VCC switches of the pins
// marked G/g and V/v in the first line for the whole run, then every line
// with `pauseMs` between; show (when set) sees every line applied. 1 all
// matched, -1 a line failed, 0 no line at all. `run` (when given) receives
// the run.
int IcTestRun(int n, std::string_view lines, int xLevel, int pauseMs, const VectorShow& show,
              VectorRunResult* run = nullptr);
void VecGndApply(int n, std::string_view line, int on);
void VecVccApply(int n, std::string_view line, int on);

// The vector test of the current logic device: the vectors of VectorBuf at a
// VCC level in tenths of a volt. 1 passed, -1 failed (failLine the 1-based
// failing line), 0 when there were no vectors.
int VectorTest(int level, int& failLine);

// Puts the vector test into the service table.
void RegisterVectorTest();

}  // namespace fennick
