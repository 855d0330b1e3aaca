// One function per kind of operation step. Each tests whether the current
// device offers the operation, prepares OpState, logs the step's progress
// line, sets OpType, calls the operation of the current algorithm record,
// keeps the result per gang socket, turns the progress line into the result
// text and tells a gang parent. The sequencer chains them; the main window
// calls some of them directly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/device_entry.h"
#include "core/log.h"

namespace fennick {

// OpCode: the command given to the sequencer. (The device's operation bits
// of CurDev.OpFlags are kOpBlank .. kOpEncrypt of core/device_entry.h.)
inline constexpr int kCmdBlankCheck = 0;
inline constexpr int kCmdProgram = 1;
inline constexpr int kCmdRead = 2;
inline constexpr int kCmdVerify = 3;
inline constexpr int kCmdCompare = 4;
inline constexpr int kCmdErase = 5;
inline constexpr int kCmdSecurity = 6;
inline constexpr int kCmdEncrypt = 7;
inline constexpr int kCmdAuto = 10;
inline constexpr int kCmdVectorTest = 22;
inline constexpr int kCmdMemTest = 23;

// Read types (the argument of the algorithm's Read and of the data steps).
inline constexpr int kRdBlank = 0;
inline constexpr int kRdStore = 2;
inline constexpr int kRdVerify = 3;
inline constexpr int kRdCompare = 4;
inline constexpr int kRdSecured = 6;

inline constexpr const char* kCompareFileName = "COMPARE.TXT";

int OpBlankCheck(int& logMark);
int OpProgram(int& logMark);
int OpVerify(int& logMark);
// messages: 1 shows the progress and result lines, 0 reads quietly.
int OpRead(int& logMark, int type, int messages);
int OpErase(int& logMark);
// ask: 1 asks "Are you sure?" first.
int OpSecurity(int& logMark, int ask);
int OpCompare(int& logMark);
int OpEncrypt(int& logMark);
int OpMemTest(int& logMark);

// The compare-report line of the current cell (written only when the chip
// and the buffer differ); 1.
int WriteCmpLine();

// The result line: replaces the line at the log mark, or with the Err form
// removes it and appends the text as the last line. Both echo to the serial
// remote panel. Lines are kept whole, however long.
void LogSetLineText(int logMark, std::string_view text);
void LogSetLineErrText(int logMark, std::string_view text);
template <typename... Args>
void LogSetLine(int logMark, std::string_view format, const Args&... args) {
    LogSetLineText(logMark, FormatTemp(format, args...));
}
template <typename... Args>
void LogSetLineErr(int logMark, std::string_view format, const Args&... args) {
    LogSetLineErrText(logMark, FormatTemp(format, args...));
}
void LogGangUnsupported();

// Tells a gang parent (when there is one) a status code.
void PostGangMsg(int code);

// The encryption routines of the families that have one, by algorithm number;
// the gang model (3) has its own. An algorithm without one answers 0.
using EncryptRoutine = std::function<int()>;
void RegisterEncryptRoutine(int algo, bool gangModel, EncryptRoutine routine);
void ClearEncryptRoutines();

// Calls one algorithm routine as a step does: the link mark is cleared first,
// and a routine that returns with the link failed has failed, whatever it
// answered (a user break stays a user break).
int RunAlgoStep(const std::function<int()>& routine);

}  // namespace fennick
