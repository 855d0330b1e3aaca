// Message texts by number and the language they are shown in. Every text the
// user sees is taken from the message table by number: English and Korean from
// the table, Japanese from "Japanese.lng" beside the program. The language is
// the language identifier stored in the settings record; it also picks the
// font name, charset and size of the captions set from messages.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fennick {

inline constexpr int kMsgCount = 331;

struct MsgEntry {
    const char* En;  // empty: the number holds no message
    const char* Ko;  // empty: the English text stands in
};

extern const MsgEntry MsgTable[kMsgCount];

// Language identifiers as the settings record stores them.
inline constexpr int kLangIdEnglish = 1033;
inline constexpr int kLangIdKorean = 1042;
inline constexpr int kLangIdJapanese = 1041;

inline constexpr const char* kLngFileName = "Japanese.lng";
// A translation is cut after this many characters.
inline constexpr std::size_t kLngTextMax = 999;

// Message n in the current language; an empty or missing translation falls
// back to English, a number outside the table or without a message gives "".
std::string MsgText(int n);
// Logs message n as "-%s".
void LogMsgNo(int n);

// 0 English, 1 Korean, 2 Japanese; any identifier but 1042 and 1041 is English.
int GetLangNo();
// 0 the system's language, 1 English, 2 Korean, 3 Japanese: stores the
// identifier in the settings record.
void SetLangId(int choice);
// The system's language as a language identifier (from the locale).
int SystemLangId();

// The font of the current language: name, charset and point size.
std::string GetLangFontName();
int GetLangCharset();
int GetLangFontSize();

// The Japanese message file: read whole on the first lookup; when it cannot be
// opened, "Can not open Japanese.lng!" is logged once and every lookup gives
// none for the rest of the run.
bool LoadLngFile();
std::optional<std::string> GetLngText(int n);
// Frees the file text; the next lookup reads it again (exit and tests).
void FreeLngFile();

}  // namespace fennick
