// The main log, the debug trace, the Yes/No question and the shared formatting
// helpers. Formats are printf-style, as the stored texts and the message table
// are written. A format that does not fit its arguments never throws: the log
// then shows "Text error!" in place of the line.
#pragma once

#include <fmt/printf.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/frontend.h"

namespace fennick {

inline constexpr const char* kTextError = "Text error!";

// Appends one line to the main log and echoes it to the serial remote panel
// while that is active.
void LogLine(std::string_view text, LogStyle style = LogStyle::Normal);
// Appends one line without the serial echo (the caller echoes it its own way).
void LogLineUnechoed(std::string_view text, LogStyle style = LogStyle::Normal);
// Replaces the last line of the main log (no serial echo).
void LogReplaceLine(std::string_view text);
// Removes the last n lines; returns n.
int RemoveLogLines(int n);
// Lines in the main log, counted as they are appended and removed here.
int LogLineCount();
// Replaces or removes line `index` (0 = first); an index past the last line
// appends, or removes nothing.
void LogSetLineAt(int index, std::string_view text);
void LogRemoveLineAt(int index);
// A new frontend starts with an empty log (SetFrontend calls it).
void ResetLogLineCount();
// Appends a line to the debug trace while its window is visible and the
// instance is not a gang child.
void TraceLine(std::string_view text);
// True when DbgPrintf would keep a line; the formatting is skipped otherwise.
bool TraceActive();
// Yes/No question captioned "Warning": 1 for Yes, -1 otherwise. A gang child
// logs the first line of the text and answers Yes without asking.
int AskYesNo(std::string_view text);

// The identifiers read from the chip against the ones of the device data.
void LogIdCompare(int chipMfgId, int chipDevId);
// The menus and tool buttons follow the current device again.
void EnableMainMenus();
// The key filter of hex edit fields: digits, a-f, A-F and backspace.
bool IsHexKey(int key);

namespace detail {
template <typename... Args>
std::optional<std::string> Sprintf(std::string_view format, const Args&... args) {
    try {
        return fmt::sprintf(format, args...);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
}  // namespace detail

template <typename... Args>
void LogPrintf(std::string_view format, const Args&... args) {
    auto text = detail::Sprintf(format, args...);
    LogLine(text ? *text : kTextError);
}
// The formatted text is added as it stands: a percent sign in it stays one.
template <typename... Args>
void LogPrintfRed(std::string_view format, const Args&... args) {
    auto text = detail::Sprintf(format, args...);
    LogLine(text ? *text : kTextError, LogStyle::Red);
}
// Aligned tables: the line is set in a fixed-pitch font.
template <typename... Args>
void LogPrintfCourier(std::string_view format, const Args&... args) {
    auto text = detail::Sprintf(format, args...);
    LogLine(text ? *text : kTextError, LogStyle::Courier);
}
// Turns the last line (a progress line, say) into the formatted one.
template <typename... Args>
void LogReplaceLast(std::string_view format, const Args&... args) {
    auto text = detail::Sprintf(format, args...);
    LogReplaceLine(text ? *text : kTextError);
}
// The debug trace costs one test while its window is hidden.
template <typename... Args>
void DbgPrintf(std::string_view format, const Args&... args) {
    if (!TraceActive()) return;
    auto text = detail::Sprintf(format, args...);
    TraceLine(text ? *text : kTextError);
}
// Printf-style formatting into a fresh string; callers may keep the result.
// A format that does not fit its arguments gives "".
template <typename... Args>
std::string FormatTemp(std::string_view format, const Args&... args) {
    auto text = detail::Sprintf(format, args...);
    return text ? *text : std::string();
}

}  // namespace fennick
