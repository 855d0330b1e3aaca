// The operation sequencer: runs one user command (blank check, program, read,
// verify, compare, erase, security, encryption, auto, memory test) on the
// operation worker. It refuses in demo mode, checks and prepares the
// programmer, checks the device identifier, runs the chain of steps that the
// command and the settings call for, switches the socket off and reports the
// result: log, failing address, elapsed time, counters, checksum, LEDs, gang
// parent and sound.
#pragma once

#include <cstdint>

#include "core/program_state.h"

namespace fennick {

// Command code (OpCode) of the current or last run; kept after the run.
extern int RunOpCode;
// Slot of the current step in the chain, counted after every slot whether its
// step ran or not (program: erase 0, blank check 1, program and its verify 2;
// read: read 0, verify 1; auto: erase 0 .. vector test 5).
extern std::uint8_t RunStepNo;
// Steps of the current auto chain that have run (0 while its first runs).
extern std::uint8_t RunAutoStepsDone;


int RunOp(int& logMark, int opCode);
// Connection and adapter check: 1 to go on, -1 to stop.
int PreOpCheck(int& logMark);
// Device-identifier check: 1 to go on, -1 to stop.
int OpIdCheck(int& logMark);
void ReportFailAddr(int& logMark, int opCode);
void ShowOpTime(float seconds, bool stepLine);
void ShowResultLeds(int& logMark, int result);

// Puts the sequencer's service slots, the data steps of the hardware layer and
// the engine's inputs of the core in place. Called once at start-up.
void RegisterEngineServices();

// Back to start-up state (tests).
void ResetSequencer();

}  // namespace fennick
