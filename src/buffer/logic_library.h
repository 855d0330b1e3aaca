// The logic-IC library "lg.dat" and the IC test's work area. The library is
// plain text in the program folder: each entry is a header line ("." the
// name, a blank, the pin count as two digits, CR LF) and one line per vector;
// a reader finds the entries by the "." that starts each. Changes are checked
// first and written to a new file that then replaces the old one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fennick {

inline constexpr const char* kLgFileName = "lg.dat";
inline constexpr std::size_t kIcVectorBufSize = 65536;
inline constexpr std::size_t kLgNameMax = 9;
inline constexpr int kIcPinsMin = 8, kIcPinsMax = 48, kIcPinsStart = 14;

// The IC test's work area: vectors back to back, IcPins characters each, a 0
// byte for an empty position; a line starting with 0 ends the list. It lives
// for the whole run of the program.
extern std::string IcVectorBuf;  // kIcVectorBufSize bytes
extern int IcPins;
extern std::string IcName;  // entry last loaded or saved
// Work area cleared, 14 pins, no name.
void ResetIcWorkArea();

struct LgEntry {
    std::string name;
    int pins = 0;
    std::string vectors;    // CR and LF removed
    std::size_t begin = 0;  // offset of its "."
    std::size_t end = 0;    // offset of the next entry's "." or the end
};

struct LgLibrary {
    std::string text;
    std::vector<LgEntry> entries;  // in file order
    // Index of the entry with this name, or -1.
    int Find(std::string_view name) const;
};

// The library read: the user's own copy in the per-user folder once one was
// saved, else the one shipped in LibraryPath. Saves go to the user's copy.
std::string LgFilePath();
std::string LgUserFilePath();
// Indexes a library text. A header that is no name and pin count is skipped
// with its lines.
LgLibrary ParseLgLibrary(std::string text);
// Reads the library; nullopt when it cannot be opened.
std::optional<LgLibrary> ReadLgLibrary(const std::string& path);

// Empty when the name can head an entry, else why it cannot.
std::string CheckLgName(std::string_view name);
// Empty when the vectors (back to back, pins characters each, at least one)
// can be stored, else why not (names the vector and the pin).
std::string CheckLgVectors(std::string_view vectors, int pins);
// Vectors of the work area, as the library stores them (without the end mark).
std::string WorkAreaVectors();
// Loads an entry into the work area (cleared first; as many whole vectors as
// fit), with its pin count and name.
void LoadLgEntry(const LgEntry& entry);

// The library text with the entry written: a replaced entry keeps its place,
// a new one is added at the end.
std::string LgTextWith(const LgLibrary& lib, std::string_view name, int pins, std::string_view vectors);
std::string LgTextWithout(const LgLibrary& lib, int index);
// Replaces the file with the text; false (and why) on failure, the old file
// then stays as it was.
bool WriteLgLibrary(const std::string& path, const std::string& text, std::string* why);

}  // namespace fennick
