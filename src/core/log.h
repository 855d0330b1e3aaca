// The main log, the debug trace and the shared formatting helpers. Formats are
// printf-style, as the stored texts and the message table are written.
#pragma once

#include <fmt/printf.h>

#include <string>
#include <string_view>

#include "core/frontend.h"

namespace fennick {

// Appends one line to the main log (at most 9,999 characters are kept).
void LogLine(std::string_view text, LogStyle style = LogStyle::Normal);
// Replaces the last line of the main log.
void LogReplaceLine(std::string_view text);
// Removes the last n lines; returns n.
int RemoveLogLines(int n);
// Appends a line to the debug trace while its window is visible and the
// instance is not a gang child (at most 999 characters).
void TraceLine(std::string_view text);
// Yes/No question captioned "Warning": 1 for Yes, -1 otherwise. A gang child
// logs the first line of the text and answers Yes.
int AskYesNo(std::string_view text);

template <typename... Args>
void LogPrintf(std::string_view format, const Args&... args) {
    LogLine(fmt::sprintf(format, args...));
}
template <typename... Args>
void LogPrintfRed(std::string_view format, const Args&... args) {
    LogLine(fmt::sprintf(format, args...), LogStyle::Red);
}
template <typename... Args>
void LogPrintfCourier(std::string_view format, const Args&... args) {
    LogLine(fmt::sprintf(format, args...), LogStyle::Courier);
}
template <typename... Args>
void LogReplaceLast(std::string_view format, const Args&... args) {
    LogReplaceLine(fmt::sprintf(format, args...));
}
template <typename... Args>
void DbgPrintf(std::string_view format, const Args&... args) {
    if (Ui().TraceVisible()) TraceLine(fmt::sprintf(format, args...));
}
// Printf-style formatting into a fresh string (stands where a shared static
// buffer once served; callers may keep the result).
template <typename... Args>
std::string FormatTemp(std::string_view format, const Args&... args) {
    return fmt::sprintf(format, args...);
}

}  // namespace fennick
