// Texts that the data-file readers and writers show. Numbered texts belong to
// the program's message table; the rest are this module's own.
#pragma once

#include <string>
#include <string_view>

namespace fennick {

inline constexpr int kMsgUnableToOpenFile = 306;
inline constexpr int kMsgFileTypeInvalid = 307;

// A numbered message in the current language.
std::string FileMsgText(int number);
// Logs a numbered message as one main-log line.
void LogFileMsg(int number);

// Texts without a number.
inline constexpr std::string_view kTxtNoDataLoaded = "No data found in the file.";
inline constexpr std::string_view kTxtFileTooLarge = "File is too large.";
inline constexpr std::string_view kTxtFileTruncated = "File is truncated.";
inline constexpr std::string_view kTxtFileReadError = "Unable to read file.";
inline constexpr std::string_view kTxtFileWriteError = "Unable to write file.";
inline constexpr std::string_view kTxtTekRangeTooHigh =
    "Tektronix Hex holds addresses up to FFFFh only; choose another format or a smaller range.";
inline constexpr std::string_view kTxtRangeInvalid = "Buffer start is above the buffer end.";
inline constexpr std::string_view kTxtPofAddressRange = "The file addresses data outside the buffer.";

}  // namespace fennick
